// The memory window headless: the page it opens on, typed bytes, the page
// prompt, breakpoints on cells and the block operations started from it.
#include "screen/memory_window.h"

#include <gtest/gtest.h>

#include "z80text/symbol_table.h"

#include <string>

#include "debugger/debugger.h"
#include "files/config_record.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/palette.h"

namespace {

namespace keys = platform::keys;
using platform::KeysExhausted;

class MemoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        files::SetConfigDefaults();
        screen::BuildScreenWindows();
    }
    platform::HeadlessSession session;
};

// Window (17,3): cell (column c, row r) at window (7 + 3c, 3 + r), its
// breakpoint marker one column to the left.
std::string Cell(int c, int r) {
    return platform::RowText(5 + r, 23 + 3 * c, 24 + 3 * c);
}
std::string Marker(int c, int r) {
    return platform::RowText(5 + r, 22 + 3 * c, 22 + 3 * c);
}

TEST_F(MemoryWindowTest, OpensOnThePageOfViewAddressWithItsKeyBar) {
    machine::WriteByte(0x0123, 0xC9);
    screen::session.viewAddress = 0x0123;
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(platform::RowText(3, 17, 17), "╔");
    EXPECT_EQ(platform::RowText(21, 71, 71), "╝");
    EXPECT_NE(platform::RowText(3, 17, 71).find("Память"), std::string::npos);
    EXPECT_EQ(platform::RowText(4, 23, 28), "0  1  ");
    EXPECT_EQ(platform::RowText(4, 68, 68), "F");
    EXPECT_EQ(platform::RowText(5, 18, 21), "0100");
    EXPECT_EQ(platform::RowText(20, 18, 21), "01F0");
    EXPECT_EQ(platform::AttributeAt(18, 5), 0x1E);  // labels yellow on blue
    EXPECT_EQ(Cell(3, 2), "C9");
    EXPECT_EQ(platform::AttributeAt(32, 7), 0x1F);  // cells white on blue
    // Row index 2, column index 3: window row 5, column 16.
    EXPECT_EQ(platform::screen.cursorColumn, 17 + 16 - 1);
    EXPECT_EQ(platform::screen.cursorRow, 3 + 5 - 1);
    // The key bar: page at column 2 beside fill at 12, then clear, move, search.
    EXPECT_EQ(platform::RowText(24, 2, 21), "Стpаница  Заполнение");
    EXPECT_EQ(platform::RowText(23, 2, 21), "   F2         F3    ");
    EXPECT_EQ(platform::RowText(24, 34, 43), "Очистка КТ");
    EXPECT_EQ(platform::RowText(24, 45, 49), "Сдвиг");
    EXPECT_EQ(platform::RowText(24, 70, 74), "Поиск");
    EXPECT_EQ(platform::AttributeAt(2, 23), 0x70);
    EXPECT_EQ(platform::AttributeAt(1, 23), 0x0F);  // the bar itself stays black
}

TEST_F(MemoryWindowTest, TypedBytesGoToMemoryAndTheScreenComesBack) {
    platform::WriteAbsolute(30, 10, "under the window", 0x07);
    std::string before[22];
    for (int row = 1; row <= 22; ++row) before[row - 1] = platform::RowText(row);
    screen::session.viewAddress = 0x0123;
    session.Keys("12 5 Enter Esc");
    const auto ended = screen::RunMemoryWindow(debugger::theDebugger);
    EXPECT_EQ(machine::ReadByte(0x0123), 0x12);
    EXPECT_EQ(machine::ReadByte(0x0124), 0x05);
    EXPECT_EQ(machine::ReadByte(0x0125), 0x00);
    EXPECT_EQ(screen::session.viewAddress, 0x0134);  // Enter moved a row down
    EXPECT_TRUE(ended.changed);
    EXPECT_EQ(ended.key, keys::Esc);
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(platform::RowText(row), before[row - 1]) << row;
}

TEST_F(MemoryWindowTest, LookingWithoutTypingLeavesTheDisplayAlone) {
    screen::session.viewAddress = 0x0123;
    session.Keys("Right PgDn 00 Alt-P");
    const auto ended = screen::RunMemoryWindow(debugger::theDebugger);
    EXPECT_EQ(screen::session.viewAddress, 0x0225);  // paged on; the cell retyped as it was
    EXPECT_FALSE(ended.changed);
    EXPECT_EQ(ended.key, keys::AltP);
}

TEST_F(MemoryWindowTest, PagePromptKeepsTheCursorCell) {
    machine::WriteByte(0x8023, 0x77);
    screen::session.viewAddress = 0x0123;
    session.Keys("F2 80 Enter");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(screen::session.viewAddress, 0x8123 - 0x0100);
    EXPECT_EQ(platform::RowText(5, 18, 21), "8000");
    EXPECT_EQ(Cell(3, 2), "77");
    EXPECT_EQ(platform::screen.cursorColumn, 32);
    EXPECT_EQ(platform::screen.cursorRow, 7);
    EXPECT_EQ(platform::AttributeAt(2, 23), 0x70);  // the page item is put back
}

// A label in place of the page: the grid goes to the label's page, the cursor
// onto the label's own byte.
TEST_F(MemoryWindowTest, PagePromptTakesALabel) {
    machine::WriteByte(0x9042, 0x5A);
    debugger::theDebugger.Labels().Add(0x9042, "buffer");
    session.Keys("F2 buffer Enter");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(platform::RowText(5, 18, 21), "9000");
    EXPECT_EQ(screen::session.viewAddress, 0x9042);
}

TEST_F(MemoryWindowTest, PagePromptLightsItsItem) {
    session.Keys("F2");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(platform::AttributeAt(2, 23), 0x4B);  // light cyan on red
    EXPECT_EQ(platform::AttributeAt(12, 23), 0x70);
}

TEST_F(MemoryWindowTest, F4AndF7SetAndClearWatchesMarkedInTheGrid) {
    debugger::theDebugger.watches.Clear();
    screen::session.viewAddress = 0x0123;
    // F4 on 0123; F7 on 0125 over 3 bytes; a breakpoint on 0126 keeps its triangle.
    session.Keys("F4 Right Right F7 3 Enter Right Ins");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_TRUE(debugger::theDebugger.watches.Covers(0x0123));
    EXPECT_FALSE(debugger::theDebugger.watches.Covers(0x0124));
    for (uint16_t a = 0x0125; a <= 0x0127; ++a) EXPECT_TRUE(debugger::theDebugger.watches.Covers(a)) << a;
    EXPECT_FALSE(debugger::theDebugger.watches.Covers(0x0128));
    EXPECT_EQ(Marker(3, 2), "■");
    EXPECT_EQ(Marker(4, 2), " ");
    EXPECT_EQ(Marker(5, 2), "■");
    EXPECT_EQ(Marker(6, 2), "►");
    EXPECT_EQ(Marker(7, 2), "■");
    EXPECT_EQ(Marker(8, 2), " ");
    EXPECT_EQ(platform::AttributeAt(22 + 3 * 3, 7), ui::AttributeOf(ui::Role::Watched));
    EXPECT_NE(platform::RowText(24).find("Слежение"), std::string::npos) << platform::RowText(24);

    // F4 inside the range takes the whole range off.
    platform::HeadlessSession again("F4");
    screen::session.viewAddress = 0x0126;
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_FALSE(debugger::theDebugger.watches.Covers(0x0125));
    EXPECT_TRUE(debugger::theDebugger.watches.Covers(0x0123));
    EXPECT_EQ(Marker(5, 2), " ");
    debugger::theDebugger.watches.Clear();
}

TEST_F(MemoryWindowTest, InsTogglesTheBreakpointAndItsMarker) {
    screen::session.viewAddress = 0x0123;
    session.Keys("Ins");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_TRUE(machine::IsBreakpoint(0x0123));
    EXPECT_EQ(Marker(3, 2), "►");
    EXPECT_EQ(Marker(4, 2), " ");

    // Reopened, the page shows the marker; Ins again takes it away.
    platform::HeadlessSession again("Right Ins Left");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(Marker(3, 2), "►");
    EXPECT_TRUE(machine::IsBreakpoint(0x0124));
    EXPECT_EQ(Marker(4, 2), "►");
    platform::HeadlessSession third("Ins Esc");  // still on 0124
    const screen::WindowResult ended = screen::RunMemoryWindow(debugger::theDebugger);
    EXPECT_FALSE(machine::IsBreakpoint(0x0124));
    EXPECT_TRUE(machine::IsBreakpoint(0x0123));
    // The listing under the window has markers too: it is brought up to date.
    EXPECT_TRUE(ended.changed);
}

TEST_F(MemoryWindowTest, FillDialogLightsItsItemAndRemembersCancelledValues) {
    screen::session.viewAddress = 0x0100;
    session.Keys("F3 Down E5 Enter 0102 Enter 0105 Esc");
    const auto ended = screen::RunMemoryWindow(debugger::theDebugger);
    EXPECT_EQ(ended.key, keys::Esc);
    EXPECT_EQ(machine::ReadByte(0x0102), 0x00);  // not confirmed: nothing filled

    platform::HeadlessSession again("F3");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    // The dialog offers what was typed, and waits on OK with its item lit.
    EXPECT_NE(platform::RowText(14).find("E5"), std::string::npos);
    EXPECT_NE(platform::RowText(15).find("0102"), std::string::npos);
    EXPECT_NE(platform::RowText(16).find("0105"), std::string::npos);
    EXPECT_EQ(platform::AttributeAt(12, 23), 0x4B);
    EXPECT_EQ(platform::AttributeAt(12, 24), 0x4B);
}

TEST_F(MemoryWindowTest, ConfirmedFillRedrawsThePage) {
    screen::session.viewAddress = 0x0100;
    session.Keys("F3 Down E5 Enter 0102 Enter 0105 Enter Enter");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(platform::RowText(5, 23, 42), "00 00 E5 E5 E5 E5 00");
    EXPECT_EQ(platform::AttributeAt(12, 23), 0x70);
    EXPECT_EQ(platform::screen.cursorColumn, 23);  // back on its cell
    // Left, the window says memory changed; the dialog now waits on OK.
    platform::HeadlessSession again("F3 Enter Esc");
    EXPECT_TRUE(screen::RunMemoryWindow(debugger::theDebugger).changed);
    EXPECT_EQ(machine::ReadByte(0x0105), 0xE5);
}

TEST_F(MemoryWindowTest, BreakpointWindowInsideKeepsTheGridWhole) {
    screen::session.viewAddress = 0x0120;
    session.Keys("Ctrl-F8 0125 Ins Esc");
    EXPECT_THROW(screen::RunMemoryWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_TRUE(machine::IsBreakpoint(0x0125));
    // Still open, the marker shown, and no listing line drawn over the cells.
    EXPECT_NE(platform::RowText(3, 17, 71).find("Память"), std::string::npos);
    EXPECT_EQ(platform::RowText(7, 18, 71),
              "0120 00 00 00 00 00►00 00 00 00 00 00 00 00 00 00 00 ║");
    for (int row = 5; row <= 20; ++row) EXPECT_EQ(platform::RowText(row, 17, 17), "║") << row;
}

TEST_F(MemoryWindowTest, EndingKeys) {
    struct Case {
        const char* keys;
        uint8_t pending;
    } const cases[] = {
        {"Esc", keys::Esc},          {"Tab", keys::Tab}, {"Alt-P", keys::AltP},
        {"F4 F7 Alt-S", keys::AltS},  // function keys without an action only redraw
        {"F10 Esc", keys::Esc},       // Esc in a dialog ends the window as well
        {"F6 Alt-1", keys::Alt1},     // a hot key in a dialog is carried out next
    };
    for (const Case& c : cases) {
        platform::HeadlessSession s(c.keys);
        const auto ended = screen::RunMemoryWindow(debugger::theDebugger);
        EXPECT_EQ(ended.key, c.pending) << c.keys;
    }
}

TEST_F(MemoryWindowTest, NoRoomForTheBackgroundMeansNoWindow) {
    platform::FailNextSave();
    const auto ended = screen::RunMemoryWindow(debugger::theDebugger);  // reads no key: the script is empty
    EXPECT_EQ(ended.key, 0);
    EXPECT_EQ(platform::RowTextTrimmed(3), "");
}

}  // namespace
