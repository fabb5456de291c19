// The listing is redrawn after every displayed step and the cursor line is
// edited a key at a time: neither may touch the heap. Every allocation of this
// test program is counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "machine/machine_state.h"
#include "program_window_fixture.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/trace_window.h"
#include "z80text/symbol_table.h"

namespace {
long allocations = 0;
}

// The replacements below pair malloc with free themselves; with the sanitizers'
// inlining GCC sees a new-expression end in free and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace program_test {
namespace {

template <typename F>
long Counted(F fn) {
    const long before = allocations;
    fn();
    return allocations - before;
}

TEST_F(ProgramWindowTest, ListingAndTraceRedrawsAllocateNothing) {
    EXPECT_EQ(Counted([] { ::operator delete(::operator new(16)); }), 1);
    // The longest texts: 4-byte indexed forms, and a jump target.
    for (uint16_t a = 0; a < 0x100; a += 4) Load(a, {0xDD, 0x36, 0x05, 0x67});
    Load(0x0100, {0xC3, 0x34, 0x12});
    machine::traceRing.head = 30;
    machine::traceRing.count = 30;
    EXPECT_EQ(Counted([] { screen::RefreshListing(); }), 0);
    machine::machineState.pc = 0x0008;
    EXPECT_EQ(Counted([] { screen::FollowPc(); }), 0);
    EXPECT_EQ(Counted([] { screen::DrawTraceWindow(); }), 0);

    // With symbols the texts outgrow a string's own small buffer.
    z80text::AddSymbol(0x1234, "NINECHARS");
    z80text::symbolsShown = true;
    screen::PlaceProgramWindow();
    screen::displayStale = true;
    EXPECT_EQ(Counted([] { screen::RefreshListing(); }), 0);
}

TEST_F(ProgramWindowTest, KeyPressesInTheListingAllocateNothing) {
    // The first run sets up the reused edit texts; after that a longer script
    // costs no more than a short one.
    const auto run = [this](std::string_view script) {
        session.Keys(script);
        return Counted([] { screen::RunProgramWindow(); });
    };
    run("Esc");
    const long shortRun = run("Esc");
    EXPECT_EQ(run("Down Down PgDn PgUp Up 1 2 Right 3 Left Ctrl-Right NOP Ctrl-Left Ins Ins Down "
                  "Ctrl-Right \"LD A,5\" Up Esc"),
              shortRun);
}

}  // namespace
}  // namespace program_test
