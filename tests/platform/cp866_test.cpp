#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Cp866, EveryByteMapsToItsOwnCharacterAndBack) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = ToUnicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(c).second)
            << "two bytes share U+" << std::hex << static_cast<uint32_t>(c);
        EXPECT_EQ(FromUnicode(c), b) << "byte " << b;
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(Cp866, GlyphsTheProgramDraws) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x10, "►"}, {0x18, "↑"}, {0x19, "↓"},      {0x1A, "→"}, {0x1B, "←"}, {0xFB, "√"},
        {0xC9, "╔"}, {0xBB, "╗"}, {0xC8, "╚"},      {0xBC, "╝"}, {0xCD, "═"}, {0xBA, "║"},
        {0xDA, "┌"}, {0xC4, "─"}, {0xB3, "│"},      {0xDB, "█"}, {0xB0, "░"}, {0x80, "А"},
        {0x9F, "Я"}, {0xA0, "а"}, {0xAF, "п"},      {0xE0, "р"}, {0xEF, "я"}, {0xF0, "Ё"},
        {0xF1, "ё"}, {0xFC, "№"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp866ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
        EXPECT_EQ(Utf8ToCp866(c.utf8), std::string(1, static_cast<char>(c.byte)));
    }
}

TEST(Cp866, LiteralIsConvertedAtCompileTimeAndKeepsLatinP) {
    constexpr std::string_view title = "Пpогpамма"_cp866;
    static_assert(title.size() == 9);
    static_assert(title[1] == 'p');  // the Latin p stays 0x70
    EXPECT_EQ(title, "\x8F\x70\xAE\xA3\x70\xA0\xAC\xAC\xA0");
    EXPECT_EQ("╔═╗ A1 ►"_cp866, "\xC9\xCD\xBB A1 \x10");
    EXPECT_EQ(""_cp866, "");
    EXPECT_EQ(Utf8ToCp866("Пpогpамма"), title);
}

TEST(Cp866, RuntimeConversionMarksWhatCodePage866Lacks) {
    EXPECT_EQ(Utf8ToCp866("a€b"), "a?b");
    EXPECT_EQ(Utf8ToCp866("x\xD0"), "x?");       // cut-off UTF-8 sequence
    EXPECT_EQ(Utf8ToCp866("\xFF\x41"), "?A");    // a byte that starts nothing
    EXPECT_EQ(Utf8ToCp866("\xD0\x41"), "?A");    // lead byte without continuation
    EXPECT_EQ(Utf8ToCp866("line\n"), "line\n");  // ASCII control codes stay
}

}  // namespace
}  // namespace platform
