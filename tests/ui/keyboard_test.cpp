#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace ui {
namespace {

using platform::HeadlessSession;
namespace keys = platform::keys;

TEST(ReadKeyCode, GivesOneByteCodesAndKeepsCp866LettersAsTheirByte) {
    HeadlessSession session("F7 Alt-1 Ctrl-PgUp Ю Alt-A a");
    EXPECT_EQ(ReadKeyCode(), 193);
    EXPECT_EQ(ReadKeyCode(), 248);
    EXPECT_EQ(ReadKeyCode(), 132);
    EXPECT_EQ(ReadKeyCode(), 158);  // the letter and Alt-A share the code
    EXPECT_EQ(ReadKeyCode(), 158);
    EXPECT_EQ(ReadKeyCode(), 'a');  // no case conversion in the reader
}

TEST(ReadKeyCode, CtrlCWritesTheFarewellOnRow25AndUnwinds) {
    HeadlessSession session("Ctrl-C");
    platform::WriteAbsolute(1, 25, std::string(80, 'x'), 0x1E);
    platform::SetActiveRegion({10, 5, 40, 12});
    SetColours(14, 1);

    EXPECT_THROW(ReadKeyCode(), ProgramTerminated);
    EXPECT_EQ(platform::RowText(25), "Program terminated by user" + std::string(54, ' '));
    EXPECT_EQ(platform::AttributeAt(1, 25), 0x0F);
    EXPECT_EQ(platform::AttributeAt(80, 25), 0x0F);
    EXPECT_EQ(platform::ActiveRegion(), platform::WholeScreen);
}

TEST(Beep, Sounds220HzAtOnceWithoutWaiting) {
    HeadlessSession session;
    Beep();
    const std::vector<platform::ToneEvent> expected{{0, 220}, {0, 0}};
    EXPECT_EQ(session.platform.tones, expected);
    EXPECT_EQ(session.platform.clockMs, 0u);
}

// Refusals less than 200 ms after the one before are one burst; a burst rings
// once however long it lasts, and the next refusal after a pause rings again.
TEST(Beep, ABurstOfRefusalsRingsOnce) {
    HeadlessSession session;
    for (int k = 0; k < 10; ++k) {
        Beep();
        session.platform.clockMs += 150;  // each within the burst, 1.5 s in all
    }
    EXPECT_EQ(session.platform.tones.size(), 2u);
    session.platform.clockMs += 50;  // 1550: 200 ms after the last refusal, at 1350
    Beep();
    ASSERT_EQ(session.platform.tones.size(), 4u);
    EXPECT_EQ(session.platform.tones[2], (platform::ToneEvent{1550, 220}));
}

TEST(WriteAt, WritesRelativeToTheActiveRegionInTheCurrentColours) {
    HeadlessSession session;
    platform::SetActiveRegion({11, 6, 30, 10});
    SetColours(14, 1);
    WriteAt(2, 3, "Hi");
    EXPECT_EQ(platform::RowText(8, 12, 13), "Hi");
    EXPECT_EQ(platform::AttributeAt(12, 8), 0x1E);
}

TEST(KeySets, HoldTheirKeys) {
    for (char c : std::string("0123456789ABCDEFabcdef")) EXPECT_TRUE(HexDigitKeys.Contains(c)) << c;
    EXPECT_FALSE(HexDigitKeys.Contains('g'));
    EXPECT_FALSE(HexDigitKeys.Contains('G'));
    for (KeyCode k : {keys::Enter, keys::Esc, keys::Home, keys::Up, keys::PgUp, keys::Left,
                      keys::Right, keys::End, keys::Down, keys::PgDn}) {
        EXPECT_TRUE(NavigationKeys.Contains(k)) << int(k);
    }
    EXPECT_FALSE(NavigationKeys.Contains(keys::Ins));
    EXPECT_TRUE(FunctionKeys.Contains(keys::Tab));
    EXPECT_TRUE(FunctionKeys.Contains(keys::F8));
    EXPECT_FALSE(FunctionKeys.Contains(keys::F9));
    EXPECT_TRUE(FunctionKeys.Contains(keys::F10));
    const KeySet both = HexDigitKeys + KeySet{keys::Enter};
    EXPECT_TRUE(both.Contains(keys::Enter) && both.Contains('7'));
    EXPECT_FALSE((both - HexDigitKeys).Contains('7'));
}

}  // namespace
}  // namespace ui
