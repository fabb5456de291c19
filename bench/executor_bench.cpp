// Times the executor on the ZEXDOC exerciser and, in the same process, libz80ex
// on the very same image, and prints how the two compare.
//   bench_executor            the full selection (about a minute on ours)
//   bench_executor --short    a few quick load tests
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "free_run.h"
#include "machine/zexdoc_image.h"

#ifdef HAVE_Z80EX
extern "C" {
#include <z80ex/z80ex.h>
}
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* who, uint64_t instructions, uint64_t tStates, double seconds, int ok,
            int tests) {
    std::printf(
        "%-8s %llu instructions, %llu clock states, %.3f s, %.1f MIPS, %.1f MHz, %d/%d OK\n", who,
        static_cast<unsigned long long>(instructions), static_cast<unsigned long long>(tStates),
        seconds, instructions / seconds / 1e6, tStates / seconds / 1e6, ok, tests);
}

#ifdef HAVE_Z80EX
struct Z80exMachine {
    uint8_t memory[65536];
};

Z80EX_BYTE MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* data) {
    return static_cast<Z80exMachine*>(data)->memory[addr];
}
void MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data) {
    static_cast<Z80exMachine*>(data)->memory[addr] = value;
}
Z80EX_BYTE PortRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

// Same harness as ours: stop at 0000, answer the console call at 0005. It steps
// prefixes and every block repetition separately, so only instructions that
// complete are counted.
zexdoc::RunResult RunOnZ80ex(const zexdoc::Image& image) {
    static Z80exMachine m;
    std::memcpy(m.memory, image.bytes.data(), sizeof m.memory);
    Z80EX_CONTEXT* cpu =
        z80ex_create(MemRead, &m, MemWrite, &m, PortRead, &m, PortWrite, &m, IntRead, &m);
    z80ex_set_reg(cpu, regPC, 0x0100);
    zexdoc::RunResult result;
    for (;;) {
        const Z80EX_WORD pc = z80ex_get_reg(cpu, regPC);
        if (pc == 0x0000) break;
        if (pc == 0x0005) {
            const Z80EX_WORD bc = z80ex_get_reg(cpu, regBC), de = z80ex_get_reg(cpu, regDE);
            zexdoc::ConsoleCall(
                static_cast<uint8_t>(bc), static_cast<uint8_t>(de), de,
                [](uint16_t a) { return m.memory[a]; }, result.output);
        }
        do result.tStates += z80ex_step(cpu);
        while (z80ex_last_op_type(cpu) != 0);
        ++result.steps;
    }
    z80ex_destroy(cpu);
    return result;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    zexdoc::Image image;
    const std::string error =
        zexdoc::PrepareImage(zexdoc::DefaultDirectory(),
                             shortRun ? zexdoc::Selection::Short : zexdoc::Selection::Full, image);
    if (!error.empty()) {
        std::fprintf(stderr, "bench_executor: %s\n", error.c_str());
        return 1;
    }
    std::printf("ZEXDOC, %s selection: %d tests\n", shortRun ? "short" : "full", image.testCount);

    auto start = std::chrono::steady_clock::now();
    const zexdoc::RunResult ours = zexdoc::RunOnMachine(image);
    const double ourSeconds = Seconds(start);
    Report("z80model", ours.steps, ours.tStates, ourSeconds, zexdoc::CountOk(ours.output),
           image.testCount);

    // The same program through Go's loop: stop test, trace, keyboard test included.
    start = std::chrono::steady_clock::now();
    const zexdoc::RunResult freeRun = free_run::RunFreeOnMachine(image);
    const double freeSeconds = Seconds(start);
    if (freeRun.output != ours.output) {
        std::fprintf(stderr, "bench_executor: the free run printed something else:\n%s\n",
                     freeRun.output.c_str());
        return 1;
    }
    Report("RunFree", ours.steps, ours.tStates, freeSeconds, zexdoc::CountOk(freeRun.output),
           image.testCount);
    std::printf("free run: %.1f MIPS, %.1f%% of the bare Step loop's %.1f MIPS\n",
                ours.steps / freeSeconds / 1e6, 100.0 * ourSeconds / freeSeconds,
                ours.steps / ourSeconds / 1e6);

    // And as one subroutine under Over: its inner loop, nothing recorded or drawn.
    start = std::chrono::steady_clock::now();
    const zexdoc::RunResult over = free_run::RunOverOnMachine(image);
    const double overSeconds = Seconds(start);
    if (!over.output.empty() || over.tStates != ours.tStates) {
        std::fprintf(stderr, "bench_executor: the Over run went elsewhere (%s)\n",
                     over.output.c_str());
        return 1;
    }
    std::printf("Over:     %.1f MIPS, %.1f%% of the bare Step loop\n",
                ours.steps / overSeconds / 1e6, 100.0 * ourSeconds / overSeconds);

#ifdef HAVE_Z80EX
    start = std::chrono::steady_clock::now();
    const zexdoc::RunResult theirs = RunOnZ80ex(image);
    const double theirSeconds = Seconds(start);
    Report("libz80ex", theirs.steps, theirs.tStates, theirSeconds, zexdoc::CountOk(theirs.output),
           image.testCount);
    std::printf("z80model is %.2fx as fast as libz80ex on the same run\n",
                theirSeconds / ourSeconds);
#else
    std::printf("libz80ex not built in: no comparison\n");
#endif
    return 0;
}
