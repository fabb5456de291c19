// What redrawing the main windows costs, drawn into the cell buffer on the
// headless platform: a Step command as the user sees it (one instruction, then
// every window it changes drawn whole), that redraw alone, the full refresh of
// all four windows, and its parts; then the full refresh with 1,024 labels
// shown. Heap allocations per redraw are counted too: with symbols off the
// redraw path should make none. Last, how many cells a redraw changes, which is
// all the terminal is sent: none for a full redraw of an unchanged machine.
#include <chrono>
#include <cstdio>

#include "machine/machine_state.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "sample_code.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "support/allocation_counter.h"
#include "z80text/symbol_table.h"

namespace {

void Refresh() {
    screen::RefreshListing(debugger::theDebugger);
    screen::DrawRegisterValues();
    screen::DrawStackLines(screen::stackView.stackTop);
}

// The cells that differ after redraw from before it.
template <typename F>
int ChangedCells(F redraw) {
    const auto before = platform::screen.cells;
    redraw();
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += before[i] != platform::screen.cells[i];
    return changed;
}

struct Figure {
    double nanoseconds;
    double allocations;
};

template <typename F>
Figure PerRedraw(int redraws, F redraw) {
    const long allocationsBefore = support::Allocations();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < redraws; ++r) {
        // The PC walks through the first lines, as single steps would move it.
        machine::theMachine.machineState.pc = static_cast<uint16_t>(r % 8);
        redraw();
    }
    const auto stop = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::nano>(stop - start).count() / redraws,
            static_cast<double>(support::Allocations() - allocationsBefore) / redraws};
}

template <typename F>
void Report(const char* name, F redraw, int redraws = 20000) {
    PerRedraw(redraws / 10, redraw);  // warm-up
    // The best of five rounds: the machine is shared, and the slow rounds measure it.
    Figure f = PerRedraw(redraws, redraw);
    for (int round = 1; round < 5; ++round) {
        const Figure again = PerRedraw(redraws, redraw);
        if (again.nanoseconds < f.nanoseconds) f = again;
    }
    std::printf("  %-46s %7.0f ns, %.2f allocations per redraw\n", name, f.nanoseconds,
                f.allocations);
}

}  // namespace

int main() {
    platform::HeadlessPlatform headless;
    platform::InstallPlatform(&headless);
    machine::InitialiseMachine();
    for (unsigned a = 0; a < 0x10000; ++a)
        machine::WriteByte(static_cast<uint16_t>(a),
                           bench::SampleCode[a % sizeof(bench::SampleCode)]);
    machine::theMachine.machineState.sp = 0x0800;
    screen::SetStackTopFromSp();
    screen::BuildScreenWindows();
    screen::DrawMainScreen();
    screen::RefreshMainScreen(debugger::theDebugger);

    std::printf("main-window redraw into the cell buffer, best of 5 rounds:\n");
    Report("Step command: one instruction and its redraw",
           [] { screen::RunCommand(debugger::theDebugger, screen::RunKind::Step); });
    Report("  the redraw after a step: ShowStep + FollowPc", [] {
        screen::ShowStep(debugger::theDebugger);
        screen::FollowPc(debugger::theDebugger);
    });
    Report("RefreshMainScreen: all four windows whole", [] { screen::RefreshMainScreen(debugger::theDebugger); });
    Report("  DrawRegistersWindow", [] { screen::DrawRegistersWindow(); });
    Report("  DrawTraceWindow", [] { screen::DrawTraceWindow(); });
    Report("  RefreshListing (placed and drawn)", [] { screen::RefreshListing(debugger::theDebugger); });
    Report("  DrawStackWindow", [] { screen::DrawStackWindow(); });
    Report("listing, registers and stack values only", Refresh);

    machine::theMachine.machineState.pc = 0;
    screen::RefreshMainScreen(debugger::theDebugger);
    std::printf("cells a redraw changes (what the terminal is sent):\n");
    std::printf("  %-46s %7d\n", "RefreshMainScreen again, nothing changed",
                ChangedCells([] { screen::RefreshMainScreen(debugger::theDebugger); }));
    std::printf("  %-46s %7d\n", "Step command (ld HL,1234)",
                ChangedCells([] { screen::RunCommand(debugger::theDebugger, screen::RunKind::Step); }));

    // A full table whose names mostly miss: every lookup scans it.
    for (int i = 0; i < z80text::MaxSymbols; ++i) {
        char name[10];
        std::snprintf(name, sizeof name, "L%04X", 0x9000 + i);
        debugger::theDebugger.Labels().Add(static_cast<uint16_t>(0x9000 + i), name);
    }
    screen::session.symbolsShown = true;
    screen::PlaceProgramWindow();
    screen::listingView.stale = true;
    Report("the same with 1024 labels shown", Refresh, 2000);
    platform::InstallPlatform(nullptr);
    return 0;
}
