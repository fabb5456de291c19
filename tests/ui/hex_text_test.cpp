#include "ui/hex_text.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(HexText, ByteAndWordDigitsAreUpperCaseAndPadded) {
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
    EXPECT_EQ(ByteToHex(0x00), "00");
    EXPECT_EQ(WordToHex(0x00B7), "00B7");
    EXPECT_EQ(WordToHex(0xFE01), "FE01");
    EXPECT_EQ(NibbleToHexDigit(0x3C), 'C');
    EXPECT_EQ(FlagDigit(true), '1');
    EXPECT_EQ(FlagDigit(false), '0');
}

TEST(HexText, DigitValuesOfBothCases) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('A'), 10);
    EXPECT_EQ(HexDigitValue('f'), 15);
}

TEST(HexText, HexToWordKeepsTheLowSixteenBits) {
    EXPECT_EQ(HexToWord(""), 0);
    EXPECT_EQ(HexToWord("5"), 5);
    EXPECT_EQ(HexToWord("3e"), 0x3E);
    EXPECT_EQ(HexToWord("FFFF"), 0xFFFF);
    EXPECT_EQ(HexToWord("12345"), 0x2345);
    // Every byte value round-trips through its text.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(HexToWord(ByteToHex(static_cast<uint8_t>(v))), v);
}

}  // namespace
}  // namespace ui
