// What one redraw of the main windows after a displayed step costs: the
// program listing (19 disassembled lines), the register values and the stack
// lines, drawn headless into the cell buffer. Reported per redraw, with symbols
// off and with 1,024 labels shown, together with the heap allocations a redraw
// makes (there should be none with symbols off).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "z80text/symbol_table.h"

namespace {
long allocations = 0;
}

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

namespace {

// A mix of short and long forms, repeated through memory.
const uint8_t Code[] = {
    0x21, 0x34, 0x12,        // ld   HL,1234
    0xCD, 0x00, 0x80,        // call 8000
    0xDD, 0x36, 0x05, 0x67,  // ld   (IX+05),67
    0x18, 0xFE,              // jr   ...
    0x3A, 0x00, 0x90,        // ld   A,(9000)
    0xFD, 0xCB, 0x05, 0x46,  // bit  0,(IY+05)
    0x78,                    // ld   A,B
    0xC3, 0x00, 0x00,        // jp   0000
};

void Redraw() {
    screen::RefreshListing();
    screen::DrawRegisterValues();
    screen::DrawStackLines(screen::stackTop);
}

void Measure(const char* label, int redraws) {
    for (int i = 0; i < 100; ++i) Redraw();  // warm up
    const long before = allocations;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < redraws; ++i) {
        // Every step moves PC: the listing repaints the line colours or restarts.
        machine::machineState.pc = static_cast<uint16_t>((i * 3) & 0x3F);
        Redraw();
    }
    const auto stop = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(stop - start).count() / redraws;
    std::printf("%-28s %8.2f us per redraw, %.2f allocations per redraw\n", label, us,
                static_cast<double>(allocations - before) / redraws);
}

}  // namespace

int main() {
    platform::HeadlessSession session;
    machine::InitialiseMachine();
    for (unsigned a = 0; a < 0x10000; ++a)
        machine::WriteByte(static_cast<uint16_t>(a), Code[a % sizeof Code]);
    machine::machineState.sp = 0x8000;
    screen::BuildScreenWindows();
    screen::DrawMainScreen();
    screen::SetStackTopFromSp();
    screen::viewAddress = 0;
    screen::displayStale = true;
    constexpr int Redraws = 20000;
    Measure("symbols off", Redraws);

    // A full table whose names mostly miss: every lookup scans it.
    for (int i = 0; i < z80text::MaxSymbols; ++i) {
        char name[10];
        std::snprintf(name, sizeof name, "L%04X", 0x9000 + i);
        z80text::AddSymbol(static_cast<uint16_t>(0x9000 + i), name);
    }
    z80text::symbolsShown = true;
    screen::PlaceProgramWindow();
    screen::displayStale = true;
    Measure("symbols on, 1024 labels", Redraws / 10);
    return 0;
}
