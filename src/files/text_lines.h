// The pieces of the text files the program takes in (listings, symbol files,
// HEX): lines that end in LF, CR LF or a lone CR, overlong lines cut, words
// between blanks and tabs.
#pragma once

#include <cstddef>
#include <optional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// One line up to its end, cut to `limit` characters; the rest of a longer line is
// skipped. False only at the end of the stream with nothing read.
bool ReadLine(std::istream& in, std::string& line, std::size_t limit);

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Words separated by blanks and tabs, at most `maxWords` + 1 of them so that a
// caller can tell "too many".
std::vector<std::string_view> SplitWords(std::string_view line, std::size_t maxWords);

// A signed 16-bit decimal number, the whole word: a listing's line number.
std::optional<int> LineNumberValue(std::string_view word);
inline bool IsLineNumber(std::string_view word) {
    return LineNumberValue(word).has_value();
}

}  // namespace files
