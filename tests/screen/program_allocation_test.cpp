// The listing is redrawn after every displayed step and the cursor line is
// edited a key at a time: neither may touch the heap. Every allocation of this
// test program is counted.
#include <gtest/gtest.h>

#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "program_window_fixture.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/trace_window.h"
#include "support/allocation_counter.h"
#include "z80text/symbol_table.h"

namespace program_test {
namespace {

using support::AllocationsDuring;

TEST_F(ProgramWindowTest, ListingAndTraceRedrawsAllocateNothing) {
    EXPECT_EQ(AllocationsDuring([] { ::operator delete(::operator new(16)); }), 1);
    // The longest texts: 4-byte indexed forms, and a jump target.
    for (uint16_t a = 0; a < 0x100; a += 4) Load(a, {0xDD, 0x36, 0x05, 0x67});
    Load(0x0100, {0xC3, 0x34, 0x12});
    machine::theMachine.traceRing.head = 30;
    machine::theMachine.traceRing.count = 30;
    EXPECT_EQ(AllocationsDuring([] { screen::RefreshListing(debugger::theDebugger); }), 0);
    machine::theMachine.machineState.pc = 0x0008;
    EXPECT_EQ(AllocationsDuring([] { screen::FollowPc(debugger::theDebugger); }), 0);
    EXPECT_EQ(AllocationsDuring([] { screen::DrawTraceWindow(); }), 0);

    // With symbols the texts outgrow a string's own small buffer.
    debugger::theDebugger.Labels().Add(0x1234, "NINECHARS");
    screen::session.symbolsShown = true;
    screen::PlaceProgramWindow();
    screen::listingView.stale = true;
    EXPECT_EQ(AllocationsDuring([] { screen::RefreshListing(debugger::theDebugger); }), 0);
}

TEST_F(ProgramWindowTest, KeyPressesInTheListingAllocateNothing) {
    // The first run sets up the reused edit texts; after that a longer script
    // costs no more than a short one.
    const auto run = [this](std::string_view script) {
        session.Keys(script);
        return AllocationsDuring([] { screen::RunProgramWindow(debugger::theDebugger); });
    };
    run("Esc");
    const long shortRun = run("Esc");
    EXPECT_EQ(run("Down Down PgDn PgUp Up 1 2 Right 3 Left Ctrl-Right NOP Ctrl-Left Ins Ins Down "
                  "Ctrl-Right \"LD A,5\" Up Esc"),
              shortRun);
}

}  // namespace
}  // namespace program_test
