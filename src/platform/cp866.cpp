/*
 * Converts text at run time between UTF-8 and code page 866, one character at a time, with a
 * Unicode code point as the middle step.
 */
#include "platform/cp866.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example U+0416 becomes D0 96: the upper five bits go in the lead byte, the lower six
        // in the next.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8ToCp866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // No increment here: DecodeUtf8 moves i on by at least one byte, even for malformed input.
    for (std::size_t i = 0; i < utf8.size();) {
        const int b = FromUnicode(DecodeUtf8(utf8, i));
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char c : cp866) AppendUtf8(out, ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

}  // namespace platform
