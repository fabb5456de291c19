#include "z80text/symbol_table.h"

#include <gtest/gtest.h>

#include <string>

using namespace z80text;

namespace {

class SymbolTableTest : public ::testing::Test {
  protected:
    SymbolTable labels{};
};

}  // namespace

TEST_F(SymbolTableTest, LongNameIsCutToNineCharactersAndFoundInAnyCase) {
    labels.Add(0x4000, "VERYLONGLABEL");
    EXPECT_EQ(labels.entries[0].name, "VERYLONGL");
    EXPECT_EQ(FindSymbolValue(labels, "verylongl"), 0x4000);
    EXPECT_EQ(FindSymbolValue(labels, "VERYLONGLABEL"), std::nullopt);  // whole texts compared
    EXPECT_EQ(FindSymbolValue(labels, "VERYLONG"), std::nullopt);
    EXPECT_EQ(FindSymbolName(labels, 0x4000), "VERYLONGL");
}

TEST_F(SymbolTableTest, FirstMatchInTableOrderWins) {
    labels.Add(0x0100, "START");
    labels.Add(0x0100, "BEGIN");
    labels.Add(0x0200, "Loop");
    labels.Add(0x0300, "LOOP");
    EXPECT_EQ(FindSymbolName(labels, 0x0100), "START");
    EXPECT_EQ(FindSymbolValue(labels, "BEGIN"), 0x0100);
    EXPECT_EQ(FindSymbolValue(labels, "loop"), 0x0200);
    EXPECT_EQ(FindSymbolName(labels, 0x0101), std::nullopt);
    EXPECT_EQ(FindSymbolValue(labels, "END"), std::nullopt);
}

TEST_F(SymbolTableTest, NamesAreReadOnlyWhileLabelsAreShown) {
    labels.Add(0x0100, "START");
    EXPECT_EQ(ParseNumberOrSymbol("START", nullptr), std::nullopt);
    EXPECT_EQ(ParseNumberOrSymbol("START", &labels), 0x0100);
    EXPECT_EQ(ParseNumberOrSymbol("100", nullptr), 0x0100);
    EXPECT_EQ(labels.count, 1);
}

TEST_F(SymbolTableTest, TableHoldsAtMost1024EntriesAndClearEmptiesIt) {
    for (int i = 0; i < MaxSymbols; ++i)
        labels.Add(static_cast<uint16_t>(i), "L" + std::to_string(i));
    EXPECT_EQ(labels.count, 1024);
    labels.Add(0xFFFF, "EXTRA");
    EXPECT_EQ(labels.count, 1024);
    EXPECT_EQ(FindSymbolValue(labels, "EXTRA"), std::nullopt);
    EXPECT_EQ(FindSymbolValue(labels, "L1023"), 1023);
    labels.Clear();
    EXPECT_EQ(labels.count, 0);
    EXPECT_EQ(FindSymbolValue(labels, "L0"), std::nullopt);
    labels.Add(0x1234, "AGAIN");
    EXPECT_EQ(FindSymbolValue(labels, "again"), 0x1234);
}

// The limit is on digits, not on the value: "00000" is refused though it would fit.
TEST(ParseHexWord, AcceptsOneToFourHexDigitsOnly) {
    struct Case {
        const char* text;
        std::optional<uint16_t> value;
    };
    const Case cases[] = {
        {"0", 0x0000},           {"ff", 0x00FF},          {"FFFF", 0xFFFF},
        {"0A0b", 0x0A0B},        {"c", 0x000C},           {"1234", 0x1234},
        {"", std::nullopt},      {"12345", std::nullopt}, {"0FFH", std::nullopt},
        {"$FF", std::nullopt},   {" 12", std::nullopt},   {"1 2", std::nullopt},
        {"12 ", std::nullopt},   {"G", std::nullopt},     {"-1", std::nullopt},
        {"00000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHexWord(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(SymbolTableTest, HexadecimalAlwaysWinsOverAName) {
    labels.Add(0x1234, "CAFE");
    labels.Add(0x2222, "ADD");
    labels.Add(0x3333, "C");
    labels.Add(0x4444, "CAFEBABE");
    labels.Add(0x5555, "HL");
    EXPECT_EQ(ParseNumberOrSymbol("CAFE", &labels), 0xCAFE);
    EXPECT_EQ(ParseNumberOrSymbol("ADD", &labels), 0x0ADD);
    EXPECT_EQ(ParseNumberOrSymbol("C", &labels), 0x000C);
    EXPECT_EQ(ParseNumberOrSymbol("cafebabe", &labels), 0x4444);  // too long for a number
    EXPECT_EQ(ParseNumberOrSymbol("hl", &labels), 0x5555);
    EXPECT_EQ(ParseNumberOrSymbol("NOPE", &labels), std::nullopt);
}

TEST_F(SymbolTableTest, NamelessEntriesAreNotKept) {
    labels.Add(0x5555, "");
    EXPECT_EQ(labels.count, 0);
    EXPECT_EQ(FindSymbolName(labels, 0x5555), std::nullopt);
    EXPECT_EQ(ParseNumberOrSymbol("", &labels), std::nullopt);
}
