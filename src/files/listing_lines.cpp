#include "files/listing_lines.h"

#include <vector>

#include "files/text_lines.h"
#include "z80text/symbol_table.h"

namespace files {

namespace {

using z80text::HexDigitValue;

std::optional<std::string_view> AfterPrefix(std::string_view line, std::string_view prefix) {
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view name = line.substr(prefix.size());
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    return name;
}


}  // namespace

std::optional<std::string_view> FileHeadingName(std::string_view line) {
    return AfterPrefix(line, "# File ");
}

std::optional<std::string_view> EndOfFileHeadingName(std::string_view line) {
    return AfterPrefix(line, "# End of file ");
}

std::optional<ListingLine> DecodeAddressFirstLine(std::string_view line) {
    if (line.size() < 4) return std::nullopt;
    ListingLine result;
    unsigned address = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int d = HexDigitValue(line[k]);
        if (d < 0) return std::nullopt;
        address = address * 16 + static_cast<unsigned>(d);
    }
    if (line.size() > 4 && !IsBlank(line[4])) return std::nullopt;
    result.address = static_cast<uint16_t>(address);

    // A code byte: one blank, two hex digits, then a blank, a tab or the end.
    const auto byteAt = [line](std::size_t k) {
        return k + 2 < line.size() && line[k] == ' ' && HexDigitValue(line[k + 1]) >= 0 &&
               HexDigitValue(line[k + 2]) >= 0 && (k + 3 == line.size() || IsBlank(line[k + 3]));
    };
    std::size_t k = 4;
    for (; byteAt(k) && result.byteCount < static_cast<int>(result.bytes.size()); k += 3) {
        result.bytes[static_cast<std::size_t>(result.byteCount++)] =
            static_cast<uint8_t>(HexDigitValue(line[k + 1]) * 16 + HexDigitValue(line[k + 2]));
    }
    // " .." in place of bytes (not "...", which follows the first byte of a "ds").
    result.bytesLeftOut = line.compare(k, 3, " ..") == 0 && (k + 3 == line.size() || IsBlank(line[k + 3]));

    // The source line: after the bytes (or whatever stood in for them) and the tabs.
    k = line.find('\t', k);
    if (k == std::string_view::npos) return result;
    while (k < line.size() && IsBlank(line[k])) ++k;
    result.source = line.substr(k);
    std::size_t end = k;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view first = line.substr(k, end - k);
    if (first.size() > 1 && first.back() == ':' && first.front() != ';')
        result.labels[static_cast<std::size_t>(result.labelCount++)] =
            first.substr(0, first.size() - 1);
    return result;
}

std::optional<ListingLine> DecodeNumberedLine(std::string_view line) {
    constexpr std::size_t MaxWords = 10;
    constexpr std::size_t WordLimit = 16;
    constexpr int MaxCodeBytes = 4;
    const std::string_view text = line.substr(0, line.find(';'));
    std::vector<std::string_view> words = SplitWords(text, MaxWords);
    if (words.size() > MaxWords || words.empty()) return std::nullopt;
    for (auto& word : words) word = word.substr(0, WordLimit);

    ListingLine result;
    std::string_view number = words[0];
    if (number.size() > 1 && number.back() == '+') {
        number.remove_suffix(1);
        result.continued = true;
    }
    const std::optional<int> lineNumber = LineNumberValue(number);
    if (!lineNumber) return std::nullopt;
    result.lineNumber = *lineNumber;
    const std::optional<uint16_t> address =
        words.size() < 2 ? std::nullopt : z80text::ParseHexWord(words[1]);
    if (!address) return std::nullopt;
    result.address = *address;

    for (std::size_t k = 2; k < words.size(); ++k) {
        // NOTE: a lone ":" would make a label without a name; it is not taken.
        if (words[k].size() > 1 && words[k].back() == ':')
            result.labels[static_cast<std::size_t>(result.labelCount++)] =
                words[k].substr(0, words[k].size() - 1);
    }
    for (; result.byteCount < MaxCodeBytes &&
           2 + static_cast<std::size_t>(result.byteCount) < words.size();
         ++result.byteCount) {
        const std::optional<uint16_t> value =
            z80text::ParseHexWord(words[2 + static_cast<std::size_t>(result.byteCount)]);
        if (!value) break;
        result.bytes[static_cast<std::size_t>(result.byteCount)] = static_cast<uint8_t>(*value);
    }
    return result;
}

}  // namespace files
