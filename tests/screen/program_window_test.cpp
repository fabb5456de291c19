#include "debugger/debugger.h"
#include "screen/program_window.h"

#include <gtest/gtest.h>

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "program_window_fixture.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace program_test {
namespace {

using platform::operator""_cp866;

TEST_F(ProgramWindowTest, LineTextShowsMarkerBytesAndInstructionInTheirColumns) {
    Load(0x0100, {0x3E, 0x05, 0xDD, 0x36, 0x05, 0x67});
    machine::SetBreakpoint(0x0102, true);
    uint16_t a = 0x0100;
    EXPECT_EQ(screen::ListingLineText(debugger::theDebugger, a), " 0100 3E 05       ld   A,05      ");
    EXPECT_EQ(a, 0x0102);
    const std::string second = screen::ListingLineText(debugger::theDebugger, a);
    EXPECT_EQ(second,
              "\x10"
              "0102 DD 36 05 67 ld   (IX+05),67");
    EXPECT_EQ(second.size(), 33u);  // the inner width: bytes from 8, text from 20
    EXPECT_EQ(a, 0x0106);
}

// Each hint of the program window's key bar stands apart from the next: the
// step back hint after F10 once ran into "Поиск", and step out, for which no
// gap is left, into "Пpоцедуpа".
TEST_F(ProgramWindowTest, KeyBarHintsEachHaveTheirGap) {
    screen::DrawProgramKeyBar();
    EXPECT_EQ(platform::RowText(23),
              "   F2          F3         F4         F5      F6   F7     F8           F10  Alt-Z");
    EXPECT_EQ(platform::RowText(24),
              "  Адpес    Заполнение До куpсоpа Очистка КТ Сдвиг Шаг Пpоцедуpа      Поиск Назад");
}

TEST_F(ProgramWindowTest, AnInstructionReachingTheEndOfMemoryShowsOnlyItsFirstByte) {
    Load(0xFFFD, {0xCD, 0x34, 0x12});  // call 1234 would end exactly at FFFF
    uint16_t a = 0xFFFD;
    EXPECT_EQ(screen::ListingLineText(debugger::theDebugger, a), " FFFD CD ??");
    EXPECT_EQ(a, 0x0002);  // FFFF + 3, so a walker through memory stops
    a = 0xFFFF;
    EXPECT_EQ(screen::ListingLineText(debugger::theDebugger, a), " FFFF 12 ??");
    EXPECT_EQ(a, 0x0000);
    a = 0xFFFC;
    EXPECT_EQ(screen::ListingLineText(debugger::theDebugger, a), " FFFC 00          nop            ");
}

TEST_F(ProgramWindowTest, LinesAfterTheEndOfMemoryRepeatAndDownDoesNotEnterThem) {
    Load(0xFFFD, {0xCD, 0x34, 0x12});
    RunAt(0xFFFB, "Down Down Down Down Down Esc");
    EXPECT_EQ(screen::listingView.ListingLines[2], 0xFFFD);
    EXPECT_EQ(screen::listingView.ListingLines[3], 0xFFFD);
    EXPECT_EQ(screen::listingView.ListingLines[19], 0xFFFD);
    EXPECT_EQ(screen::listingView.cursorLine, 3);
    EXPECT_EQ(screen::session.viewAddress, 0xFFFD);
    EXPECT_EQ(Line(3), " FFFD CD ??");
    EXPECT_EQ(Line(19), " FFFD CD ??");
}

TEST_F(ProgramWindowTest, PageDownMovesTheCursorOrScrollsByTwelve) {
    Run("Down Down Down Down PgDn Esc");  // line 5
    EXPECT_EQ(screen::listingView.cursorLine, 17);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0000);
    EXPECT_EQ(screen::session.viewAddress, 0x0010);

    screen::listingView.cursorLine = 1;
    screen::listingView.stale = true;
    screen::session.viewAddress = 0;
    RunAt(0x0000, "Down Down Down Down Down Down Down PgDn Esc");  // line 8
    EXPECT_EQ(screen::listingView.cursorLine, 8);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x000C);
    EXPECT_EQ(screen::session.viewAddress, 0x0013);
    EXPECT_EQ(Line(1).substr(0, 5), " 000C");
}

TEST_F(ProgramWindowTest, ScrollingUpOnlyReturnsToLinesAlreadyListed) {
    RunAt(0x0100, "Up PgUp Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0100);
    EXPECT_EQ(screen::listingView.cursorLine, 1);

    // Line 8: PgDn scrolls 12 lines down, PgUp back up to the earlier lines.
    RunAt(0x0200, "Down Down Down Down Down Down Down PgDn PgUp Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0200);
    EXPECT_EQ(screen::listingView.cursorLine, 8);
    RunAt(0x0300, "Down Down Down Down Down Down Down PgDn Up Up Up Up Up Up Up Up Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x030B);
    EXPECT_EQ(screen::listingView.cursorLine, 1);
    EXPECT_EQ(screen::session.viewAddress, 0x030B);
}

TEST_F(ProgramWindowTest, ScrollingDownStopsWithTheEndOfMemoryOnTheLastLine) {
    RunAt(0xFFD0, "PgDn PgDn PgDn PgDn PgDn Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0xFFED);
    EXPECT_EQ(screen::listingView.ListingLines[18], 0xFFFF);
    RunAt(0xFFE0, "PgDn PgDn Down Down Down Down Down Down Down Down Down Down Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0xFFED);
    EXPECT_EQ(Line(19), " FFFF 00 ??");
}

TEST_F(ProgramWindowTest, AFullHistoryDropsItsOldestLinesAndStillScrollsBackStepByStep) {
    uint16_t a = 0;
    screen::PositionListing(debugger::theDebugger, false, a);
    // 340 pages of twelve NOPs pass the 4096 places of the history.
    for (int i = 0; i < 340; ++i) screen::ScrollListingDown(debugger::theDebugger, 12);
    EXPECT_EQ(screen::listingView.ListingLines[0], 340 * 12);
    EXPECT_LE(screen::listingView.historyTop + 18, screen::HistorySize - 1);
    EXPECT_GT(screen::listingView.historyBase, 0);
    for (int i = 0; i < screen::listingView.historyTop + 18; ++i)
        ASSERT_EQ(screen::listingView.ListingHistory[i + 1],
                  screen::listingView.ListingHistory[i] + 1)
            << i;
    screen::ScrollListingUp(debugger::theDebugger, 12);
    EXPECT_EQ(screen::listingView.ListingLines[0], 339 * 12);
}

TEST_F(ProgramWindowTest, ViewAddressKeyRestartsTheListingOnLineOne) {
    Run("Down Down F2 0200 Enter Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0200);
    EXPECT_EQ(screen::listingView.cursorLine, 1);
    EXPECT_EQ(screen::session.viewAddress, 0x0200);
    EXPECT_EQ(Line(1).substr(0, 5), " 0200");
}

TEST_F(ProgramWindowTest, HomeAndEndOnlyBeep) {
    // Pressed a second apart: two refusals, each with its beep.
    session.Keys("Down Home");
    session.KeysAt(1000, "End Esc");
    screen::RunProgramWindow(debugger::theDebugger);
    EXPECT_EQ(BeepCount(), 2);
    EXPECT_EQ(screen::listingView.cursorLine, 2);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0);
    EXPECT_EQ(machine::ReadByte(1), 0);
}

TEST_F(ProgramWindowTest, InsTogglesTheBreakpointAndItsMarker) {
    Run("Down Ins Esc");
    EXPECT_TRUE(machine::IsBreakpoint(0x0001));
    EXPECT_EQ(platform::CharacterAt(ListingColumn, ListingRow(2)), 0x10);
    Run("Ins Esc");
    EXPECT_FALSE(machine::IsBreakpoint(0x0001));
    EXPECT_EQ(platform::CharacterAt(ListingColumn, ListingRow(2)), ' ');
}

TEST_F(ProgramWindowTest, TheDoubleFrameShowsTheFocus) {
    session.Keys("Down");
    EXPECT_THROW(screen::RunProgramWindow(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(platform::CharacterAt(37, 1), 0xC9);  // ╔
    EXPECT_EQ(screen::session.activeWindowNumber, 3);
    EXPECT_TRUE(platform::screen.cursorShown);
}

TEST_F(ProgramWindowTest, TheKeyThatEndedTheWindowIsHandedBack) {
    for (const char* key : {"Tab", "Alt-S", "Esc"}) {
        const screen::WindowResult ended = Run(key);
        EXPECT_EQ(ended.key, platform::KeyScriptCodes(key).front()) << key;
        EXPECT_FALSE(ended.changed) << key;
        EXPECT_EQ(platform::CharacterAt(37, 1), 0xC2) << key;  // ┬ again
        EXPECT_EQ(platform::RowText(22, 39, 41), "[3]") << key;
    }
}

TEST_F(ProgramWindowTest, ThePcLineIsGreenAndFollowPcRepaintsOrRestarts) {
    machine::theMachine.machineState.pc = 0x0005;
    screen::RefreshListing(debugger::theDebugger);
    EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(6)), 0x20);
    EXPECT_EQ(platform::AttributeAt(70, ListingRow(6)), 0x20);
    EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(5)), 0x1F);

    machine::theMachine.machineState.pc = 0x0007;
    screen::FollowPc(debugger::theDebugger);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0000);
    EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(6)), 0x1F);
    EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(8)), 0x20);

    machine::theMachine.machineState.pc = 0x0400;
    screen::FollowPc(debugger::theDebugger);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0400);
    EXPECT_EQ(screen::session.viewAddress, 0x0400);
    EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(1)), 0x20);
    EXPECT_FALSE(screen::listingView.stale);
}

TEST_F(ProgramWindowTest, ReturningToTheWindowKeepsTheListingAndCursorAsLeft) {
    RunAt(0x0100, "PgDn Down Esc");
    screen::RefreshListing(debugger::theDebugger);
    Run("Esc");
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x0100);
    EXPECT_EQ(screen::listingView.cursorLine, 14);
    EXPECT_EQ(screen::session.viewAddress, 0x010D);
}

TEST_F(ProgramWindowTest, WithSymbolsTheWindowWidensAndLinesGetTheLabelColumn) {
    debugger::theDebugger.Labels().Add(0x0100, "START");
    screen::session.symbolsShown = true;
    Load(0x0100, {0xC3, 0x00, 0x01});
    screen::PlaceProgramWindow();
    screen::ProgramWindow.Draw();
    screen::session.viewAddress = 0x0100;
    screen::listingView.stale = true;
    screen::RefreshListing(debugger::theDebugger);
    // The frame starts at column 16, so window column c is screen column 15 + c.
    EXPECT_EQ(platform::RowTextTrimmed(2, 17, 70),
              platform::Cp866ToUtf8(" АДРЕС  КОД     МЕТКА       МНЕМОНИКА"_cp866));
    EXPECT_EQ(platform::RowText(3, 17, 70),
              " 0100 C3 00 01    START:    jp   START                ");
    EXPECT_EQ(platform::RowTextTrimmed(4, 17, 70), " 0103 00                    nop");

    uint16_t a = 0x0100;
    EXPECT_EQ(screen::ListingLineText(debugger::theDebugger, a).size(), 54u);
}

}  // namespace
}  // namespace program_test
