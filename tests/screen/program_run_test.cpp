// The run keys of the program window, with the real run control behind them.
#include <gtest/gtest.h>

#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "program_window_fixture.h"
#include "screen/program_window.h"
#include "screen/run_control.h"
#include "screen/session.h"

namespace program_test {
namespace {

class ProgramRunTest : public ProgramWindowTest {
  protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        files::settings.stepDelay = false;
        machine::theMachine.machineState.pc = 0x0000;
        machine::theMachine.machineState.sp = 0x8000;
        session.platform.idlePollLimit = 100000;
    }
};

TEST_F(ProgramRunTest, RunToCursorStopsOnTheLineAndKeepsOnlyAnOldBreakpoint) {
    for (bool hadOne : {false, true}) {
        machine::theMachine.machineState.pc = 0x0000;
        machine::SetBreakpoint(0x0004, hadOne);
        screen::session.viewAddress = 0;
        screen::listingView.stale = true;
        Run("0000 Enter Down Down Down Down F4 Esc");
        EXPECT_EQ(machine::theMachine.machineState.pc, 0x0004) << hadOne;
        EXPECT_EQ(machine::IsBreakpoint(0x0004), hadOne);
        // The listing still has the cursor on the line it ran to.
        EXPECT_EQ(screen::session.viewAddress, 0x0004) << hadOne;
        EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(5)), 0x20) << hadOne;
        // No breakpoint notice for the stop at the cursor line.
        for (const platform::ToneEvent& t : session.platform.tones) EXPECT_NE(t.hertz, 350u);
    }
}

TEST_F(ProgramRunTest, StepKeysRunAndTheListingFollowsPc) {
    Load(0x0000, {0xCD, 0x00, 0x10});  // call 1000
    Load(0x1000, {0x00, 0xC9});        // nop; ret
    Run("F7 Esc");
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x1000);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x1000);
    EXPECT_EQ(platform::AttributeAt(ListingColumn, ListingRow(1)), 0x20);

    machine::theMachine.machineState.pc = 0x0000;
    machine::theMachine.machineState.sp = 0x8000;
    const screen::WindowResult ended = Run("F8 Esc");
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0003);
    EXPECT_EQ(machine::theMachine.machineState.sp, 0x8000);
    EXPECT_EQ(ended.key, platform::keys::Esc);
}

TEST_F(ProgramRunTest, TheRunKeyRunsAndTheWindowStaysOpen) {
    Load(0x0000, {0x00, 0x00, 0x76});  // nop; nop; halt
    // Ctrl-F9, Enter at the start-address prompt, Enter on the HALT message.
    const screen::WindowResult ended = Run("Ctrl-F9 Enter Enter Esc");
    EXPECT_TRUE(machine::theMachine.machineState.halted);
    EXPECT_TRUE(session.platform.keys.empty());  // the window itself read the Esc
    EXPECT_EQ(ended.key, platform::keys::Esc);
    EXPECT_EQ(platform::RowText(23, 2, 8), "  F2   ");  // its key bar came back after the run
}

}  // namespace
}  // namespace program_test
