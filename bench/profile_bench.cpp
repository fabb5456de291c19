// What the profile costs a free run: ZEXDOC run with Go's loop
// (Debugger::RunFree) unprofiled and profiled, in turns, several rounds in one
// process, paired round by round; the profiled run's totals are checked
// against the run's own.
//   bench_profile [--short] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/debugger.h"
#include "debugger/profile.h"
#include "machine/machine_state.h"
#include "machine/zexdoc_image.h"

namespace {

using namespace machine;

struct Outcome {
    std::string output;
    double seconds = 0;
    uint64_t instructions = 0;
    uint64_t tStates = 0;
};

// Go from breakpoint to breakpoint: the console calls at 0005 are answered here.
Outcome Run(const zexdoc::Image& image, bool profiled) {
    debugger::Debugger& d = debugger::theDebugger;
    InitialiseMachine();
    d.Reset();
    d.SetStepRecording(false);
    for (std::size_t a = 0; a < AddressSpace; ++a) theMachine.memory.bytes[a] = image.bytes[a];
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);
    d.SetProfiling(profiled);
    if (profiled) d.CurrentProfile().Clear();
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        outcome.instructions += d.RunFree().instructions;
        if (theMachine.runStatus.undefinedOpcode || theMachine.machineState.pc == 0x0000) break;
        if (theMachine.machineState.pc == 0x0005)
            zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, outcome.output);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.tStates = theMachine.tStateCounter;
    if (profiled) {
        const AddressCost total = d.CurrentProfile().Total();
        if (total.tStates != outcome.tStates || total.instructions != outcome.instructions) {
            std::fprintf(stderr, "bench_profile: the profile counted %llu states, %llu instructions; "
                                 "the run %llu, %llu\n",
                         static_cast<unsigned long long>(total.tStates),
                         static_cast<unsigned long long>(total.instructions),
                         static_cast<unsigned long long>(outcome.tStates),
                         static_cast<unsigned long long>(outcome.instructions));
            outcome.output.clear();
        }
    }
    d.SetProfiling(false);
    d.SetStepRecording(true);
    return outcome;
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
    const std::string error = zexdoc::PrepareImage(
        zexdoc::DefaultDirectory(), shortRun ? zexdoc::Selection::Short : zexdoc::Selection::Full,
        image);
    if (!error.empty()) {
        std::fprintf(stderr, "bench_profile: %s\n", error.c_str());
        return 1;
    }
    std::printf("ZEXDOC, %s selection, %d rounds\n", shortRun ? "short" : "full", rounds);
    std::vector<double> plain, profiled, ratios;
    std::string expected;
    for (int round = 0; round < rounds; ++round) {
        Outcome o[2];
        // In turns, so a slow moment of the machine falls on both alike.
        for (int k = 0; k < 2; ++k) {
            const bool p = (k + round) % 2 == 1;
            o[p] = Run(image, p);
            if (expected.empty()) expected = o[p].output;
            if (o[p].output != expected || zexdoc::CountOk(o[p].output) != image.testCount) {
                std::fprintf(stderr, "bench_profile: the %s run printed something else:\n%s\n",
                             p ? "profiled" : "plain", o[p].output.c_str());
                return 1;
            }
        }
        const double a = o[0].instructions / o[0].seconds / 1e6;
        const double b = o[1].instructions / o[1].seconds / 1e6;
        plain.push_back(a);
        profiled.push_back(b);
        ratios.push_back(b / a);
    }
    std::printf("%-12s %8.1f MIPS (median)\n", "unprofiled", Median(plain));
    std::printf("%-12s %8.1f MIPS (median)  %5.2f of the unprofiled speed (median of the pairs)\n",
                "profiled", Median(profiled), Median(ratios));
    return 0;
}
