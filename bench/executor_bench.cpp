// The executor on the ZEXDOC exerciser, set beside three other Z80 cores on
// the very same image in the same process: libz80ex (Debian's libz80ex-dev),
// superzazu/z80 (two MIT files in ../shared/peers/superzazu-z80) and
// anotherlin/z80emu (../shared/peers/anotherlin-z80emu, with the CP/M host of
// z80emu_host/), the last two built into this benchmark only. The headline is the free run, what Go gives a user,
// against each of them: several rounds, the runners in a different order in
// each, and the minimum, median and maximum of the per-round ratios.
//   bench_executor [--short] [--rounds N]
//       --short  a few quick load tests instead of the whole documented selection
//   bench_executor --host-instructions
//       host instructions per Z80 instruction of each runner on the short
//       selection, counted by valgrind when it is installed
//   bench_executor --only NAME [--short]   one run of one runner (for valgrind)
//   bench_executor --runners A,B,...      only these runners in the rounds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "free_run.h"
#include "machine/batch.h"
#include "machine/executor.h"
#include "machine/zexdoc_image.h"

#ifdef HAVE_Z80EX
extern "C" {
#include <z80ex/z80ex.h>
}
#endif
#ifdef HAVE_SUPERZAZU
extern "C" {
#include "z80.h"
}
#endif
#ifdef HAVE_Z80EMU
#include "z80emu_host.h"
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The CP/M harness of every peer: stop at 0000, answer the console call at 0005.
// They step prefixes or block repetitions separately, so their step counts differ
// from ours; only the time for the same program is compared.
#if defined(HAVE_Z80EX) || defined(HAVE_SUPERZAZU)
uint8_t peerMemory[65536];
#endif

#ifdef HAVE_Z80EX
Z80EX_BYTE Z80exRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void*) {
    return peerMemory[addr];
}
void Z80exWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void*) {
    peerMemory[addr] = value;
}
Z80EX_BYTE Z80exPortRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
    return 0xFF;
}
void Z80exPortWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE Z80exIntRead(Z80EX_CONTEXT*, void*) {
    return 0xFF;
}

zexdoc::RunResult RunOnZ80ex(const zexdoc::Image& image) {
    std::memcpy(peerMemory, image.bytes.data(), sizeof peerMemory);
    Z80EX_CONTEXT* cpu = z80ex_create(Z80exRead, nullptr, Z80exWrite, nullptr, Z80exPortRead,
                                      nullptr, Z80exPortWrite, nullptr, Z80exIntRead, nullptr);
    z80ex_set_reg(cpu, regPC, 0x0100);
    zexdoc::RunResult result;
    for (;;) {
        const Z80EX_WORD pc = z80ex_get_reg(cpu, regPC);
        if (pc == 0x0000) break;
        if (pc == 0x0005) {
            const Z80EX_WORD bc = z80ex_get_reg(cpu, regBC), de = z80ex_get_reg(cpu, regDE);
            zexdoc::ConsoleCall(
                static_cast<uint8_t>(bc), static_cast<uint8_t>(de), de,
                [](uint16_t a) { return peerMemory[a]; }, result.output);
        }
        // Only instructions that complete are counted, not the prefixes alone.
        do result.tStates += z80ex_step(cpu);
        while (z80ex_last_op_type(cpu) != 0);
        ++result.steps;
    }
    z80ex_destroy(cpu);
    return result;
}
#endif

#ifdef HAVE_SUPERZAZU
uint8_t SuperzazuRead(void*, uint16_t addr) {
    return peerMemory[addr];
}
void SuperzazuWrite(void*, uint16_t addr, uint8_t value) {
    peerMemory[addr] = value;
}
uint8_t SuperzazuPortIn(z80*, uint8_t) {
    return 0xFF;
}
void SuperzazuPortOut(z80*, uint8_t, uint8_t) {}

zexdoc::RunResult RunOnSuperzazu(const zexdoc::Image& image) {
    std::memcpy(peerMemory, image.bytes.data(), sizeof peerMemory);
    z80 cpu;
    z80_init(&cpu);
    cpu.read_byte = SuperzazuRead;
    cpu.write_byte = SuperzazuWrite;
    cpu.port_in = SuperzazuPortIn;
    cpu.port_out = SuperzazuPortOut;
    cpu.pc = 0x0100;
    zexdoc::RunResult result;
    for (;;) {
        if (cpu.pc == 0x0000) break;
        if (cpu.pc == 0x0005)
            zexdoc::ConsoleCall(
                cpu.c, cpu.e, static_cast<uint16_t>(cpu.d << 8 | cpu.e),
                [](uint16_t a) { return peerMemory[a]; }, result.output);
        z80_step(&cpu);
        ++result.steps;  // a block repetition counts as a step here
    }
    result.tStates = cpu.cyc;
    return result;
}
#endif

#ifdef HAVE_Z80EMU
// The host as the core's own example sets CP/M up: OUT at 0000 ends the run,
// IN A,(n); RET at 0005 is the console call. The stack top word at 0006 then
// reads C900 instead of F000, well above the exerciser and its data.
struct Z80emuRun {
    Z80emuHost host;
    std::string output;
};
Z80emuRun z80emuRun;

}  // namespace

extern "C" void Z80emuHostConsole(Z80emuHost* host) {
    const auto& bytes = host->state.registers.byte;
    zexdoc::ConsoleCall(
        bytes[Z80_C], bytes[Z80_E], host->state.registers.word[Z80_DE],
        [](uint16_t a) { return z80emuRun.host.memory[a]; }, z80emuRun.output);
}

namespace {

zexdoc::RunResult RunOnZ80emu(const zexdoc::Image& image) {
    Z80emuHost& host = z80emuRun.host;
    std::memcpy(host.memory, image.bytes.data(), sizeof host.memory);
    const uint8_t boot[] = {0xD3, 0x00}, console[] = {0xDB, 0x00, 0xC9};
    std::memcpy(&host.memory[0x0000], boot, sizeof boot);
    std::memcpy(&host.memory[0x0005], console, sizeof console);
    host.done = 0;
    z80emuRun.output.clear();
    Z80Reset(&host.state);
    host.state.pc = 0x0100;
    zexdoc::RunResult result;
    // The example's slice: a 4 MHz machine's fiftieth of a second per call.
    while (!host.done) result.tStates += Z80Emulate(&host.state, 80000, &host);
    result.output = z80emuRun.output;
    return result;  // no instruction count: the core keeps none
}
#endif

// A runner of ours with the silicon processor chosen for its run.
zexdoc::RunResult OnSilicon(zexdoc::RunResult (*run)(const zexdoc::Image&),
                            const zexdoc::Image& image) {
    machine::processorMode = machine::Mode::Silicon;
    zexdoc::RunResult result = run(image);
    machine::processorMode = machine::Mode::Documented;
    return result;
}

struct Runner {
    const char* name;
    std::function<zexdoc::RunResult(const zexdoc::Image&)> run;
    bool ours;  // steps and clock states must be the Step loop's
};

std::vector<Runner> Runners() {
    std::vector<Runner> runners = {
        {"step", zexdoc::RunOnMachine, true},
        {"batch", [](const zexdoc::Image& i) { return zexdoc::RunBatchesOnMachine(i); }, true},
        {"freerun", free_run::RunFreeOnMachine, true},
        {"over", free_run::RunOverOnMachine, true},
        // The same free run on the silicon processor: the documented selection
        // runs alike on both, so output and totals must be the same.
        {"freerun-si", [](const zexdoc::Image& i) { return OnSilicon(free_run::RunFreeOnMachine, i); },
         true},
        {"step-si", [](const zexdoc::Image& i) { return OnSilicon(zexdoc::RunOnMachine, i); }, true},
    };
#ifdef HAVE_Z80EX
    runners.push_back({"libz80ex", RunOnZ80ex, false});
#endif
#ifdef HAVE_SUPERZAZU
    runners.push_back({"superzazu", RunOnSuperzazu, false});
#endif
#ifdef HAVE_Z80EMU
    runners.push_back({"z80emu", RunOnZ80emu, false});
#endif
    return runners;
}

struct Spread {
    double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

// One runner once; for valgrind, which counts everything the process does.
int RunOnly(const std::string& name, const zexdoc::Image& image) {
    for (const Runner& r : Runners())
        if (name == r.name) {
            const zexdoc::RunResult result = r.run(image);
            std::printf("steps %llu, %d tests OK\n", static_cast<unsigned long long>(result.steps),
                        zexdoc::CountOk(result.output));
            return 0;
        }
    if (name == "none") return 0;  // the image set-up alone: the baseline
    std::fprintf(stderr, "bench_executor: no runner %s\n", name.c_str());
    return 1;
}

// Runs this program under callgrind for one runner and returns the instructions
// it counted (0 when that failed).
unsigned long long CountedInstructions(const char* self, const std::string& runner) {
    const std::string command =
        std::string("valgrind --tool=callgrind --callgrind-out-file=/dev/null ") + self +
        " --short --only " + runner + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    unsigned long long collected = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const char* at = std::strstr(line, "Collected : ");
        if (at) collected = std::strtoull(at + 12, nullptr, 10);
    }
    pclose(pipe);
    return collected;
}

int HostInstructions(const char* self, const zexdoc::Image& image) {
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        std::printf("valgrind is not installed: no host instruction counts\n");
        return 0;
    }
    const uint64_t steps = zexdoc::RunOnMachine(image).steps;
    const unsigned long long baseline = CountedInstructions(self, "none");
    std::printf("host instructions per Z80 instruction (short selection, %llu Z80 instructions):\n",
                static_cast<unsigned long long>(steps));
    for (const Runner& r : Runners()) {
        const unsigned long long counted = CountedInstructions(self, r.name);
        if (counted == 0) continue;
        std::printf("  %-10s %.1f\n", r.name, double(counted - baseline) / double(steps));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false, hostInstructions = false;
    int rounds = 5;
    std::string only, chosen;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--short")
            shortRun = true;
        else if (arg == "--host-instructions")
            hostInstructions = true;
        else if (arg == "--rounds" && k + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++k]));
        else if (arg == "--only" && k + 1 < argc)
            only = argv[++k];
        else if (arg == "--runners" && k + 1 < argc)
            chosen = "," + std::string(argv[++k]) + ",";
        else {
            std::fprintf(stderr,
                         "usage: bench_executor [--short] [--rounds N] [--runners A,B] [--host-instructions]\n");
            return 2;
        }
    }
    zexdoc::Image image;
    const std::string error = zexdoc::PrepareImage(
        zexdoc::DefaultDirectory(),
        shortRun || hostInstructions ? zexdoc::Selection::Short : zexdoc::Selection::Full, image);
    if (!error.empty()) {
        std::fprintf(stderr, "bench_executor: %s\n", error.c_str());
        return 1;
    }
    if (!only.empty()) return RunOnly(only, image);
    if (hostInstructions) return HostInstructions(argv[0], image);

    std::printf("ZEXDOC, %s selection: %d tests, %d rounds, batch loop by %s\n",
                shortRun ? "short" : "full", image.testCount, rounds,
                machine::ThreadedDispatch() ? "computed goto" : "switch");
#ifndef HAVE_Z80EX
    std::printf("libz80ex-dev not found: no comparison with it\n");
#endif
#ifndef HAVE_SUPERZAZU
    std::printf("../shared/peers/superzazu-z80 not found: no comparison with superzazu/z80\n");
#endif
#ifndef HAVE_Z80EMU
    std::printf("../shared/peers/anotherlin-z80emu not found: no comparison with z80emu\n");
#endif
    std::vector<Runner> runners = Runners();
    if (!chosen.empty())
        std::erase_if(runners, [&](const Runner& r) {
            return chosen.find("," + std::string(r.name) + ",") == std::string::npos;
        });
    const zexdoc::RunResult reference = zexdoc::RunOnMachine(image);
    std::vector<std::vector<double>> seconds(runners.size());
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with another runner, so no one always runs first.
        for (size_t k = 0; k < runners.size(); ++k) {
            const size_t which = (k + static_cast<size_t>(round)) % runners.size();
            const Runner& r = runners[which];
            const auto start = std::chrono::steady_clock::now();
            const zexdoc::RunResult result = r.run(image);
            seconds[which].push_back(Seconds(start));
            const bool overRun = std::strcmp(r.name, "over") == 0;
            // The silicon processor's Step moves one repetition of a block instruction,
            // so its step count is higher; its clock states are the same.
            const bool repetitionSteps = std::strcmp(r.name, "step-si") == 0;
            const bool sameOutput =
                overRun ? result.output.empty() : result.output == reference.output;
            const bool sameTotals =
                !r.ours || (result.tStates == reference.tStates &&
                            (overRun || repetitionSteps || result.steps == reference.steps ||
                             result.steps == 0));
            if (!sameOutput || !sameTotals ||
                (!overRun && zexdoc::CountOk(result.output) != image.testCount)) {
                std::fprintf(stderr, "bench_executor: %s went wrong:\n%s\n", r.name,
                             result.output.c_str());
                return 1;
            }
        }
    }
    std::printf("%-10s %9s %9s %9s   (M Z80 instructions/s of the Step loop's %llu)\n", "runner",
                "min", "median", "max", static_cast<unsigned long long>(reference.steps));
    for (size_t k = 0; k < runners.size(); ++k) {
        std::vector<double> mips;
        for (double s : seconds[k]) mips.push_back(reference.steps / s / 1e6);
        const Spread m = SpreadOf(mips);
        std::printf("%-10s %9.1f %9.1f %9.1f\n", runners[k].name, m.min, m.median, m.max);
    }
    // Paired ratios: in each round, the other runner's time over ours.
    auto pairs = [&](const char* ourName, const char* theirName) {
        size_t ours = runners.size(), theirs = runners.size();
        for (size_t k = 0; k < runners.size(); ++k) {
            if (std::strcmp(runners[k].name, ourName) == 0) ours = k;
            if (std::strcmp(runners[k].name, theirName) == 0) theirs = k;
        }
        if (ours == runners.size() || theirs == runners.size()) return;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back(seconds[theirs][static_cast<size_t>(round)] /
                             seconds[ours][static_cast<size_t>(round)]);
        const Spread r = SpreadOf(ratios);
        std::printf("%-9s is %.2fx as fast as %-10s (min %.2fx, max %.2fx)\n", ourName, r.median,
                    theirName, r.min, r.max);
    };
    std::printf("paired ratios (the other's time over ours in each round), medians of %d rounds:\n",
                rounds);
    pairs("freerun", "libz80ex");
    pairs("freerun", "superzazu");
    pairs("freerun", "z80emu");
    pairs("freerun-si", "z80emu");
    pairs("batch", "libz80ex");
    pairs("batch", "superzazu");
    pairs("batch", "z80emu");
    pairs("freerun", "step");
    pairs("freerun", "over");
    // The silicon processor's cost: its free run and Step loop against the
    // documented processor's (above 1.00x the silicon one is slower).
    pairs("freerun", "freerun-si");
    pairs("step", "step-si");
    return 0;
}
