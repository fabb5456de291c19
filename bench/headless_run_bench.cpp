// The headless run (`z80model --run --cpm`) over 10^9 instructions of the
// ZEXDOC exerciser, beside the machine's own loops on the same image in the
// same process: the bare Step loop and the bare batch loop that the executor
// benchmark reports. What the run mode costs on top of the executor. Beside
// them the plain `--run` of the same image as a binary with a RET at 0005 (no
// CP/M machine, no output): what the CP/M machine costs on top of the run mode.
//   bench_headless_run [N [ROUNDS]]   N instructions (10^9), ROUNDS rounds (3)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "debugger/debugger.h"
#include "machine/batch.h"
#include "machine/executor.h"
#include "machine/machine_state.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The exerciser's CP/M set-up as the executor tests make it.
void LoadImage(const std::vector<char>& program) {
    using namespace machine;
    InitialiseMachine();
    for (std::size_t k = 0; k < program.size(); ++k)
        WriteByte(static_cast<uint16_t>(0x0100 + k), static_cast<uint8_t>(program[k]));
    WriteByte(0x0005, 0xC9);
    WriteWord(0x0006, 0xF000);
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = false;
}

// The console call is answered before the step at 0005 (its output is thrown
// away here); 0000 ends the run.
uint64_t BareStepLoop(const std::vector<char>& program, uint64_t limit) {
    using namespace machine;
    LoadImage(program);
    uint64_t steps = 0;
    volatile unsigned calls = 0;
    while (steps < limit) {
        const uint16_t pc = theMachine.machineState.pc;
        if (pc == 0x0000) break;
        if (pc == 0x0005) calls = calls + Regs().c;
        Step();
        if (theMachine.runStatus.undefinedOpcode) break;
        ++steps;
    }
    return steps;
}

uint64_t BareBatchLoop(const std::vector<char>& program, uint64_t limit) {
    using namespace machine;
    LoadImage(program);
    theMachine.traceRing.recording = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);
    const StopConditions none;
    uint64_t steps = 0;
    volatile unsigned calls = 0;
    while (steps < limit) {
        const uint16_t pc = theMachine.machineState.pc;
        if (pc == 0x0000) break;
        if (pc == 0x0005) calls = calls + Regs().c;
        const uint64_t room = std::min<uint64_t>(limit - steps, 1u << 30);
        const BatchResult batch = RunBatch(static_cast<uint32_t>(room), none);
        steps += batch.steps;
        if (batch.stop == BatchStop::SlowPath) {
            Step();
            ++steps;
        }
        if (theMachine.runStatus.undefinedOpcode) break;
    }
    return steps;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t limit = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000ULL;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string path = std::string(ZEXDOC_DIR) + "/zexdoc-documented.com";
    std::ifstream file(path, std::ios::binary);
    if (!file || limit == 0 || rounds < 1) {
        std::fprintf(stderr, "bench_headless_run: cannot open %s (or a bad argument)\n",
                     path.c_str());
        return 1;
    }
    const std::vector<char> program((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    const std::vector<std::string> arguments = {"--cpm", "--quiet", "--max-steps",
                                                std::to_string(limit), path};

    // The same code as a memory image from 0000: page zero with the RET of the
    // BDOS entry and the top of memory beside it, then the program at 0100.
    const std::filesystem::path image = std::filesystem::temp_directory_path() /
                                        ("bench_headless_run_" + std::to_string(getpid()) + ".bin");
    {
        std::vector<char> bytes(0x100, '\0');
        bytes[0x05] = static_cast<char>(0xC9);
        bytes[0x07] = static_cast<char>(0xF0);
        bytes.insert(bytes.end(), program.begin(), program.end());
        std::ofstream out(image, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<std::string> plainArguments = {
        "--quiet", "--max-steps", std::to_string(limit), "--pc", "0100",
        "--sp",    "F000",        image.string()};

    std::vector<double> step, batch, headless, plain;
    for (int round = 0; round < rounds; ++round) {
        // A different order in each round, so a machine that slows down or
        // speeds up during the rounds does not favour one runner.
        for (int k = 0; k < 4; ++k) {
            const int which = (k + round) % 4;
            const auto start = std::chrono::steady_clock::now();
            uint64_t steps = limit;
            if (which == 0) steps = BareStepLoop(program, limit);
            if (which == 1) steps = BareBatchLoop(program, limit);
            if (which == 2) {
                // The exerciser's report lines go to stdout as it runs.
                if (app::RunHeadless(debugger::theDebugger, arguments) != 3) {
                    std::fprintf(stderr, "bench_headless_run: the run did not end at the limit\n");
                    return 1;
                }
                std::printf("\n");
            }
            if (which == 3 && app::RunHeadless(debugger::theDebugger, plainArguments) != 3) {
                std::fprintf(stderr,
                             "bench_headless_run: the plain run did not end at the limit\n");
                return 1;
            }
            const double seconds = Seconds(start);
            if (steps != limit) {
                std::fprintf(stderr, "bench_headless_run: a bare loop ran %llu steps\n",
                             static_cast<unsigned long long>(steps));
                return 1;
            }
            (which == 0   ? step
             : which == 1 ? batch
             : which == 2 ? headless
                          : plain)
                .push_back(limit / seconds / 1e6);
        }
    }
    std::printf("%llu instructions, median of %d rounds (M instructions/s):\n",
                static_cast<unsigned long long>(limit), rounds);
    std::printf("  bare Step loop   %8.1f\n", Median(step));
    std::printf("  bare batch loop  %8.1f   (the executor benchmark's batch figure)\n",
                Median(batch));
    std::printf("  z80model --run   %8.1f   %.1f%% of the batch loop\n", Median(headless),
                100.0 * Median(headless) / Median(batch));
    std::printf("  the same, plain  %8.1f   (no CP/M machine) the CP/M run at %.1f%% of it\n",
                Median(plain), 100.0 * Median(headless) / Median(plain));
    std::filesystem::remove(image);
    return 0;
}
