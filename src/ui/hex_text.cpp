/*
 * Turns bytes and words into hexadecimal text and back, building the wider conversions from the
 * single-digit ones.
 */
#include "ui/hex_text.h"

namespace ui {

char NibbleToHexDigit(uint8_t value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

std::string ByteToHex(uint8_t value) {
    // NibbleToHexDigit masks its argument, so the low digit needs no mask here.
    return std::string{NibbleToHexDigit(value >> 4), NibbleToHexDigit(value)};
}

std::string WordToHex(uint16_t value) {
    return ByteToHex(static_cast<uint8_t>(value >> 8)) + ByteToHex(static_cast<uint8_t>(value));
}

uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

uint16_t HexToWord(std::string_view text) {
    uint16_t value = 0;
    // "1F" gives 1, then 1 * 16 + 15 = 31.
    for (char c : text) value = static_cast<uint16_t>(value * 16 + HexDigitValue(c));
    return value;
}

char FlagDigit(bool value) {
    return value ? '1' : '0';
}

}  // namespace ui
