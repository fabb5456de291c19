#include "machine/machine_state.h"

#include <algorithm>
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

}  // namespace

// The range is inclusive, so 0000-FFFF is all 65,536 cells.
// A reversed range fills nothing, as ClearBreakpoints clears nothing: the end
// iterator would lie before the start.
void FillMemory(uint8_t v, uint16_t from, uint16_t to) {
    if (from > to) return;
    std::fill(theMachine.memory.bytes.begin() + from, theMachine.memory.bytes.begin() + to + 1, v);
}
void FillPorts(uint8_t v, uint16_t from, uint16_t to) {
    if (from > to) return;
    std::fill(theMachine.portSpace.cells.begin() + from,
              theMachine.portSpace.cells.begin() + to + 1, v);
}

void SetBreakpoint(uint16_t a, bool on) {
    theMachine.breakpointMap.set[a] = static_cast<uint8_t>((theMachine.breakpointMap.set[a] & ~1) | (on ? 1 : 0));
}

void ToggleBreakpoint(uint16_t a) {
    theMachine.breakpointMap.set[a] ^= 1;
}

void ClearBreakpoints(uint16_t from, uint16_t to) {
    if (from > to) return;
    for (uint32_t a = from; a <= to; ++a) theMachine.breakpointMap.set[a] &= static_cast<uint8_t>(~1);
}

void UnpackFlags(RegisterSet& s) {
    // NOTE: bit 3 is cleared here but bit 5 is left alone; the next PackFlags clears both.
    const uint64_t word = FlagBytes[s.f] | uint64_t{s.a} << 56;
    std::memcpy(&s, &word, sizeof word);
}

namespace {

// The flag bytes by flag number, in the order S Z H P/V N C.
constexpr uint8_t RegisterSet::*FlagBytesInOrder[] = {
    &RegisterSet::flagS, &RegisterSet::flagZ, &RegisterSet::flagH,
    &RegisterSet::flagPV, &RegisterSet::flagN, &RegisterSet::flagC};

}  // namespace

void EditF(RegisterSet& s, uint8_t f, Mode mode) {
    s.f = f;
    UnpackFlags(s);
    if (mode == Mode::Silicon) s.f = f;
}

void EditFlag(RegisterSet& s, int flag, bool on, Mode mode) {
    const uint8_t xy = s.f & 0x28;
    s.*FlagBytesInOrder[flag] = on;
    PackFlags(s);
    if (mode == Mode::Silicon) s.f |= xy;
}

bool FlagOf(const RegisterSet& s, int flag) {
    return s.*FlagBytesInOrder[flag] != 0;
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

bool EvenParity(uint8_t v) {
    return ParityTable[v];
}

void ExchangeAF() {
    RegisterSet& cur = theMachine.machineState.registerSets[0];
    RegisterSet& alt = theMachine.machineState.registerSets[1];
    std::swap(cur.f, alt.f);
    std::swap(cur.a, alt.a);
    UnpackFlags(alt);
    UnpackFlags(cur);
}

void ExchangeRegisterSets() {
    RegisterSet& cur = theMachine.machineState.registerSets[0];
    RegisterSet& alt = theMachine.machineState.registerSets[1];
    std::swap(cur.b, alt.b);
    std::swap(cur.c, alt.c);
    std::swap(cur.d, alt.d);
    std::swap(cur.e, alt.e);
    std::swap(cur.h, alt.h);
    std::swap(cur.l, alt.l);
}

void ClearControlState() {
    theMachine.machineState.pc = 0;
    theMachine.machineState.i = 0;
    theMachine.machineState.r = 0;
    theMachine.machineState.interruptMode = 0;
    theMachine.machineState.iff1 = false;
    theMachine.machineState.iff2 = false;
    theMachine.machineState.halted = false;
}

void InitialiseMachine() {
    theMachine = Machine{};
}

}  // namespace machine
