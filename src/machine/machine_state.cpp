#include "machine/machine_state.h"

#include <utility>

namespace machine {

namespace {

constexpr std::array<bool, 256> MakeParityTable() {
    std::array<bool, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
        table[v] = (ones % 2) == 0;
    }
    return table;
}
constexpr std::array<bool, 256> ParityTable = MakeParityTable();

RegisterSet& SelectedSet() { return machineState.registerSets[machineState.flagSetSelector & 1]; }

// Walks the range cell by cell with a 32-bit index: 0000-FFFF is 65,536 cells
// and would not fit a 16-bit count.
template <typename Pages>
void FillPages(Pages& pages, uint8_t v, uint16_t from, uint16_t to) {
    for (uint32_t a = from; a <= to; ++a) pages[a >> 13][a & 0x1FFF] = v;
}

}  // namespace

void FillMemory(uint8_t v, uint16_t from, uint16_t to) { FillPages(memory.pages, v, from, to); }
void FillPorts(uint8_t v, uint16_t from, uint16_t to) { FillPages(portSpace.pages, v, from, to); }

void SetBreakpoint(uint16_t a, bool on) {
    uint8_t& cell = breakpointMap.bits[a >> 3];
    cell = on ? SetBit(cell, a & 7) : ClearBit(cell, a & 7);
}

void ToggleBreakpoint(uint16_t a) {
    uint8_t& cell = breakpointMap.bits[a >> 3];
    cell = InvertBit(cell, a & 7);
}

void ClearBreakpoints(uint16_t from, uint16_t to) {
    if (from > to) return;
    const int firstByte = from >> 3;
    const int lastByte = to >> 3;
    if (firstByte == lastByte) {
        for (int bit = from & 7; bit <= (to & 7); ++bit)
            breakpointMap.bits[firstByte] = ClearBit(breakpointMap.bits[firstByte], bit);
        return;
    }
    for (int bit = from & 7; bit < 8; ++bit)
        breakpointMap.bits[firstByte] = ClearBit(breakpointMap.bits[firstByte], bit);
    for (int byte = firstByte + 1; byte < lastByte; ++byte) breakpointMap.bits[byte] = 0;
    for (int bit = 0; bit <= (to & 7); ++bit)
        breakpointMap.bits[lastByte] = ClearBit(breakpointMap.bits[lastByte], bit);
}

uint8_t ReadRegister8(int code) {
    RegisterSet& r = Regs();
    switch (code & 7) {
        case 0: return r.b;
        case 1: return r.c;
        case 2: return r.d;
        case 3: return r.e;
        case 4: return r.h;
        case 5: return r.l;
        case 6: return ReadByte(PairHL());
        default: return r.a;
    }
}

void WriteRegister8(int code, uint8_t v) {
    RegisterSet& r = Regs();
    switch (code & 7) {
        case 0: r.b = v; break;
        case 1: r.c = v; break;
        case 2: r.d = v; break;
        case 3: r.e = v; break;
        case 4: r.h = v; break;
        case 5: r.l = v; break;
        case 6: WriteByte(PairHL(), v); break;
        default: r.a = v; break;
    }
}

uint16_t ReadRegisterPair(int code) {
    switch (code & 3) {
        case 0: return PairBC();
        case 1: return PairDE();
        case 2: return PairHL();
        default: return machineState.sp;
    }
}

void WriteRegisterPair(int code, uint16_t w) {
    RegisterSet& r = Regs();
    const auto lo = static_cast<uint8_t>(w);
    const auto hi = static_cast<uint8_t>(w >> 8);
    switch (code & 3) {
        case 0: r.c = lo; r.b = hi; break;
        case 1: r.e = lo; r.d = hi; break;
        case 2: r.l = lo; r.h = hi; break;
        default: machineState.sp = w; break;
    }
}

void PackFlags() {
    RegisterSet& s = SelectedSet();
    s.f = static_cast<uint8_t>((s.flagS ? 0x80 : 0) | (s.flagZ ? 0x40 : 0) | (s.flagH ? 0x10 : 0) |
                               (s.flagPV ? 0x04 : 0) | (s.flagN ? 0x02 : 0) | (s.flagC ? 0x01 : 0));
}

void UnpackFlags() {
    RegisterSet& s = SelectedSet();
    // NOTE: bit 3 is cleared here but bit 5 is left alone; the next PackFlags clears both.
    s.f = ClearBit(s.f, 3);
    s.flagS = TestBit(s.f, 7);
    s.flagZ = TestBit(s.f, 6);
    s.flagH = TestBit(s.f, 4);
    s.flagPV = TestBit(s.f, 2);
    s.flagN = TestBit(s.f, 1);
    s.flagC = TestBit(s.f, 0);
}

void SetZeroSign(uint8_t v) {
    RegisterSet& r = Regs();
    r.flagZ = v == 0;
    r.flagS = TestBit(v, 7);
    PackFlags();
}

void SetParityZeroSign(uint8_t v) {
    Regs().flagPV = EvenParity(v);
    SetZeroSign(v);
}

bool EvenParity(uint8_t v) { return ParityTable[v]; }

void ExchangeAF() {
    RegisterSet& cur = machineState.registerSets[0];
    RegisterSet& alt = machineState.registerSets[1];
    std::swap(cur.f, alt.f);
    std::swap(cur.a, alt.a);
    machineState.flagSetSelector = 1;
    UnpackFlags();
    machineState.flagSetSelector = 0;
    UnpackFlags();
}

void ExchangeRegisterSets() {
    RegisterSet& cur = machineState.registerSets[0];
    RegisterSet& alt = machineState.registerSets[1];
    std::swap(cur.b, alt.b);
    std::swap(cur.c, alt.c);
    std::swap(cur.d, alt.d);
    std::swap(cur.e, alt.e);
    std::swap(cur.h, alt.h);
    std::swap(cur.l, alt.l);
}

void ClearControlState() {
    machineState.pc = 0;
    machineState.i = 0;
    machineState.r = 0;
    machineState.interruptMode = 0;
    machineState.iff1 = false;
    machineState.iff2 = false;
    machineState.halted = false;
}

void InitialiseMachine() {
    machineState.iff1 = false;
    machineState.iff2 = false;
    machineState.sp = 0x0002;
    machineState.intLine = true;
    machineState.nmiLine = true;
    machineState.registerSets[1].f = 0;
    machineState.flagSetSelector = 1;
    UnpackFlags();
    machineState.registerSets[0].f = 0;
    machineState.flagSetSelector = 0;
    UnpackFlags();
    ClearControlState();
    ClearBreakpoints(0x0000, 0xFFFF);
    FillMemory(0x00, 0x0000, 0xFFFF);
    FillPorts(0xFF, 0x0000, 0xFFFF);
}

void RecordTrace(uint16_t a) {
    if (!traceRing.recording) return;
    traceRing.entries[traceRing.head] = a;
    traceRing.head = static_cast<uint16_t>((traceRing.head + 1) % TraceSize);
    if (traceRing.count < TraceSize - 1) ++traceRing.count;
}

}  // namespace machine
