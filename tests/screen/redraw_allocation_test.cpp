// The main windows are redrawn after every displayed step and edited a key at a
// time: neither may touch the heap. Every allocation of this test program is
// counted, so a redraw or a key press that allocates shows up as a difference.
#include <gtest/gtest.h>

#include <string>

#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/ports_window.h"
#include "screen/registers_window.h"
#include "screen/stack_window.h"
#include "support/allocation_counter.h"

namespace {

using support::AllocationsDuring;

class RedrawAllocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        screen::BuildScreenWindows();
        screen::DrawRegisterLabels();
        screen::DrawStackFrame();
    }
    // Allocations of one run of a window over the script, the script queued
    // beforehand.
    template <typename F>
    long CountedRun(std::string_view script, F run) {
        session.Keys(script);
        return AllocationsDuring(run);
    }
    platform::HeadlessSession session;
};

TEST_F(RedrawAllocationTest, RedrawsAllocateNothing) {
    // The counter itself sees allocations.
    EXPECT_EQ(AllocationsDuring([] { ::operator delete(::operator new(16)); }), 1);
    machine::theMachine.machineState.sp = 0x8000;
    EXPECT_EQ(AllocationsDuring([] { screen::DrawRegisterValues(); }), 0);
    EXPECT_EQ(AllocationsDuring([] { screen::DrawFlagFields(); }), 0);
    EXPECT_EQ(AllocationsDuring([] { screen::ShowStackAtSp(); }), 0);
    EXPECT_EQ(AllocationsDuring([] { screen::DrawStackLines(0xFFED); }), 0);
}

TEST_F(RedrawAllocationTest, KeyPressesAllocateNothing) {
    // The first run sets up the reused edit texts; after that a longer script
    // costs no more than a short one.
    const auto registers = [] { screen::RunRegistersWindow(debugger::theDebugger); };
    CountedRun("12 Esc", registers);
    const long shortRun = CountedRun("12 Esc", registers);
    EXPECT_EQ(CountedRun("12 34 Down FF Down 1 0 PgDn End Home 1234 Up 1 Right 0 Esc", registers),
              shortRun);

    const auto stack = [] { screen::RunStackWindow(); };
    CountedRun("Esc", stack);
    const long shortStack = CountedRun("Esc", stack);
    EXPECT_EQ(CountedRun("12 Up Up Down PgUp PgDn End Up 3 Enter Home Esc", stack), shortStack);

    const auto ports = [] { screen::RunPortsWindow(); };
    CountedRun("Esc", ports);
    const long shortPorts = CountedRun("Esc", ports);
    EXPECT_EQ(CountedRun("12 Right 3 Enter PgDn PgUp Up Home End Esc", ports), shortPorts);
}

}  // namespace
