#include "screen/stack_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/session.h"

namespace {

namespace keys = platform::keys;

constexpr uint8_t Occupied = 0x6F;  // white on brown: at or above SP
constexpr uint8_t Free = 0x1F;      // white on blue: below SP

class StackWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        screen::BuildScreenWindows();
        screen::DrawStackFrame();
    }
    void ShowAt(uint16_t sp) {
        machine::theMachine.machineState.sp = sp;
        screen::ShowStackAtSp();
    }
    // Runs the window on the script; false when the script ran dry inside it.
    bool Run(std::string_view script) {
        session.Keys(script);
        try {
            ended = screen::RunStackWindow();
        } catch (const platform::KeysExhausted&) {
            return false;
        }
        return true;
    }
    platform::HeadlessSession session;
    screen::WindowResult ended;  // what the last Run that ended handed back
};

// Line i (0-18) of the window: screen row 3 + i, columns 72-79.
std::string Line(int i) {
    return platform::RowText(3 + i, 72, 79);
}
// The edit line (1-19) the cursor stands on.
int CursorLine() {
    return platform::screen.cursorRow - 2;
}

TEST_F(StackWindowTest, FirstAddressFollowsSp) {
    const struct {
        uint16_t sp, top;
    } cases[] = {{0x0000, 0x0000}, {0x0001, 0x0001}, {0x0002, 0x0000}, {0x0100, 0x00FE},
                 {0xFFEF, 0xFFED}, {0xFFF0, 0xFFED}, {0xFFFF, 0xFFED}};
    for (const auto& c : cases) {
        ShowAt(c.sp);
        EXPECT_EQ(screen::stackView.stackTop, c.top) << std::hex << c.sp;
    }
    ShowAt(0xFFFF);
    EXPECT_EQ(Line(0), "FFED  00");
    EXPECT_EQ(Line(18), "FFFF  00");
}

TEST_F(StackWindowTest, BytesAtAndAboveSpAreTheOccupiedStack) {
    machine::WriteByte(0x0100, 0x3E);
    machine::WriteByte(0x00FF, 0x5A);
    ShowAt(0x0100);
    EXPECT_EQ(Line(0), "00FE  00");
    EXPECT_EQ(Line(1), "00FF  5A");
    EXPECT_EQ(Line(2), "0100  3E");
    EXPECT_EQ(Line(18), "0110  00");
    for (int i = 0; i < 19; ++i) {
        const uint8_t expected = i < 2 ? Free : Occupied;
        EXPECT_EQ(platform::AttributeAt(72, 3 + i), expected) << i;
        EXPECT_EQ(platform::AttributeAt(79, 3 + i), expected) << i;
    }
    EXPECT_EQ(platform::RowText(2, 72, 79), "Адp. Код");
    EXPECT_EQ(platform::AttributeAt(72, 2), 0x4E);  // yellow on red
    EXPECT_EQ(platform::RowText(1, 71, 80), "┬──Стек──┐");
}

TEST_F(StackWindowTest, RedrawsOnlyWhenTheAddressIsShown) {
    ShowAt(0xFFFF);  // FFED ... FFFF
    machine::WriteByte(0xFFF0, 0x11);
    machine::WriteByte(0x0000, 0x22);
    screen::RedrawStackIfShown(0x0000);  // just past the last line
    screen::RedrawStackIfShown(0xFFEC);  // just before the first
    EXPECT_EQ(Line(3), "FFF0  00");
    screen::RedrawStackIfShown(0xFFFF);
    EXPECT_EQ(Line(3), "FFF0  11");
}

TEST_F(StackWindowTest, TypingWritesTheByteAndMovesDown) {
    machine::WriteByte(0x0100, 0x55);
    ShowAt(0x0100);
    ASSERT_TRUE(Run("ab 7 Enter Del Del Enter Esc"));
    EXPECT_EQ(machine::ReadByte(0x00FE), 0xAB);
    EXPECT_EQ(machine::ReadByte(0x00FF), 0x07);
    EXPECT_EQ(Line(1), "00FF  07");  // the single digit shown as the byte
    EXPECT_EQ(machine::ReadByte(0x0100), 0x00);
    EXPECT_TRUE(ended.changed);
}

TEST_F(StackWindowTest, PassingOverLinesLeavesTheirBytes) {
    for (int a = 0xF0; a < 0x110; ++a) machine::WriteByte(a, static_cast<uint8_t>(a * 7));
    ShowAt(0x0100);
    ASSERT_TRUE(Run("Down Right Down Up Left Esc"));
    for (int a = 0xF0; a < 0x110; ++a) EXPECT_EQ(machine::ReadByte(a), static_cast<uint8_t>(a * 7));
    EXPECT_FALSE(ended.changed);
    EXPECT_EQ(screen::stackView.stackTop, 0x00FE);
}

TEST_F(StackWindowTest, ArrowsScrollAtTheEdgesOfTheWindow) {
    machine::WriteByte(0x00FD, 0x99);
    ShowAt(0x0100);
    EXPECT_FALSE(Run("Up"));
    EXPECT_EQ(screen::stackView.stackTop, 0x00FD);
    EXPECT_EQ(Line(0), "00FD  99");
    EXPECT_EQ(Line(1), "00FE  00");
    EXPECT_EQ(platform::AttributeAt(72, 5), Free);
    EXPECT_EQ(Line(18), "010F  00");
    EXPECT_EQ(CursorLine(), 1);

    platform::HeadlessSession again;
    screen::DrawStackFrame();
    ShowAt(0x0100);
    again.Keys("End Down Down");
    EXPECT_THROW(screen::RunStackWindow(), platform::KeysExhausted);
    // End: FFED ... FFFF with the cursor on FFFF; Down there does nothing.
    EXPECT_EQ(screen::stackView.stackTop, 0xFFED);
    EXPECT_EQ(Line(0), "FFED  00");
    EXPECT_EQ(Line(18), "FFFF  00");
    EXPECT_EQ(CursorLine(), 19);
    EXPECT_EQ(platform::screen.cursorColumn, 78);
}

TEST_F(StackWindowTest, UpOnTheFirstLineAtZeroStays) {
    ShowAt(0x0000);
    EXPECT_FALSE(Run("Up Left"));
    EXPECT_EQ(screen::stackView.stackTop, 0);
    EXPECT_EQ(Line(0), "0000  00");
    EXPECT_EQ(CursorLine(), 1);
}

TEST_F(StackWindowTest, DownOnTheLastLineScrollsOneLine) {
    ShowAt(0x0100);
    EXPECT_FALSE(Run("End Home PgDn Down Down Down Down Down Down Down"));
    // Home went back to SP; PgDn moved the cursor 12 lines, Down 7 more to
    // line 19 and one further scrolled.
    EXPECT_EQ(screen::stackView.stackTop, 0x00FF);
    EXPECT_EQ(CursorLine(), 19);
    EXPECT_EQ(Line(18), "0111  00");
    EXPECT_EQ(Line(0), "00FF  00");
}

struct PageCase {
    uint16_t top;
    const char* keys;  // ending with the page key
    uint16_t newTop;
    int line;
};

TEST_F(StackWindowTest, PageKeys) {
    const PageCase cases[] = {
        {0x0100, "PgDn", 0x0100, 13},
        {0x0100, "Down Down Down Down PgDn", 0x0100, 17},
        {0x0100, "Down Down Down Down Down PgDn", 0x010C, 19},  // from line 6 the view pages
        {0xFFED, "End PgDn", 0xFFED, 19},
        {0xFFE1, "End PgUp", 0xFFED, 7},
        {0xFFE0, "PgDn PgDn", 0xFFEC, 19},
        {0xFFE1, "PgDn PgDn", 0xFFED, 19},
        {0x0100, "PgUp", 0x00F4, 1},
        {0x000C, "PgUp", 0x0000, 1},
        {0x000D, "PgUp", 0x0001, 1},
        {0x0000, "PgUp", 0x0000, 1},
    };
    for (const PageCase& c : cases) {
        platform::HeadlessSession each(c.keys);
        screen::DrawStackFrame();
        screen::stackView.stackTop = c.top;
        screen::DrawStackLines(c.top);
        EXPECT_THROW(screen::RunStackWindow(), platform::KeysExhausted);
        EXPECT_EQ(screen::stackView.stackTop, c.newTop) << c.keys << " from " << std::hex << c.top;
        EXPECT_EQ(CursorLine(), c.line) << c.keys << " from " << std::hex << c.top;
        char first[9];
        std::snprintf(first, sizeof first, "%04X  00", c.newTop);
        EXPECT_EQ(Line(0), first);
    }
}

TEST_F(StackWindowTest, TakesTheFocusAndGivesItBack) {
    ShowAt(0x0100);
    EXPECT_FALSE(Run(""));
    EXPECT_EQ(screen::session.activeWindowNumber, 4);
    EXPECT_EQ(platform::RowText(1, 71, 72), "╔═");
    EXPECT_EQ(platform::RowText(22, 73, 75), "[4]");
    EXPECT_EQ(platform::RowText(24, 1, 23), "   Tab - следующее окно");
    EXPECT_TRUE(platform::screen.cursorShown);

    platform::HeadlessSession again("Tab");
    ended = screen::RunStackWindow();
    EXPECT_EQ(ended.key, keys::Tab);
    EXPECT_EQ(screen::session.activeWindowNumber, 4);
    EXPECT_EQ(platform::RowText(1, 71, 72), "┬─");
    EXPECT_EQ(platform::RowText(22, 71, 80), "┴─[4]────┘");
    EXPECT_FALSE(platform::screen.cursorShown);
}

}  // namespace
