// Hexadecimal text as the user reads and types it: upper-case digits, no prefix or suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

char NibbleToHexDigit(uint8_t value);   // digit of the low four bits
std::string ByteToHex(uint8_t value);   // 10 -> "0A"
std::string WordToHex(uint16_t value);  // 4 digits
// 0-15 for a hexadecimal digit of either case; any other character gives 0.
uint8_t HexDigitValue(char c);
// Every character counts as a digit; only the low 16 bits remain, "" gives 0.
uint16_t HexToWord(std::string_view text);
char FlagDigit(bool value);  // '1' or '0'

}  // namespace ui
