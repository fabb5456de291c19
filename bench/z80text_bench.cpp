// How long the program window's text costs: 20 lines of DisassemblyField per
// redraw, with symbols off and with a full table of 1,024 labels where the
// addresses miss (the slowest case: every lookup scans the whole table). Also
// the line assembler on a typical indexed line.
#include <chrono>
#include <cstdio>

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "sample_code.h"
#include "z80text/disassembler.h"
#include "z80text/line_assembler.h"
#include "z80text/symbol_table.h"

namespace {

// Whether the measured texts name addresses by label, as the program window
// does while labels are shown.
bool labelsShown = false;
z80text::SymbolTable labels{};

const z80text::SymbolTable* Labels() {
    return labelsShown ? &labels : nullptr;
}

double NanosecondsPerRedraw(int redraws) {
    size_t sink = 0;
    const z80text::CodeSource code{
        .mode = machine::Mode::Documented,
        .readByte = [](const void*, uint16_t a) { return machine::ReadByte(a); },
        .context = nullptr,
        .labels = Labels()};
    z80text::FieldBuffer field;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < redraws; ++r) {
        uint16_t a = 0;
        for (int line = 0; line < 20; ++line) {
            sink += z80text::DisassemblyField(a, code, field).size();
            a = static_cast<uint16_t>(a + machine::InstructionLength(a));
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    if (sink == 0) std::puts("");
    return std::chrono::duration<double, std::nano>(stop - start).count() / redraws;
}

// "ld (ix+5),67" tries several recognisers that fall back to a label lookup.
double NanosecondsPerLine() {
    constexpr int Lines = 200000;
    size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Lines; ++i)
        sink += z80text::AssembleLine(0x1000, "ld (ix+5),67", machine::Mode::Documented, Labels())
                    ->count;
    const auto stop = std::chrono::steady_clock::now();
    if (sink == 0) std::puts("");
    return std::chrono::duration<double, std::nano>(stop - start).count() / Lines;
}

}  // namespace

int main() {
    for (size_t i = 0; i < 0x1000; ++i) {
        machine::WriteByte(static_cast<uint16_t>(i),
                           bench::SampleCode[i % sizeof(bench::SampleCode)]);
    }
    constexpr int Redraws = 20000;

    labelsShown = false;
    std::printf("20 lines, symbols off:            %8.0f ns per redraw\n",
                NanosecondsPerRedraw(Redraws));

    for (int i = 0; i < z80text::MaxSymbols; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "L%d", i);
        labels.Add(static_cast<uint16_t>(0xF000 + i), name);
    }
    labelsShown = true;
    std::printf("20 lines, 1024 labels, all missed: %8.0f ns per redraw\n",
                NanosecondsPerRedraw(Redraws));

    std::printf("AssembleLine, 1024 labels:         %8.0f ns per line\n", NanosecondsPerLine());
    labelsShown = false;
    std::printf("AssembleLine, symbols off:         %8.0f ns per line\n", NanosecondsPerLine());
}
