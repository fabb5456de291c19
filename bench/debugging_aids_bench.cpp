// What step back, the memory watches and step out cost a free run: ZEXDOC run
// with Go's loop (Debugger::RunFree) as it stands, with the step-back recording
// off, with one watch set, and by repeated step outs, side by side, several
// rounds in turns; and for scale the
// same program stepped one recorded instruction at a time, as Nstep records it.
//   bench_debugging_aids [--short] [--rounds N]
//   bench_debugging_aids --only K [--short]   runner K (0-3) once, for callgrind
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/break_settings.h"
#include "debugger/debugger.h"
#include "debugger/memory_watches.h"
#include "debugger/step_history.h"
#include "machine/machine_state.h"
#include "machine/zexdoc_image.h"

namespace {

using namespace machine;

struct Outcome {
    std::string output;
    double seconds = 0;
    uint64_t instructions = 0;
    TStateCounter tStates = 0;
};

// answered: the console calls stop the run at a breakpoint on 0005 and are
// answered between commands. Otherwise the RET there just returns, nothing is
// printed, and the exerciser runs as one routine entered with SP at FFFE, so
// that no return inside it leaves it.
void Start(const zexdoc::Image& image, bool answered) {
    InitialiseMachine();
    debugger::theDebugger.conditions = {};
    for (std::size_t a = 0; a < AddressSpace; ++a) theMachine.memory.bytes[a] = image.bytes[a];
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    if (answered)
        SetBreakpoint(0x0005, true);
    else
        theMachine.machineState.sp = 0xFFFE;
}

// Commands from breakpoint to breakpoint until the warm boot at 0000.
template <typename Run>
Outcome RunImage(const zexdoc::Image& image, bool answered, Run run) {
    Start(image, answered);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        run();
        outcome.instructions += debugger::theDebugger.LastCommandCost().instructions;
        if (theMachine.runStatus.undefinedOpcode || theMachine.machineState.pc == 0x0000) break;
        if (theMachine.machineState.pc == 0x0005)
            zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, outcome.output);
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.tStates = theMachine.tStateCounter;
    return outcome;
}

enum class Command { Go, StepOut };

Outcome Timed(const zexdoc::Image& image, Command command, bool answered, bool recording,
              bool watch) {
    debugger::theDebugger.SetStepRecording(recording);
    debugger::theDebugger.watches.Clear();
    // The warm-boot jump at 0000: never written while the exerciser runs.
    if (watch) debugger::theDebugger.watches.Add(0x0000, 0x0000);
    Outcome o = command == Command::Go
                    ? RunImage(image, answered, [] { debugger::theDebugger.RunFree(); })
                    : RunImage(image, answered, [] { debugger::theDebugger.StepOut(); });
    debugger::theDebugger.watches.Clear();
    debugger::theDebugger.SetStepRecording(true);
    return o;
}

// Nstep's way, 65,535 recorded steps a command, stopping at the breakpoints.
Outcome Stepped(const zexdoc::Image& image) {
    return RunImage(image, true, [] { debugger::theDebugger.RunSteps(0xFFFF); });
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false;
    int rounds = 3, only = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) shortRun = true;
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = std::atoi(argv[++i]);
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
        Command command;
        bool answered;
        bool recording;
        bool watch;
        std::vector<double> mips;
        Outcome Run(const zexdoc::Image& image) const {
            return Timed(image, command, answered, recording, watch);
        }
    } runners[] = {
        {"Go, recording off", Command::Go, true, false, false, {}},
        {"Go, recording on", Command::Go, true, true, false, {}},
        {"Go, one watch", Command::Go, true, true, true, {}},
        // One command each over the whole exerciser: what the loop costs, not
        // what a command costs.
        {"one Go", Command::Go, false, true, false, {}},
        {"one Go, one watch", Command::Go, false, true, true, {}},
        {"one step out", Command::StepOut, false, true, false, {}},
        {"one step out, watch", Command::StepOut, false, true, true, {}},
    };
    constexpr int RunnerCount = 7, FirstWhole = 3;
    if (only >= 0 && only < RunnerCount) {
        const Outcome o = runners[only].Run(image);
        std::printf("%s: %llu instructions\n", runners[only].name,
                    static_cast<unsigned long long>(o.instructions));
        return 0;
    }
    std::string expected;
    TStateCounter wholeStates = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < RunnerCount; ++k) {
            const int which = (k + round) % RunnerCount;
            Runner& r = runners[which];
            const Outcome o = r.Run(image);
            bool same = true;
            if (r.answered) {
                if (expected.empty()) expected = o.output;
                same = o.output == expected && zexdoc::CountOk(o.output) == image.testCount;
            } else {
                if (wholeStates == 0) wholeStates = o.tStates;
                same = o.tStates == wholeStates && !theMachine.runStatus.undefinedOpcode;
            }
            if (!same) {
                std::fprintf(stderr, "bench_debugging_aids: %s went another way:\n%s\n", r.name,
                             o.output.c_str());
                return 1;
            }
            r.mips.push_back(o.instructions / o.seconds / 1e6);
        }
    }
    const double base = Median(runners[0].mips);
    for (int k = 0; k < RunnerCount; ++k) {
        const Runner& r = runners[k];
        if (k == FirstWhole)
            std::printf("one command over the whole exerciser (console calls just return):\n");
        const double mine = Median(r.mips);
        if (k < FirstWhole)
            std::printf("%-20s %8.1f MIPS (median)  %6.1f%% of recording off\n", r.name, mine,
                        100.0 * mine / base);
        else {
            // Paired: this runner's speed over one Go's in the same round.
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round)
                ratios.push_back(r.mips[static_cast<size_t>(round)] /
                                 runners[FirstWhole].mips[static_cast<size_t>(round)]);
            std::printf("%-20s %8.1f MIPS (median)  %6.1f%% of one Go (paired median)\n", r.name,
                        mine, 100.0 * Median(ratios));
        }
    }
    if (shortRun) {
        const Outcome stepped = Stepped(image);
        std::printf("%-20s %8.1f MIPS: every instruction recorded, as Nstep does\n",
                    "recorded steps", stepped.instructions / stepped.seconds / 1e6);
    } else {
        std::printf("(--short also times the program stepped with every instruction recorded)\n");
    }
    return 0;
}
