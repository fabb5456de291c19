#include "files/text_lines.h"

#include <istream>

namespace files {

bool ReadLine(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    using Traits = std::char_traits<char>;
    bool any = false;
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) return any;
        any = true;
        const char ch = Traits::to_char_type(c);
        if (ch == '\n') return true;
        if (ch == '\r') {
            if (Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\n'))) buffer->sbumpc();
            return true;
        }
        if (line.size() < limit) line.push_back(ch);
    }
}

std::vector<std::string_view> SplitWords(std::string_view line, std::size_t maxWords) {
    std::vector<std::string_view> words;
    std::size_t k = 0;
    while (k < line.size() && words.size() <= maxWords) {
        while (k < line.size() && IsBlank(line[k])) ++k;
        if (k == line.size()) break;
        const std::size_t start = k;
        while (k < line.size() && !IsBlank(line[k])) ++k;
        words.push_back(line.substr(start, k - start));
    }
    return words;
}

std::optional<int> LineNumberValue(std::string_view word) {
    std::size_t k = 0;
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        k = 1;
    }
    if (k == word.size()) return std::nullopt;
    long value = 0;
    for (; k < word.size(); ++k) {
        if (word[k] < '0' || word[k] > '9') return std::nullopt;
        value = value * 10 + (word[k] - '0');
        if (value > 32768) return std::nullopt;
    }
    if (!negative && value > 32767) return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace files
