// The breakpoint window (Ctrl-F8), the break-conditions window and the grid
// marker, headless.
#include "debugger/debugger.h"
#include "screen/breakpoint_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "run_fixture.h"
#include "screen/main_screen.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace {

using namespace machine;
using platform::KeysExhausted;
using run_test::RunFixture;
namespace keys = platform::keys;

using BreakpointWindowTest = RunFixture;

TEST_F(BreakpointWindowTest, InsTogglesTheTypedAddress) {
    session.Keys("12 Ins");
    EXPECT_THROW(screen::RunBreakpointWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_TRUE(IsBreakpoint(0x0012));
    EXPECT_EQ(screen::breakpointView.breakpointAddress, 0x0012);
    // The window: frame columns 24-59, rows 9-14, the title in the top line.
    EXPECT_EQ(platform::CharacterAt(24, 9), 0xC9);
    EXPECT_EQ(platform::CharacterAt(59, 14), 0xBC);
    EXPECT_NE(platform::RowText(9, 24, 59).find("Контpольная точка останова"), std::string::npos);
    EXPECT_EQ(platform::RowText(10, 26, 36), "Адpес: 0012");
    EXPECT_EQ(platform::RowText(13, 30, 55), "(Ins - установка/сбpос КТ)");
    EXPECT_EQ(platform::AttributeAt(33, 10), 0x20);  // the field: black on green
    // Under the field the program-window line of the address, with the marker.
    EXPECT_EQ(platform::RowText(11, 26, 33), "►0012 00");
    EXPECT_EQ(platform::AttributeAt(26, 11), 0x1F);  // white on blue

    platform::HeadlessSession again("Ins");
    EXPECT_THROW(screen::RunBreakpointWindow(debugger::theDebugger), KeysExhausted);  // offers 0012 again
    EXPECT_FALSE(IsBreakpoint(0x0012));
    EXPECT_EQ(platform::RowText(11, 26, 33), " 0012 00");
}

// A label names its address where an address is typed; hex wins where a text
// reads as both ("add" is 0ADD), and a text that names nothing beeps and sets
// nothing ("puthex" once gave E000).
TEST_F(BreakpointWindowTest, ALabelNamesItsAddressButHexWins) {
    debugger::theDebugger.Labels().Add(0x0123, "puthex");
    debugger::theDebugger.Labels().Add(0x0200, "add");
    session.Keys("puthex Ins add Ins nosuch Ins");
    EXPECT_THROW(screen::RunBreakpointWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_TRUE(IsBreakpoint(0x0123));
    EXPECT_TRUE(IsBreakpoint(0x0ADD));
    EXPECT_FALSE(IsBreakpoint(0x0200));
    EXPECT_FALSE(IsBreakpoint(0xE000));
    EXPECT_EQ(screen::breakpointView.breakpointAddress, 0x0ADD);
    EXPECT_EQ(session.platform.tones.size() / 2, 1u) << "one beep (tone on, off) for the text that names nothing";
}

TEST_F(BreakpointWindowTest, WidensWhileSymbolsAreShown) {
    screen::session.symbolsShown = true;
    EXPECT_THROW(screen::RunBreakpointWindow(debugger::theDebugger), KeysExhausted);
    EXPECT_EQ(platform::CharacterAt(19, 9), 0xC9);
    EXPECT_EQ(platform::CharacterAt(64, 14), 0xBC);
}

TEST_F(BreakpointWindowTest, EndingKeys) {
    struct Case {
        const char* keys;
        uint8_t pendingAfter;
    };
    for (const Case c :
         {Case{"Esc", 0}, Case{"Ctrl-F8", 0}, Case{"Alt-S", keys::AltS}, Case{"5 Enter Esc", 0}}) {
        session.Keys(c.keys);
        const auto ended = screen::RunBreakpointWindow(debugger::theDebugger);
        EXPECT_EQ(ended, c.pendingAfter) << c.keys;
        EXPECT_TRUE(session.platform.keys.empty()) << c.keys;
    }
    EXPECT_EQ(screen::breakpointView.breakpointAddress,
              0x0005);  // Enter only shows the address's line
    EXPECT_FALSE(IsBreakpoint(0x0005));
}

TEST_F(BreakpointWindowTest, ClosingPutsTheScreenBack) {
    platform::WriteAbsolute(20, 10, "underneath the window", 0x17);
    const std::string before = platform::ScreenText();
    session.Keys("Esc");
    screen::RunBreakpointWindow(debugger::theDebugger);
    EXPECT_EQ(platform::ScreenText(), before);
}

TEST_F(BreakpointWindowTest, TheListingUnderTheWindowShowsTheChangedMarkerAfterClosing) {
    SetBreakpoint(0x000B, true);
    screen::DrawMainScreen();
    screen::RefreshMainScreen(debugger::theDebugger);
    int row = 0;  // the listing line of 000A, one that the window covers
    for (int r = 9; r <= 14; ++r)
        if (platform::RowText(r, 39, 42) == "000A") row = r;
    ASSERT_NE(row, 0) << platform::ScreenText();
    session.Keys("0A Ins 0B Ins Esc");  // set one marker, clear another
    screen::RunBreakpointWindow(debugger::theDebugger);
    EXPECT_EQ(platform::CharacterAt(38, row), 0x10) << platform::ScreenText();
    EXPECT_EQ(platform::CharacterAt(38, row + 1), ' ') << platform::ScreenText();
}

TEST_F(BreakpointWindowTest, GridMarkerFollowsTheMap) {
    SetBreakpoint(0x1234, true);
    platform::SetActiveRegion({10, 5, 60, 20});
    screen::MarkBreakpointCell(nullptr, 5, 3, 0x1234);
    screen::MarkBreakpointCell(nullptr, 8, 3, 0x1235);
    EXPECT_EQ(platform::CharacterAt(13, 7), 0x10);
    EXPECT_EQ(platform::CharacterAt(16, 7), ' ');
}

using ConditionsWindowTest = RunFixture;

// The window's frame is at columns 30-49, rows 6-18: entry i is on screen row i + 7.
TEST_F(ConditionsWindowTest, ShowsLabelsMarksAndValues) {
    Condition(1, 0x3F);
    debugger::theDebugger.conditions.conditions[8].value = 0xBEEF;
    EXPECT_THROW(screen::RunConditionsWindow(debugger::theDebugger.conditions), KeysExhausted);
    EXPECT_NE(platform::RowText(6, 30, 49).find("Условия останова"), std::string::npos);
    EXPECT_EQ(platform::RowText(7, 34, 41), " PSW=00 ");
    EXPECT_EQ(platform::RowText(8, 34, 41), "√ACC=3F ");
    EXPECT_EQ(platform::RowText(15, 34, 42), "  SP=BEEF");
    EXPECT_EQ(platform::AttributeAt(35, 8), 0x7E);  // label yellow on light grey
    EXPECT_EQ(platform::AttributeAt(39, 8), 0x70);  // value black on light grey
    // The keys it takes, on the key bar while it is open.
    EXPECT_EQ(platform::RowText(23, 3, 70),
              "↑↓ - выбоp условия     0-9,A-F - значение     Enter - вкл./выкл. (√)");
    EXPECT_EQ(platform::RowText(24, 3, 20), "ESC - выход в меню");
}

TEST_F(ConditionsWindowTest, EnterTogglesUpDownWrapTypingOverwritesEscCloses) {
    // PSW on; Up wraps to IY, type 1234 over it; Down wraps to PSW, switch it off;
    // Down to ACC, type 5, switch it on; hot keys do not end the window.
    session.Keys("Enter Up 1234 Down Enter Down 5 Enter Alt-S Esc");
    EXPECT_EQ(screen::RunConditionsWindow(debugger::theDebugger.conditions), keys::Esc);
    const auto& t = debugger::theDebugger.conditions.conditions;
    EXPECT_EQ(t[10].value, 0x1234);
    EXPECT_FALSE(t[10].enabled);
    EXPECT_FALSE(t[0].enabled);
    EXPECT_TRUE(t[1].enabled);
    EXPECT_EQ(t[1].value, 0x05);  // the first key typed replaces the old text
    EXPECT_TRUE(debugger::AnyConditionEnabled(debugger::theDebugger.conditions));
    EXPECT_TRUE(session.platform.keys.empty());
}

TEST_F(ConditionsWindowTest, AllOffSkipsTheTest) {
    Condition(1, 0x00);
    session.Keys("Down Enter Esc");
    screen::RunConditionsWindow(debugger::theDebugger.conditions);
    EXPECT_FALSE(debugger::AnyConditionEnabled(debugger::theDebugger.conditions));
    Regs().a = 0;
    EXPECT_EQ(debugger::theDebugger.Step().reason, debugger::StopReason::Done);
    EXPECT_FALSE(theMachine.runStatus.atStop);
}

TEST_F(ConditionsWindowTest, SavedConditionsStopRunsAfterARestart) {
    std::string pattern = (std::filesystem::temp_directory_path() / "z80run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "Config.z80";
    Condition(1, 0x00);
    debugger::StoreBreakSettings(debugger::theDebugger.conditions, files::settings.breakConditions);
    ASSERT_TRUE(files::WriteConfigFile("/tmp/*.*", file));

    // The next start: a fresh record and settings, then the file.
    files::settings = {};
    debugger::theDebugger.conditions = {};
    ASSERT_TRUE(files::ReadConfigFile(file));
    debugger::theDebugger.conditions = debugger::LoadBreakSettings(files::settings.breakConditions);
    std::filesystem::remove_all(pattern);

    Load(0x0100, {0x3E, 0x01, 0x3D, 0x18, 0xFE});  // LD A,1; DEC A; JR $
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_NE(platform::ScreenText().find("Останов по условию: ACC=00"), std::string::npos);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
}

}  // namespace
