// The headless run (`z80model --run --cpm`) over 10^9 instructions of the
// ZEXDOC exerciser, beside the bare Step loop on the same image in the same
// process: what the run mode costs on top of the executor.
//   bench_headless_run            10^9 instructions
//   bench_headless_run N          N instructions
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "machine/executor.h"
#include "machine/machine_state.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The executor tests' CP/M set-up and loop, cut off after `limit` steps: the
// console call answered before the step at 0005, the end at 0000. The output
// is thrown away; the headless run prints it.
uint64_t BareStepLoop(const std::vector<char>& program, uint64_t limit) {
    using namespace machine;
    InitialiseMachine();
    for (std::size_t k = 0; k < program.size(); ++k)
        WriteByte(static_cast<uint16_t>(0x0100 + k), static_cast<uint8_t>(program[k]));
    WriteByte(0x0005, 0xC9);
    WriteWord(0x0006, 0xF000);
    machineState.pc = 0x0100;
    machineState.intLine = false;
    uint64_t steps = 0;
    volatile uint64_t printed = 0;
    while (steps < limit) {
        const uint16_t pc = machineState.pc;
        if (pc == 0x0000) break;
        if (pc == 0x0005) printed = printed + Regs().c;
        Step();
        if (runStatus.undefinedOpcode) break;
        ++steps;
    }
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t limit = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000ULL;
    const std::string path = std::string(ZEXDOC_DIR) + "/zexdoc-documented.com";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "bench_headless_run: cannot open %s\n", path.c_str());
        return 1;
    }
    const std::vector<char> program((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());

    auto start = std::chrono::steady_clock::now();
    const uint64_t bareSteps = BareStepLoop(program, limit);
    const double bare = Seconds(start);

    // The exerciser's report lines go to stdout between the two figures.
    start = std::chrono::steady_clock::now();
    const int code =
        app::RunHeadless({"--cpm", "--quiet", "--max-steps", std::to_string(limit), path});
    const double headless = Seconds(start);
    std::printf("\n");
    if (code != 3) {
        std::fprintf(stderr, "bench_headless_run: the run ended with exit code %d, not the limit\n",
                     code);
        return 1;
    }
    std::printf("bare Step loop  %llu instructions, %.3f s, %.1f MIPS\n",
                static_cast<unsigned long long>(bareSteps), bare, bareSteps / bare / 1e6);
    std::printf("z80model --run  %llu instructions, %.3f s, %.1f MIPS, %.1f%% of the bare loop\n",
                static_cast<unsigned long long>(limit), headless, limit / headless / 1e6,
                100.0 * bare / headless);
    return 0;
}
