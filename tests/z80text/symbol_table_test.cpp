#include "z80text/symbol_table.h"

#include <gtest/gtest.h>

#include <string>

using namespace z80text;

namespace {

class SymbolTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearSymbols();
    }
};

}  // namespace

TEST_F(SymbolTableTest, LongNameIsCutToNineCharactersAndFoundInAnyCase) {
    AddSymbol(0x4000, "VERYLONGLABEL");
    EXPECT_EQ(SymbolAt(0).name, "VERYLONGL");
    EXPECT_EQ(FindSymbolValue("verylongl"), 0x4000);
    EXPECT_EQ(FindSymbolValue("VERYLONGLABEL"), std::nullopt);  // whole texts compared
    EXPECT_EQ(FindSymbolValue("VERYLONG"), std::nullopt);
    EXPECT_EQ(FindSymbolName(0x4000), "VERYLONGL");
}

TEST_F(SymbolTableTest, FirstMatchInTableOrderWins) {
    AddSymbol(0x0100, "START");
    AddSymbol(0x0100, "BEGIN");
    AddSymbol(0x0200, "Loop");
    AddSymbol(0x0300, "LOOP");
    EXPECT_EQ(FindSymbolName(0x0100), "START");
    EXPECT_EQ(FindSymbolValue("BEGIN"), 0x0100);
    EXPECT_EQ(FindSymbolValue("loop"), 0x0200);
    EXPECT_EQ(FindSymbolName(0x0101), std::nullopt);
    EXPECT_EQ(FindSymbolValue("END"), std::nullopt);
}

TEST_F(SymbolTableTest, NamesAreReadOnlyWhileLabelsAreShown) {
    AddSymbol(0x0100, "START");
    EXPECT_EQ(ParseNumberOrSymbol("START", nullptr), std::nullopt);
    EXPECT_EQ(ParseNumberOrSymbol("START", &symbolTable), 0x0100);
    EXPECT_EQ(ParseNumberOrSymbol("100", nullptr), 0x0100);
    EXPECT_EQ(SymbolCount(), 1);
}

TEST_F(SymbolTableTest, TableHoldsAtMost1024EntriesAndClearEmptiesIt) {
    for (int i = 0; i < MaxSymbols; ++i)
        AddSymbol(static_cast<uint16_t>(i), "L" + std::to_string(i));
    EXPECT_EQ(SymbolCount(), 1024);
    AddSymbol(0xFFFF, "EXTRA");
    EXPECT_EQ(SymbolCount(), 1024);
    EXPECT_EQ(FindSymbolValue("EXTRA"), std::nullopt);
    EXPECT_EQ(FindSymbolValue("L1023"), 1023);
    ClearSymbols();
    EXPECT_EQ(SymbolCount(), 0);
    EXPECT_EQ(FindSymbolValue("L0"), std::nullopt);
    AddSymbol(0x1234, "AGAIN");
    EXPECT_EQ(FindSymbolValue("again"), 0x1234);
}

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
    AddSymbol(0x1234, "CAFE");
    AddSymbol(0x2222, "ADD");
    AddSymbol(0x3333, "C");
    AddSymbol(0x4444, "CAFEBABE");
    AddSymbol(0x5555, "HL");
    EXPECT_EQ(ParseNumberOrSymbol("CAFE", &symbolTable), 0xCAFE);
    EXPECT_EQ(ParseNumberOrSymbol("ADD", &symbolTable), 0x0ADD);
    EXPECT_EQ(ParseNumberOrSymbol("C", &symbolTable), 0x000C);
    EXPECT_EQ(ParseNumberOrSymbol("cafebabe", &symbolTable), 0x4444);  // too long for a number
    EXPECT_EQ(ParseNumberOrSymbol("hl", &symbolTable), 0x5555);
    EXPECT_EQ(ParseNumberOrSymbol("NOPE", &symbolTable), std::nullopt);
}

TEST_F(SymbolTableTest, NamelessEntriesAreNotKept) {
    AddSymbol(0x5555, "");
    EXPECT_EQ(SymbolCount(), 0);
    EXPECT_EQ(FindSymbolName(0x5555), std::nullopt);
    EXPECT_EQ(ParseNumberOrSymbol("", &symbolTable), std::nullopt);
}
