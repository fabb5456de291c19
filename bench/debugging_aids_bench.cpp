// What step back, the memory watches and step out cost a free run: ZEXDOC run
// with Go's loop (debugger::RunFree) as it stands, with the step-back recording
// off, with one watch set, and by repeated step outs, side by side, several
// rounds in turns; and for scale the
// same program stepped one recorded instruction at a time, as Nstep records it.
//   bench_debugging_aids [--short] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/break_settings.h"
#include "debugger/memory_watches.h"
#include "debugger/run_loops.h"
#include "debugger/step_history.h"
#include "machine/machine_state.h"
#include "machine/zexdoc_image.h"

namespace {

using namespace machine;

struct Outcome {
    std::string output;
    double seconds = 0;
    uint64_t instructions = 0;
};

void Start(const zexdoc::Image& image) {
    InitialiseMachine();
    debugger::breakSettings = {};
    for (std::size_t a = 0; a < AddressSpace; ++a) memory.bytes[a] = image.bytes[a];
    machineState.pc = 0x0100;
    machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);
}

// Go from breakpoint to breakpoint: the console calls at 0005 are answered here.
template <typename Run>
Outcome RunImage(const zexdoc::Image& image, Run run) {
    Start(image);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        run();
        outcome.instructions += debugger::lastCommandCost.instructions;
        if (runStatus.undefinedOpcode || machineState.pc == 0x0000) break;
        if (machineState.pc == 0x0005)
            zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, outcome.output);
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

Outcome Free(const zexdoc::Image& image, bool recording, bool watch) {
    debugger::SetStepRecording(recording);
    debugger::ClearWatches();
    // The warm-boot jump at 0000: never written while the exerciser runs.
    if (watch) debugger::AddWatch(0x0000, 0x0000);
    Outcome o = RunImage(image, [] { debugger::RunFree({}); });
    debugger::ClearWatches();
    debugger::SetStepRecording(true);
    return o;
}

// Step out from wherever the last command stopped, over and over: each stops
// after a return that leaves its routine (or at the breakpoints), so the run
// looks at every return it meets.
Outcome SteppedOut(const zexdoc::Image& image) {
    debugger::ClearWatches();
    return RunImage(image, [] { debugger::StepOut({}); });
}

// Nstep's way, 65,535 recorded steps a command, stopping at the breakpoints.
Outcome Stepped(const zexdoc::Image& image) {
    return RunImage(image, [] { debugger::RunSteps(0xFFFF, {}, debugger::NeverStop); });
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) shortRun = true;
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    }
    zexdoc::Image image;
    const std::string error =
        zexdoc::PrepareImage(zexdoc::DefaultDirectory(),
                             shortRun ? zexdoc::Selection::Short : zexdoc::Selection::Full, image);
    if (!error.empty()) {
        std::fprintf(stderr, "bench_debugging_aids: %s\n", error.c_str());
        return 1;
    }
    std::printf("ZEXDOC, %s selection, %d rounds\n", shortRun ? "short" : "full", rounds);
    struct Runner {
        const char* name;
        bool recording;
        bool watch;
        bool stepOut;
        std::vector<double> mips;
    } runners[] = {
        {"Go, recording off", false, false, false, {}},
        {"Go, recording on", true, false, false, {}},
        {"Go, one watch", true, true, false, {}},
        {"step outs", true, false, true, {}},
    };
    constexpr int RunnerCount = 4;
    std::string expected;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < RunnerCount; ++k) {
            Runner& r = runners[(k + round) % RunnerCount];
            const Outcome o = r.stepOut ? SteppedOut(image) : Free(image, r.recording, r.watch);
            if (expected.empty()) expected = o.output;
            if (o.output != expected || zexdoc::CountOk(o.output) != image.testCount) {
                std::fprintf(stderr, "bench_debugging_aids: %s printed something else:\n%s\n",
                             r.name, o.output.c_str());
                return 1;
            }
            r.mips.push_back(o.instructions / o.seconds / 1e6);
        }
    }
    const double base = Median(runners[0].mips), go = Median(runners[1].mips);
    for (const Runner& r : runners)
        std::printf("%-20s %8.1f MIPS (median)  %6.1f%% of recording off, %6.1f%% of Go\n", r.name,
                    Median(r.mips), 100.0 * Median(r.mips) / base, 100.0 * Median(r.mips) / go);
    if (shortRun) {
        const Outcome stepped = Stepped(image);
        std::printf("%-20s %8.1f MIPS: every instruction recorded, as Nstep does\n",
                    "recorded steps", stepped.instructions / stepped.seconds / 1e6);
    } else {
        std::printf("(--short also times the program stepped with every instruction recorded)\n");
    }
    return 0;
}
