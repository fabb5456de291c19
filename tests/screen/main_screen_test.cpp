#include "screen/main_screen.h"

#include <gtest/gtest.h>

#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "z80text/symbol_table.h"

namespace {

class MainScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { screen::BuildScreenWindows(); }
    platform::HeadlessSession session;
};

TEST_F(MainScreenTest, StatusLineShowsTheLoadedFile) {
    screen::DrawClockCount(debugger::theDebugger);
    screen::session.programFileName = "PROG.HEX";
    screen::DrawStatusLine(debugger::theDebugger);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80");
    screen::session.programLoaded = true;
    screen::DrawStatusLine(debugger::theDebugger);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80    Загpужен файл: PROG.HEX");
    // A long name stops at column 50 and leaves the clock alone.
    screen::session.programFileName = std::string(60, 'n');
    screen::DrawStatusLine(debugger::theDebugger);
    EXPECT_EQ(platform::RowText(25, 31, 50), std::string(20, 'n'));
    EXPECT_EQ(platform::RowText(25, 51, 55), " F10:");
    // A shorter name afterwards leaves nothing of the longer one.
    screen::session.programFileName = "A";
    screen::DrawStatusLine(debugger::theDebugger);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80    Загpужен файл: A");
}

TEST_F(MainScreenTest, ClockCountIsSignedAndRightAligned) {
    struct Case {
        machine::TStateCounter count;
        const char* shown;
    };
    // Past 2^31 the count stays positive: the counter is 64 bits wide.
    const Case cases[] = {
        {0, "              0"},
        {1234567, "        1234567"},
        {0xFFFFFFFF, "     4294967295"},
        {0x80000000, "     2147483648"},
        {999999999999999, "999999999999999"},
    };
    for (const Case& c : cases) {
        machine::theMachine.tStateCounter = c.count;
        screen::DrawClockCount(debugger::theDebugger);
        EXPECT_EQ(platform::RowText(25, 56, 70), c.shown) << c.count;
        EXPECT_EQ(platform::RowText(25, 71, 77), " тактов");
    }
    EXPECT_EQ(platform::AttributeAt(52, 25), 0x0F);
    EXPECT_EQ(platform::AttributeAt(70, 25), 0x4E);
}

TEST_F(MainScreenTest, ProgramWindowWidensWithSymbols) {
    screen::session.symbolsShown = true;
    screen::PlaceProgramWindow();
    EXPECT_EQ(screen::ProgramWindow.layout.x1, 16);
    EXPECT_EQ(screen::ScreenLayout[screen::ProgramRow].x1, 16);
    screen::session.symbolsShown = false;
    screen::PlaceProgramWindow();
    EXPECT_EQ(screen::ProgramWindow.layout.x1, 37);
    EXPECT_EQ(screen::ProgramWindow.layout.x2, 71);
}

TEST_F(MainScreenTest, ResetClearsControlStateClockAndTrace) {
    machine::theMachine.machineState.pc = 0x4000;
    machine::theMachine.machineState.sp = 0x8000;
    machine::theMachine.machineState.iff1 = true;
    machine::theMachine.tStateCounter = 500;
    machine::RecordTrace({.address = 0x4000});
    machine::RecordTrace({.address = 0x4001});
    screen::traceView.traceFirstShown = 1;
    screen::traceView.traceRow = 9;
    screen::session.viewAddress = 0x1234;
    screen::ResetAndShow(debugger::theDebugger, false);
    EXPECT_TRUE(session.platform.tones.empty());
    EXPECT_EQ(machine::theMachine.machineState.pc, 0);
    EXPECT_FALSE(machine::theMachine.machineState.iff1);
    EXPECT_EQ(machine::theMachine.machineState.sp, 0x8000);
    EXPECT_EQ(machine::theMachine.tStateCounter, 0u);
    EXPECT_EQ(machine::theMachine.traceRing.head, 0);
    EXPECT_EQ(machine::theMachine.traceRing.count, 0);
    EXPECT_EQ(screen::traceView.traceFirstShown, 0);
    EXPECT_EQ(screen::traceView.traceRow, 2);
    EXPECT_EQ(screen::stackView.stackTop, 0x7FFE);
    EXPECT_EQ(screen::session.viewAddress, 0);
    EXPECT_EQ(platform::RowText(25, 56, 70), "              0");
}

TEST_F(MainScreenTest, StackTopFollowsSpWithinItsLimits) {
    struct Case {
        uint16_t sp, top;
    };
    for (const Case& c : {Case{0x8000, 0x7FFE}, Case{1, 1}, Case{0, 0}, Case{2, 0},
                          Case{0xFFFF, 0xFFED}, Case{0xFFEF, 0xFFED}, Case{0xFFEE, 0xFFEC}}) {
        machine::theMachine.machineState.sp = c.sp;
        screen::SetStackTopFromSp();
        EXPECT_EQ(screen::stackView.stackTop, c.top) << c.sp;
    }
}

TEST_F(MainScreenTest, RefreshKeepsTheFocusNumber) {
    screen::session.activeWindowNumber = 2;
    screen::RefreshMainScreen(debugger::theDebugger);
    EXPECT_EQ(screen::session.activeWindowNumber, 2);
    EXPECT_EQ(platform::RowText(22, 39, 41), "[3]");
}

TEST_F(MainScreenTest, RestorePlainScreenClearsToWhiteOnBlack) {
    platform::WriteAbsolute(10, 10, "text", 0x1E);
    platform::ShowCursor(false);
    screen::RestorePlainScreen();
    EXPECT_EQ(platform::RowTextTrimmed(10), "");
    EXPECT_EQ(platform::AttributeAt(10, 10), 0x0F);
    EXPECT_TRUE(platform::screen.cursorShown);
}

}  // namespace
