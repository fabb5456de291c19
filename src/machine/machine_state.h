// The one simulated Z80 as a value: registers, memory, ports, breakpoints, the
// clock-state counter, the trace ring and the outcome of the last step, with the
// small operations everyone else uses on them. Assigning Machine{} is the whole
// power-on reset, and a copy is an exact snapshot.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace machine {

// The two processors. The documented one refuses the opcodes the Z80
// documentation leaves out, apart from a few it runs by design (DD/FD 76 as
// HALT, ED 70 and ED 71, the register forms of DD CB / FD CB), and keeps flag
// bits 3 and 5 at 0; the chip runs them all as the real silicon does, sets
// bits 3 and 5, counts R on every opcode fetch and runs NOPs while halted.
enum class Mode : uint8_t { Documented, Silicon };

// Fourteen bytes in this order. The six flag bytes are F spread out, one byte
// a flag, for the windows and the editors; the executor works on F and brings
// the bytes up to date where a step or a batch ends. Whoever writes one view
// outside the executor rebuilds the other (PackFlags, UnpackFlags, EditF).
struct RegisterSet {
    uint8_t flagS;
    uint8_t flagZ;
    uint8_t flagH;
    uint8_t flagPV;
    uint8_t flagN;
    uint8_t flagC;
    uint8_t f;
    uint8_t a;
    uint8_t c, b;  // BC = C + 256 * B
    uint8_t e, d;  // DE = E + 256 * D
    uint8_t l, h;  // HL = L + 256 * H
    bool operator==(const RegisterSet&) const = default;
};
static_assert(sizeof(RegisterSet) == 14);

// The processor. The defaults are the state at power-on: both flag sets clear,
// SP 0002, both interrupt lines high, everything else 0.
struct MachineState {
    RegisterSet registerSets[2]{};  // [0] current, [1] the primed set
    uint16_t sp = 0x0002;
    uint16_t ix = 0;
    uint16_t iy = 0;
    uint16_t pc = 0;
    uint8_t i = 0;
    uint8_t r = 0;  // NOTE: only the silicon processor counts fetches in R; otherwise only
                    // LD R,A, editing and ClearControlState change it.
    uint8_t interruptMode = 0;
    bool iff1 = false;
    bool iff2 = false;
    bool halted = false;
    bool intLine = true;  // a level: stays raised until the user lowers it
    bool nmiLine = true;  // the level the user sets; a fall 1 -> 0 requests an NMI
    bool nmiRequest = false;
    uint16_t interruptVector = 0;
    // The internal address register (WZ). Only the silicon processor keeps it:
    // BIT b,(HL) shows its high byte in flag bits 3 and 5.
    uint16_t memptr = 0;
    // Where the chip assembles new flags: F as the last instruction left it when
    // that instruction computed flags, 0 when it did not. Only the silicon
    // processor keeps it; SCF and CCF show it in flag bits 5 and 3.
    uint8_t q = 0;
    bool operator==(const MachineState&) const = default;
};

constexpr std::size_t AddressSpace = 65536;

// 64 KB, indexed by address: every access is one indexed load.
struct Memory {
    std::array<uint8_t, AddressSpace> bytes{};
    bool operator==(const Memory&) const = default;
};

// 65,536 one-byte port cells; a port nobody wrote reads FF, as an open bus does.
struct PortSpace {
    PortSpace() { cells.fill(0xFF); }
    std::array<uint8_t, AddressSpace> cells;
    bool operator==(const PortSpace&) const = default;
};

// One byte per memory address, non-zero where a breakpoint is set: the run
// loop tests the new PC after every instruction, and a byte is one load where
// a bit map took five more instructions.
struct BreakpointMap {
    std::array<uint8_t, AddressSpace> set{};
    bool operator==(const BreakpointMap&) const = default;
};

// Count of clock states, shown as a signed decimal number. NOTE: 64 bits, not
// 32: at several hundred emulated MHz a 32-bit count would turn negative after
// about two seconds of a free run.
using TStateCounter = uint64_t;

constexpr int TraceSize = 1024;  // a power of two: the ring index is masked

// The longest instruction: a prefix, an opcode and two bytes of operands.
constexpr int MaxInstructionBytes = 4;

// One instruction that ran, as it was then: its address, its bytes (see
// InstructionAt for what follows a shorter one) and the processor it ran on.
// The trace shows these, not memory as it is now: an instruction may overwrite
// itself, and the processor may be switched since. Eight bytes without padding,
// so that the step history can keep an entry's old value byte by byte.
struct TraceEntry {
    uint16_t address = 0;
    std::array<uint8_t, MaxInstructionBytes> bytes{};
    Mode mode = Mode::Documented;
    uint8_t unused = 0;
    bool operator==(const TraceEntry&) const = default;
};
static_assert(sizeof(TraceEntry) == 8 && std::has_unique_object_representations_v<TraceEntry>);

// The last instructions run, oldest overwritten first.
struct TraceRing {
    std::array<TraceEntry, TraceSize> entries{};
    uint16_t head = 0;   // next entry to write
    uint16_t count = 0;  // saturates at TraceSize - 1
    // Entries ever written, wrapping: the difference of two readings is how many
    // a run recorded, also when the ring went round a whole number of times.
    uint32_t recorded = 0;
    bool recording = true;
    bool operator==(const TraceRing&) const = default;
};

// The outcome of the last step, read by the run loops.
struct RunStatus {
    bool undefinedOpcode = false;  // the last step met a non-existent opcode and ran nothing
    bool atStop = false;           // the stop test found a breakpoint or a condition at PC
    uint8_t stopReason = 0;        // bit 7 breakpoint, low bits 1 when a condition matched
    uint8_t matchedCondition = 0;  // index of the condition that matched
    bool operator==(const RunStatus&) const = default;
};

struct Machine {
    MachineState machineState{};
    Memory memory{};
    PortSpace portSpace{};
    BreakpointMap breakpointMap{};
    TStateCounter tStateCounter = 0;
    TraceRing traceRing{};
    RunStatus runStatus{};
    // Field by field: a test compares whole machines after an undo.
    bool operator==(const Machine&) const = default;
};

// The debugger's one machine, alive for the whole run. Its parts are reached
// through it (theMachine.memory, ...): a static object, so every access is a
// direct address.
inline Machine theMachine{};

inline RegisterSet& Regs() {
    return theMachine.machineState.registerSets[0];
}

// Memory, ports, breakpoints. All addresses wrap modulo 65,536.
inline uint8_t* MemoryBytes() {
    return theMachine.memory.bytes.data();
}
inline uint8_t ReadByte(uint16_t a) {
    return MemoryBytes()[a];
}
inline void WriteByte(uint16_t a, uint8_t v) {
    MemoryBytes()[a] = v;
}
// A word, low byte first. Below FFFF its two bytes lie side by side and are
// one load or store on the little-endian host this state is laid out for (see
// FlagBytes); two loads, a shift and an or were most of a jump's or a
// return's own work. At FFFF the high byte wraps to 0000.
inline uint16_t ReadWord(uint16_t a) {
    if (a != 0xFFFF) [[likely]] {
        uint16_t w;
        std::memcpy(&w, MemoryBytes() + a, sizeof w);
        return w;
    }
    return static_cast<uint16_t>(ReadByte(a) | (ReadByte(static_cast<uint16_t>(a + 1)) << 8));
}
inline void WriteWord(uint16_t a, uint16_t w) {
    if (a != 0xFFFF) [[likely]] {
        std::memcpy(MemoryBytes() + a, &w, sizeof w);
        return;
    }
    WriteByte(a, static_cast<uint8_t>(w));
    WriteByte(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(w >> 8));
}
void FillMemory(uint8_t v, uint16_t from, uint16_t to);  // inclusive; nothing when from > to

inline uint8_t ReadPort(uint16_t p) {
    return theMachine.portSpace.cells[p];
}
inline void WritePort(uint16_t p, uint8_t v) {
    theMachine.portSpace.cells[p] = v;
}
void FillPorts(uint8_t v, uint16_t from, uint16_t to);  // inclusive; nothing when from > to

// Bit 0 of an address's mark is the user's breakpoint; the other bits are
// the debugger's own reasons to stop a run there (a run's stop address, a
// trap a front end answers), which no window shows and no breakpoint key
// changes. The run loops stop at any mark.
inline bool IsBreakpoint(uint16_t a) {
    return (theMachine.breakpointMap.set[a] & 1) != 0;
}
inline bool IsStopMark(uint16_t a) {
    return theMachine.breakpointMap.set[a] != 0;
}
void SetBreakpoint(uint16_t a, bool on);
void ToggleBreakpoint(uint16_t a);
void ClearBreakpoints(uint16_t from, uint16_t to);  // inclusive; nothing when from > to

inline uint16_t PairBC() {
    return static_cast<uint16_t>(Regs().c | (Regs().b << 8));
}
inline uint16_t PairDE() {
    return static_cast<uint16_t>(Regs().e | (Regs().d << 8));
}
inline uint16_t PairHL() {
    return static_cast<uint16_t>(Regs().l | (Regs().h << 8));
}
inline uint16_t PairAF() {
    return static_cast<uint16_t>(Regs().f | (Regs().a << 8));
}

// Registers by instruction field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 (HL), 7 A.
// These sit on the executor's hot path, hence inline: a register is reached by
// its byte offset in the set, (HL) is the one special case.
namespace detail {
inline constexpr uint8_t Register8Offset[8] = {offsetof(RegisterSet, b),
                                               offsetof(RegisterSet, c),
                                               offsetof(RegisterSet, d),
                                               offsetof(RegisterSet, e),
                                               offsetof(RegisterSet, h),
                                               offsetof(RegisterSet, l),
                                               0,
                                               offsetof(RegisterSet, a)};
}
// The register for code 0-5 or 7 (not 6, which is memory).
inline uint8_t& Register8(int code) {
    return reinterpret_cast<uint8_t*>(&Regs())[detail::Register8Offset[code & 7]];
}
inline uint8_t ReadRegister8(int code) {
    return (code & 7) == 6 ? ReadByte(PairHL()) : Register8(code);
}
inline void WriteRegister8(int code, uint8_t v) {
    if ((code & 7) == 6)
        WriteByte(PairHL(), v);
    else
        Register8(code) = v;
}
// Pairs by the 2-bit field: 0 BC, 1 DE, 2 HL, 3 SP.
inline uint16_t ReadRegisterPair(int code) {
    switch (code & 3) {
        case 0: return PairBC();
        case 1: return PairDE();
        case 2: return PairHL();
        default: return theMachine.machineState.sp;
    }
}
inline void WriteRegisterPair(int code, uint16_t w) {
    RegisterSet& r = Regs();
    const auto lo = static_cast<uint8_t>(w);
    const auto hi = static_cast<uint8_t>(w >> 8);
    switch (code & 3) {
        case 0:
            r.c = lo;
            r.b = hi;
            break;
        case 1:
            r.e = lo;
            r.d = hi;
            break;
        case 2:
            r.l = lo;
            r.h = hi;
            break;
        default: theMachine.machineState.sp = w; break;
    }
}

// The six flag bytes read as one little-endian word, each byte 0 or 1, become F
// with one multiply: byte i (bit 8i) lands on bit 56 + its place in F (S 7, Z 6,
// H 4, P/V 2, N 1, C 0), and no two partial products meet in the top byte.
constexpr uint8_t GatherFlags(uint64_t oneBitPerByte) {
    constexpr uint64_t Gather =
        (1ULL << 63) | (1ULL << 54) | (1ULL << 44) | (1ULL << 34) | (1ULL << 25) | (1ULL << 16);
    return static_cast<uint8_t>((oneBitPerByte * Gather) >> 56);
}
static_assert(GatherFlags(0x010101010101ULL) == 0xD7 && GatherFlags(0x000000000001ULL) == 0x80 &&
              GatherFlags(0x010000000000ULL) == 0x01 && GatherFlags(0x000000010000ULL) == 0x10);

// Avoids six compares: one 8-byte load of the flag bytes, a carry trick that
// reduces each byte to 0 or 1 (any non-zero value is a set flag), one gather.
inline void PackFlags(RegisterSet& s) {
    static_assert(offsetof(RegisterSet, flagS) == 0 && offsetof(RegisterSet, flagC) == 5);
    uint64_t bytes;
    std::memcpy(&bytes, &s, sizeof bytes);
    constexpr uint64_t Low7 = 0x00007F7F7F7F7F7FULL;
    const uint64_t nonZero = (((bytes & Low7) + Low7) | bytes) & 0x0000808080808080ULL;
    // NOTE: bits 5 and 3 of F are not modelled and always come out 0.
    s.f = GatherFlags(nonZero >> 7);
}
inline void PackFlags() {
    PackFlags(theMachine.machineState.registerSets[0]);
}

// F spread over the six flag bytes (each 0 or 1), followed by F itself with
// bit 3 cleared: the first seven bytes of a RegisterSet read as a little-endian
// word. One load from here and one store set F and every flag byte at once.
constexpr std::array<uint64_t, 256> MakeFlagBytes() {
    std::array<uint64_t, 256> table{};
    for (int f = 0; f < 256; ++f) {
        constexpr int Bit[6] = {7, 6, 4, 2, 1, 0};  // S Z H P/V N C, in RegisterSet order
        uint64_t word = uint64_t(f & ~0x08) << 48;
        for (int i = 0; i < 6; ++i) word |= uint64_t((f >> Bit[i]) & 1) << (8 * i);
        table[f] = word;
    }
    return table;
}
inline constexpr std::array<uint64_t, 256> FlagBytes = MakeFlagBytes();
static_assert(FlagBytes[0xFF] == 0x00F7010101010101ULL && FlagBytes[0x01] == 0x0001010000000000ULL);
static_assert(std::endian::native == std::endian::little && offsetof(RegisterSet, a) == 7);

// F of the set spread over its six flag bytes (after an outside write of F).
void UnpackFlags(RegisterSet& s);
inline void UnpackFlags() {
    UnpackFlags(theMachine.machineState.registerSets[0]);
}
// An edit of F or of one flag, as the registers window makes it: the flag bytes
// and F agree afterwards. The silicon processor keeps bits 5 and 3 as typed
// (for F) or as they were (for one flag); on the documented one a typed F
// loses bit 3 at once and bit 5 at the next instruction, and one flag's edit
// drops both. flag: 0-5 for S Z H P/V N C.
void EditF(RegisterSet& s, uint8_t f, Mode mode);
void EditFlag(RegisterSet& s, int flag, bool on, Mode mode);
// The flag of that number (0-5, the order of EditFlag) is set.
bool FlagOf(const RegisterSet& s, int flag);
void SetZeroSign(uint8_t v);
void SetParityZeroSign(uint8_t v);
bool EvenParity(uint8_t v);
void ExchangeAF();
void ExchangeRegisterSets();
void ClearControlState();
// The power-on state of all of the machine: registers, memory, ports,
// breakpoints, clock count, trace and run status.
void InitialiseMachine();

// ran: taken before the instruction ran, which may change its own bytes.
inline void RecordTrace(const TraceEntry& ran) {
    if (!theMachine.traceRing.recording) return;
    theMachine.traceRing.entries[theMachine.traceRing.head & (TraceSize - 1)] = ran;
    theMachine.traceRing.head =
        static_cast<uint16_t>((theMachine.traceRing.head + 1) & (TraceSize - 1));
    ++theMachine.traceRing.recorded;
    if (theMachine.traceRing.count < TraceSize - 1) ++theMachine.traceRing.count;
}

// Small bit helpers.
constexpr bool TestBit(uint8_t v, int n) {
    return (v >> n) & 1;
}
constexpr uint8_t SetBit(uint8_t v, int n) {
    return static_cast<uint8_t>(v | (1u << n));
}
constexpr uint8_t ClearBit(uint8_t v, int n) {
    return static_cast<uint8_t>(v & ~(1u << n));
}
constexpr uint8_t InvertBit(uint8_t v, int n) {
    return static_cast<uint8_t>(v ^ (1u << n));
}
constexpr uint16_t MinWord(uint16_t a, uint16_t b) {
    return a < b ? a : b;
}

}  // namespace machine
