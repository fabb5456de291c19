#include "machine/executor.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "machine/alu.h"
#include "machine/batch.h"
#include "machine/hooks.h"

namespace machine {

namespace {

using alu::FlagC;
using alu::FlagH;
using alu::FlagN;
using alu::FlagPV;
using alu::FlagS;
using alu::FlagZ;

// F as PackFlags builds it: the documented processor does not model bits 5 and 3.
constexpr uint8_t UsedFlagBits = 0xD7;

// Each opcode gets its own copy of the handler below, compiled with the opcode
// as a constant: the decoding by form (x, y, z, register codes) folds away and
// a step dispatches with three compares and one indexed call (ExecuteMain)
// instead of a cascade of switches. An unoptimised build (the sanitizer run)
// leaves them calls: forced into every copy of both processors' handlers and
// batch loops without optimisation, they took several gigabytes to compile.
#ifdef __OPTIMIZE__
#define Z80_HOT [[gnu::always_inline]] inline
#else
#define Z80_HOT inline
#endif
// The batch loop takes every opcode's whole body into each of its copies: the
// same holds there.
#define Z80_BATCH_INLINE Z80_HOT
template <typename Handler, template <int> typename Instance, size_t... Ops>
constexpr std::array<Handler, 256> MakeHandlers(std::index_sequence<Ops...>) {
    return {Instance<Ops>::Run...};
}
template <typename Handler, template <int> typename Instance>
constexpr std::array<Handler, 256> HandlerTable() {
    return MakeHandlers<Handler, Instance>(std::make_index_sequence<256>());
}

// F for the instructions that keep some flags (they mask it). F is the flags'
// working copy here: every instruction reads and writes F alone, and the six
// flag bytes, the view the rest of the debugger reads and edits, follow it
// where a step or a batch ends and before a hook may look (SyncFlagBytes).
// On the documented processor F may still hold bits 5 and 3 of an edit.
template <Mode M>
Z80_HOT uint8_t CurrentF() {
    if constexpr (M == Mode::Silicon) return Regs().f;
    return Regs().f & UsedFlagBits;
}
// Every flag change of an instruction ends here: F and A, side by side in the
// register set, in one 2-byte store. Spreading F over the flag bytes in the
// same store (one table load more) put that load on the way from every
// instruction that computes flags to the next one that reads them. The
// documented processor leaves bit 3 of F clear.
// On the chip the flags computed are also Q.
template <Mode M>
Z80_HOT void StoreAF(uint8_t a, uint8_t f) {
    if constexpr (M == Mode::Silicon)
        theMachine.machineState.q = f;
    else
        f &= static_cast<uint8_t>(~alu::FlagX);
    static_assert(offsetof(RegisterSet, a) == offsetof(RegisterSet, f) + 1);
    const auto word = static_cast<uint16_t>(f | a << 8);
    std::memcpy(&Regs().f, &word, sizeof word);
}
template <Mode M>
Z80_HOT void StoreF(uint8_t f) {
    StoreAF<M>(Regs().a, f);
}
// Bits 5 and 3 of F from v on the silicon processor, nothing otherwise.
template <Mode M>
Z80_HOT uint8_t Xy(uint8_t v) {
    if constexpr (M == Mode::Silicon) return alu::Xy(v);
    return 0;
}
// The internal address register, kept only by the silicon processor.
template <Mode M>
Z80_HOT void SetMemptr(uint16_t v) {
    if constexpr (M == Mode::Silicon) theMachine.machineState.memptr = v;
}
// R counts opcode fetches in its low seven bits; bit 7 stays as LD R,A set it.
template <Mode M>
Z80_HOT void CountFetches(unsigned n) {
    if constexpr (M == Mode::Silicon) {
        uint8_t& r = theMachine.machineState.r;
        r = static_cast<uint8_t>((r & 0x80) | ((r + n) & 0x7F));
    }
}
Z80_HOT uint8_t Carry() {
    return Regs().f & FlagC;
}
// The flag bytes of the set brought up to date from its F.
Z80_HOT void SyncFlagBytes(RegisterSet& r) {
    static_assert(offsetof(RegisterSet, flagS) == 0 && offsetof(RegisterSet, flagC) == 5);
    std::memcpy(&r, &FlagBytes[r.f], 6);
}
// The hooks may show the registers: they see the flag bytes as F has them.
Z80_HOT uint8_t Input(uint16_t port) {
    SyncFlagBytes(Regs());
    return PortInput(port);
}
Z80_HOT uint8_t Read(uint16_t port) {
    SyncFlagBytes(Regs());
    return PortRead(port);
}
Z80_HOT void Output(uint16_t port, uint8_t value) {
    SyncFlagBytes(Regs());
    PortOutput(port, value);
}

Z80_HOT uint16_t Plus(uint16_t a, int d) {
    return static_cast<uint16_t>(a + d);
}
Z80_HOT uint8_t ByteAt(uint16_t pc, int offset) {
    return ReadByte(Plus(pc, offset));
}
Z80_HOT uint16_t WordAt(uint16_t pc, int offset) {
    return ReadWord(Plus(pc, offset));
}
Z80_HOT int Displacement(uint16_t pc, int offset) {
    return static_cast<int8_t>(ReadByte(Plus(pc, offset)));
}

Z80_HOT void Push(uint16_t w) {
    theMachine.machineState.sp = Plus(theMachine.machineState.sp, -2);
    WriteWord(theMachine.machineState.sp, w);
}
Z80_HOT uint16_t Pop() {
    const uint16_t w = ReadWord(theMachine.machineState.sp);
    theMachine.machineState.sp = Plus(theMachine.machineState.sp, 2);
    return w;
}

// cc by bits 5-3: NZ Z NC C PO PE P M.
Z80_HOT bool Condition(int cc) {
    constexpr uint8_t Tested[4] = {FlagZ, FlagC, FlagPV, FlagS};
    return ((Regs().f & Tested[cc >> 1]) != 0) == ((cc & 1) != 0);
}

Z80_HOT void SetHL(uint16_t w) {
    WriteRegisterPair(2, w);
}
Z80_HOT void SetBC(uint16_t w) {
    WriteRegisterPair(0, w);
}
Z80_HOT void SetDE(uint16_t w) {
    WriteRegisterPair(1, w);
}

// Control transfers: each sets PC and counts its extra clock states.
Z80_HOT bool JumpTo(uint16_t target, uint8_t extraStates) {
    theMachine.machineState.pc = target;
    theMachine.tStateCounter += extraStates;
    return true;
}
Z80_HOT bool CallTo(uint16_t target, uint16_t returnAddress) {
    Push(returnAddress);
    return JumpTo(target, 7);
}

// ---------------------------------------------------------------------------
// CB group: op2 = kk kkk rrr
//   k 0-7   RLC RRC RL RR SLA SRA SLL SRL      S Z P/V from v, H N 0, C out   8 / (HL) 15
//   k 8-15  BIT b,r                            Z = !bit, H 1, N 0            8 / (HL) 12
//   k 16-23 RES b,r / k 24-31 SET b,r          no flags                      8 / (HL) 15
// SLL exists only on the silicon processor. bitXy is what BIT shows in flag bits
// 3 and 5 there: the register tested, or for memory the internal address
// register's high byte.
// ---------------------------------------------------------------------------
// The bit/shift operation k on v; returns the byte to write back.
template <Mode M>
Z80_HOT uint8_t BitGroup(int k, uint8_t v, uint8_t bitXy) {
    if (k < 8) {
        const alu::Result8 res =
            M == Mode::Silicon && k == 6 ? alu::Sll(v) : alu::Shift(k, v, Carry());
        StoreF<M>(res.f | Xy<M>(res.value));
        return res.value;
    }
    const int b = k & 7;
    if (k < 16) {
        if constexpr (M == Mode::Silicon)
            StoreF<M>(alu::SiliconBit(b, v, bitXy, CurrentF<M>()));
        else
            StoreF<M>(alu::Bit(b, v, CurrentF<M>()));
        return v;
    }
    if (k < 24) return ClearBit(v, b);
    return SetBit(v, b);
}

template <Mode M>
struct CbOps {
    template <int Op2>
    struct Op {
        static void Run() {
            constexpr int k = Op2 >> 3;
            constexpr int reg = Op2 & 7;
            const uint8_t v = ReadRegister8(reg);
            const uint8_t bitXy = reg == 6 ? theMachine.machineState.memptr >> 8 : v;
            const uint8_t result = BitGroup<M>(k, v, bitXy);
            if (k < 8 || k >= 16) WriteRegister8(reg, result);
        }
    };
};
using CbHandler = void (*)();
template <Mode M>
constexpr std::array<CbHandler, 256> CbHandlers = HandlerTable<CbHandler, CbOps<M>::template Op>();

template <Mode M>
Z80_HOT void ExecuteCb(uint16_t pc) {
    CountFetches<M>(1);
    CbHandlers<M>[ByteAt(pc, 1)]();
}

// ---------------------------------------------------------------------------
// Block transfers, searches, input and output (ED A0-BB). One body each; the
// repeating forms loop inside the step, 21 states for every repetition that
// goes on and 16 for the last (already counted by the table).
// ---------------------------------------------------------------------------
template <Mode M>
Z80_HOT void TransferBody(int dir) {  // LDI / LDD: H N 0, P/V = BC != 0
    const uint16_t hl = PairHL(), de = PairDE();
    const uint8_t moved = ReadByte(hl);
    WriteByte(de, moved);
    SetHL(Plus(hl, dir));
    SetDE(Plus(de, dir));
    const uint16_t bc = Plus(PairBC(), -1);
    SetBC(bc);
    uint8_t xy = 0;
    if constexpr (M == Mode::Silicon) xy = alu::TransferXy(Regs().a, moved);
    StoreF<M>(static_cast<uint8_t>((CurrentF<M>() & (FlagS | FlagZ | FlagC)) |
                                   (bc != 0 ? FlagPV : 0) | xy));
}

template <Mode M>
Z80_HOT void CompareBody(int dir) {  // CPI / CPD: S Z H from A - (HL), N 1, P/V = BC != 0, C kept
    RegisterSet& r = Regs();
    const uint16_t hl = PairHL();
    const uint8_t v = ReadByte(hl);
    const alu::Result8 res = alu::Sub8(r.a, v, 0);
    SetHL(Plus(hl, dir));
    const uint16_t bc = Plus(PairBC(), -1);
    SetBC(bc);
    uint8_t xy = 0;
    if constexpr (M == Mode::Silicon) {
        xy = alu::CompareXy(r.a, v, res.f);
        theMachine.machineState.memptr = Plus(theMachine.machineState.memptr, dir);
    }
    StoreF<M>(static_cast<uint8_t>((res.f & (FlagS | FlagZ | FlagH)) | FlagN |
                                   (bc != 0 ? FlagPV : 0) | (CurrentF<M>() & FlagC) | xy));
}

template <Mode M>
Z80_HOT uint8_t InputBody(int dir) {  // INI / IND: N 1, Z = (B = 0), the rest kept
    RegisterSet& r = Regs();
    const uint16_t hl = PairHL();
    const uint16_t bc = PairBC();
    const uint8_t v = Input(bc);
    WriteByte(hl, v);
    --r.b;
    SetHL(Plus(hl, dir));
    if constexpr (M == Mode::Silicon) {
        theMachine.machineState.memptr = Plus(bc, dir);
        StoreF<M>(alu::BlockIoFlags(v, static_cast<uint8_t>(r.c + dir), r.b));
    } else {
        StoreF<M>(static_cast<uint8_t>((CurrentF<M>() & (FlagS | FlagH | FlagPV | FlagC)) | FlagN |
                                       (r.b == 0 ? FlagZ : 0)));
    }
    return v;
}

template <Mode M>
Z80_HOT uint8_t OutputBody(int dir) {  // OUTI / OUTD: N 1, Z = (B = 0)
    RegisterSet& r = Regs();
    const uint16_t hl = PairHL();
    const uint8_t v = ReadByte(hl);
    if constexpr (M == Mode::Silicon) {
        // The chip decrements B first and puts the new BC on the address bus.
        --r.b;
        Output(PairBC(), v);
        SetHL(Plus(hl, dir));
        theMachine.machineState.memptr = Plus(PairBC(), dir);
        StoreF<M>(alu::BlockIoFlags(v, r.l, r.b));
    } else {
        // NOTE: the port is addressed with B before its decrement (the Z80 puts the
        // decremented B on the bus), so OTIR with B = 2 writes cells 02nn and 01nn.
        Output(PairBC(), v);
        --r.b;
        SetHL(Plus(hl, dir));
        StoreF<M>(static_cast<uint8_t>((CurrentF<M>() & (FlagS | FlagH | FlagPV | FlagC)) | FlagN |
                                       (r.b == 0 ? FlagZ : 0)));
    }
    return v;
}

// The documented processor runs a repeating form to its end inside one step.
Z80_HOT void ExecuteWholeBlock(uint8_t op2) {
    constexpr Mode M = Mode::Documented;
    const int dir = (op2 & 0x08) ? -1 : 1;
    const bool repeat = (op2 & 0x10) != 0;
    RegisterSet& r = Regs();
    uint32_t repetitions = 0;
    switch (op2 & 3) {
        case 0:  // LDI LDD LDIR LDDR
            TransferBody<M>(dir);
            if (repeat)
                while (PairBC() != 0) ++repetitions, TransferBody<M>(dir);
            break;
        case 1:  // CPI CPD CPIR CPDR: a repetition stops at a match too
            CompareBody<M>(dir);
            if (repeat)
                while (PairBC() != 0 && !(r.f & FlagZ)) ++repetitions, CompareBody<M>(dir);
            break;
        case 2:  // INI IND INIR INDR
            InputBody<M>(dir);
            if (repeat)
                while (r.b != 0) ++repetitions, InputBody<M>(dir);
            break;
        default:  // OUTI OUTD OTIR OTDR
            OutputBody<M>(dir);
            if (repeat)
                while (r.b != 0) ++repetitions, OutputBody<M>(dir);
            break;
    }
    theMachine.tStateCounter += 21 * repetitions;
}

// The chip runs one repetition at a time: a repetition that goes on leaves PC
// on the instruction (21 states, the step's 16 and 5 more), so an interrupt can
// come between two, and shows PC's high byte in flag bits 5 and 3. True when PC
// stays.
Z80_HOT bool ExecuteRepetition(uint8_t op2, uint16_t pc) {
    constexpr Mode M = Mode::Silicon;
    const int dir = (op2 & 0x08) ? -1 : 1;
    RegisterSet& r = Regs();
    bool goesOn = false;
    uint8_t moved = 0;
    switch (op2 & 3) {
        case 0:
            TransferBody<M>(dir);
            goesOn = PairBC() != 0;
            break;
        case 1:
            CompareBody<M>(dir);
            goesOn = PairBC() != 0 && !(r.f & FlagZ);
            break;
        case 2:
            moved = InputBody<M>(dir);
            goesOn = r.b != 0;
            break;
        default:
            moved = OutputBody<M>(dir);
            goesOn = r.b != 0;
            break;
    }
    if (!(op2 & 0x10) || !goesOn) return false;
    const uint8_t f = r.f;
    StoreF<M>((op2 & 2) ? alu::BlockIoRepeatFlags(f, moved, r.b, pc)
                        : static_cast<uint8_t>((f & ~alu::FlagsXY) | alu::Xy(pc >> 8)));
    theMachine.machineState.memptr = Plus(pc, 1);
    return JumpTo(pc, 5);
}

// ---------------------------------------------------------------------------
// ED group. On the documented processor only the defined second bytes get here
// (the table refuses the rest); on the silicon processor every one does.
//   40-7F by z = bits 2-0: IN r,(C) / OUT (C),r 12, SBC/ADC HL,p 15,
//         LD (nn),p / LD p,(nn) 20, NEG 8, RETN/RETI 14, IM 8, LD I/R 9, RRD/RLD 18
//   A0-BB block instructions 16 (+21 per further repetition)
// ---------------------------------------------------------------------------
template <Mode M>
Z80_HOT bool ExecuteEdForm(uint8_t op2, uint16_t pc) {
    MachineState& m = theMachine.machineState;
    RegisterSet& r = Regs();
    constexpr bool Silicon = M == Mode::Silicon;
    if (op2 >= 0xA0 && (op2 & 0xE4) == 0xA0) {
        if constexpr (Silicon) return ExecuteRepetition(op2, pc);
        ExecuteWholeBlock(op2);
        return false;
    }
    // The silicon processor's NOPs: everything outside 40-7F and the block
    // instructions, and 77 / 7F.
    if (Silicon && ((op2 & 0xC0) != 0x40 || op2 == 0x77 || op2 == 0x7F)) return false;
    const int y = (op2 >> 3) & 7;
    const int p = y >> 1;
    switch (op2 & 7) {
        case 0: {  // IN r,(C): S Z P/V from the cell, H N 0. IN (C) (70): H and C kept
            const uint8_t v = Read(PairBC());
            SetMemptr<M>(Plus(PairBC(), 1));
            // The silicon processor clears H for 70 as for the others.
            const uint8_t kept = CurrentF<M>() & (y != 6 || Silicon ? FlagC : FlagH | FlagC);
            if (y != 6) Register8(y) = v;
            StoreF<M>(alu::SignZeroParity[v] | kept | Xy<M>(v));
            return false;
        }
        case 1:  // OUT (C),r; 71 does nothing, on the silicon processor it sends 0
            if (y != 6)
                Output(PairBC(), Register8(y));
            else if (Silicon)
                Output(PairBC(), 0);
            SetMemptr<M>(Plus(PairBC(), 1));
            return false;
        case 2: {  // SBC HL,p (q = 0) / ADC HL,p (q = 1)
            const uint16_t hl = PairHL();
            const alu::Result16 res = (y & 1) ? alu::Adc16(hl, ReadRegisterPair(p), Carry())
                                              : alu::Sbc16(hl, ReadRegisterPair(p), Carry());
            SetMemptr<M>(Plus(hl, 1));
            SetHL(res.value);
            StoreF<M>(res.f | Xy<M>(res.value >> 8));
            return false;
        }
        case 3: {  // LD (nn),p / LD p,(nn)
            const uint16_t nn = WordAt(pc, 2);
            if (y & 1)
                WriteRegisterPair(p, ReadWord(nn));
            else
                WriteWord(nn, ReadRegisterPair(p));
            SetMemptr<M>(Plus(nn, 1));
            return false;
        }
        case 4: {  // NEG: 0 - A (the silicon processor's mirrors at 4C ... 7C)
            const alu::Result8 res = alu::Sub8(0, r.a, 0);
            StoreAF<M>(res.value, res.f | Xy<M>(res.value));
            return false;
        }
        case 5: {  // RETN (45) restores IFF1; RETI (4D) leaves the flip-flops. 14 in all.
            // On the chip RETI and every mirror restore IFF1 as RETN does.
            if (op2 == 0x45 || Silicon) m.iff1 = m.iff2;
            const uint16_t target = Pop();
            SetMemptr<M>(target);
            return JumpTo(target, 0);
        }
        case 6:  // IM 0 / IM 1 / IM 2 (46 56 5E)
            if constexpr (Silicon)
                m.interruptMode = tables::SiliconInterruptMode[y];
            else
                m.interruptMode = op2 == 0x46 ? 0 : op2 == 0x56 ? 1 : 2;
            return false;
        default: break;
    }
    switch (op2) {
        case 0x47: m.i = r.a; break;  // LD I,A
        case 0x4F: m.r = r.a; break;  // LD R,A
        case 0x57:                    // LD A,I
        case 0x5F: {                  // LD A,R: S Z from A, H N 0, P/V = IFF2
            // NOTE: the documented processor never advances R by fetches, so LD A,R
            // reads what was last stored.
            const uint8_t a = op2 == 0x57 ? m.i : m.r;
            StoreAF<M>(
                a, alu::SignZero[a] | (m.iff2 ? FlagPV : 0) | (CurrentF<M>() & FlagC) | Xy<M>(a));
            break;
        }
        default: {  // RRD (67) / RLD (6F): S Z P/V from A, H N 0, C kept
            const uint16_t hl = PairHL();
            const uint8_t mem = ReadByte(hl);
            const uint8_t a = r.a;
            uint8_t newA;
            if (op2 == 0x67) {
                newA = static_cast<uint8_t>((a & 0xF0) | (mem & 0x0F));
                WriteByte(hl, static_cast<uint8_t>((a & 0x0F) << 4 | mem >> 4));
            } else {
                newA = static_cast<uint8_t>((a & 0xF0) | mem >> 4);
                WriteByte(hl, static_cast<uint8_t>(mem << 4 | (a & 0x0F)));
            }
            SetMemptr<M>(Plus(hl, 1));
            StoreAF<M>(newA, alu::SignZeroParity[newA] | (CurrentF<M>() & FlagC) | Xy<M>(newA));
            break;
        }
    }
    return false;
}

template <Mode M>
struct EdOps {
    template <int Op2>
    struct Op {
        static bool Run(uint16_t pc) { return ExecuteEdForm<M>(Op2, pc); }
    };
};
using EdHandler = bool (*)(uint16_t pc);
template <Mode M>
constexpr std::array<EdHandler, 256> EdHandlers = HandlerTable<EdHandler, EdOps<M>::template Op>();

template <Mode M>
Z80_HOT bool ExecuteEd(uint16_t pc) {
    CountFetches<M>(1);
    return EdHandlers<M>[ByteAt(pc, 1)](pc);
}

// ---------------------------------------------------------------------------
// DD / FD group on X = IX or IY (one handler, X passed by reference). H and L
// named in these instructions are the ordinary registers.
//   ADD X,p 15; LD X,nn 14; LD (nn),X / LD X,(nn) 20; INC/DEC X 10;
//   INC/DEC (X+d) 23; LD (X+d),n 19; LD r,(X+d) / LD (X+d),r 19; ALU (X+d) 19;
//   CB group on (X+d) 23, BIT 20; POP X 14; EX (SP),X 23; PUSH X 15; JP (X) 8;
//   LD SP,X 10
// The silicon processor adds the forms on the halves of X (8, LD XH/XL,n 11),
// where H and L stand for the high and low byte of X.
// ---------------------------------------------------------------------------
template <Mode M>
Z80_HOT bool ExecuteMainForm(uint8_t op, uint16_t pc);

// Register code 0-7 (not 6) with H and L replaced by the halves of x.
Z80_HOT uint8_t& IndexHalfOr8(int code, uint16_t& x) {
    static_assert(std::endian::native == std::endian::little);
    if (code == 4) return reinterpret_cast<uint8_t*>(&x)[1];
    if (code == 5) return reinterpret_cast<uint8_t*>(&x)[0];
    return Register8(code);
}

Z80_HOT void ExecuteIndexHalves(uint8_t op2, uint16_t pc, uint16_t& x) {
    constexpr Mode M = Mode::Silicon;
    RegisterSet& r = Regs();
    const int y = (op2 >> 3) & 7, z = op2 & 7;
    if (op2 < 0x40) {
        uint8_t& half = IndexHalfOr8(y, x);
        if (z == 6) {  // LD XH,n / LD XL,n
            half = ByteAt(pc, 2);
            return;
        }
        const alu::Result8 res = z == 4 ? alu::Inc8(half, Carry()) : alu::Dec8(half, Carry());
        half = res.value;
        StoreF<M>(res.f | Xy<M>(res.value));
    } else if (op2 < 0x80) {  // LD r,r' with XH / XL on either side
        IndexHalfOr8(y, x) = IndexHalfOr8(z, x);
    } else {  // ALU A,XH / A,XL
        const uint8_t s = IndexHalfOr8(z, x);
        const alu::Result8 res = alu::AluOp(y, r.a, s, Carry());
        StoreAF<M>(res.value, res.f | alu::AluXy(y, res.value, s));
    }
}

template <Mode M>
Z80_HOT bool ExecuteIndexForm(uint8_t op2, uint16_t pc, uint16_t& x) {
    RegisterSet& r = Regs();
    if constexpr (M == Mode::Silicon) {
        // A prefix that changes nothing: before another prefix it is a step of
        // its own, otherwise the instruction behind it runs in this step.
        if (tables::IgnoresIndexPrefix(op2)) {
            if (tables::IsPrefix(op2)) return false;
            CountFetches<M>(1);
            return ExecuteMainForm<M>(op2, Plus(pc, 1));
        }
        if (tables::UsesIndexHalves(op2)) {
            ExecuteIndexHalves(op2, pc, x);
            return false;
        }
    }
    const auto indexed = [&] {
        const uint16_t a = Plus(x, Displacement(pc, 2));
        SetMemptr<M>(a);
        return a;
    };
    const int y = (op2 >> 3) & 7;
    switch (op2) {
        case 0x09:
        case 0x19:
        case 0x29:
        case 0x39: {  // ADD X,BC/DE/X/SP
            const int p = y >> 1;
            const uint16_t operand = p == 2 ? x : ReadRegisterPair(p);
            const alu::Result16 res =
                alu::Add16(x, operand, CurrentF<M>() & (FlagS | FlagZ | FlagPV));
            SetMemptr<M>(Plus(x, 1));
            x = res.value;
            StoreF<M>(res.f | Xy<M>(res.value >> 8));
            return false;
        }
        case 0x21: x = WordAt(pc, 2); return false;  // LD X,nn
        case 0x22:                                   // LD (nn),X
        case 0x2A: {                                 // LD X,(nn): nn read once, as above
            const uint16_t nn = WordAt(pc, 2);
            if (op2 == 0x22)
                WriteWord(nn, x);
            else
                x = ReadWord(nn);
            SetMemptr<M>(Plus(nn, 1));
            return false;
        }
        case 0x23: x = Plus(x, 1); return false;   // INC X
        case 0x2B: x = Plus(x, -1); return false;  // DEC X
        case 0x34:
        case 0x35: {  // INC (X+d) / DEC (X+d)
            const uint16_t a = indexed();
            const alu::Result8 res =
                op2 == 0x34 ? alu::Inc8(ReadByte(a), Carry()) : alu::Dec8(ReadByte(a), Carry());
            WriteByte(a, res.value);
            StoreF<M>(res.f | Xy<M>(res.value));
            return false;
        }
        case 0x36: WriteByte(indexed(), ByteAt(pc, 3)); return false;  // LD (X+d),n
        case 0x76: return false;  // no instruction behind it, but three bytes long and counted
        case 0xCB: {              // bit and shift group on (X+d)
            const uint8_t op3 = ByteAt(pc, 3);
            const int k = op3 >> 3;
            if constexpr (M == Mode::Silicon) {
                // Every register field works on (X+d); BIT ignores the field, the
                // others also copy the result into that register.
                const uint16_t a = indexed();
                const uint8_t result = BitGroup<M>(k, ReadByte(a), static_cast<uint8_t>(a >> 8));
                if (k < 8 || k >= 16) {
                    WriteByte(a, result);
                    if ((op3 & 7) != 6) Register8(op3 & 7) = result;
                }
                return false;
            }
            // NOTE: with a register field other than (HL) the Z80 would also copy the
            // result into that register; these undocumented forms do nothing here.
            if ((op3 & 7) != 6) return false;
            const uint16_t a = indexed();
            const uint8_t result = BitGroup<M>(k, ReadByte(a), 0);
            if (k < 8 || k >= 16) WriteByte(a, result);
            return false;
        }
        case 0xE1: x = Pop(); return false;  // POP X
        case 0xE3: {                         // EX (SP),X
            const uint16_t top = ReadWord(theMachine.machineState.sp);
            WriteWord(theMachine.machineState.sp, x);
            x = top;
            SetMemptr<M>(top);
            return false;
        }
        case 0xE5: Push(x); return false;                         // PUSH X
        case 0xE9: return JumpTo(x, 0);                           // JP (X)
        case 0xF9: theMachine.machineState.sp = x; return false;  // LD SP,X
        default: break;
    }
    // What is left are the (X+d) forms of LD r,(X+d), LD (X+d),r and the ALU.
    if ((op2 & 0xC0) == 0x40) {
        if (y == 6)
            WriteByte(indexed(), Register8(op2 & 7));  // LD (X+d),r
        else
            Register8(y) = ReadByte(indexed());  // LD r,(X+d)
    } else {
        const uint8_t s = ReadByte(indexed());
        const alu::Result8 res = alu::AluOp(y, r.a, s, Carry());
        uint8_t xy = 0;
        if constexpr (M == Mode::Silicon) xy = alu::AluXy(y, res.value, s);
        StoreAF<M>(res.value, res.f | xy);
    }
    return false;
}

template <Mode M>
struct IndexOps {
    template <int Op2>
    struct Op {
        static bool Run(uint16_t pc, uint16_t& x) {
            // The second fetch of a prefixed instruction; a prefix that changes
            // nothing leaves that byte to the next step.
            if constexpr (M == Mode::Silicon && !tables::IgnoresIndexPrefix(Op2))
                CountFetches<M>(1);
            return ExecuteIndexForm<M>(Op2, pc, x);
        }
    };
};
using IndexHandler = bool (*)(uint16_t pc, uint16_t& x);
template <Mode M>
constexpr std::array<IndexHandler, 256> IndexHandlers =
    HandlerTable<IndexHandler, IndexOps<M>::template Op>();

template <Mode M>
Z80_HOT bool ExecuteIndex(uint16_t pc, uint16_t& x) {
    return IndexHandlers<M>[ByteAt(pc, 1)](pc, x);
}

// EX AF,AF'. The silicon processor swaps the whole of A, F and the flag bytes,
// bits 3 and 5 of F included.
template <Mode M>
Z80_HOT void ExchangeAccumulators() {
    if constexpr (M == Mode::Silicon) {
        RegisterSet* sets = theMachine.machineState.registerSets;
        SyncFlagBytes(sets[0]);  // the primed set's flag bytes are always F's
        uint64_t current, primed;
        static_assert(offsetof(RegisterSet, a) == 7);
        std::memcpy(&current, &sets[0], sizeof current);
        std::memcpy(&primed, &sets[1], sizeof primed);
        std::memcpy(&sets[0], &primed, sizeof primed);
        std::memcpy(&sets[1], &current, sizeof current);
    } else {
        // F' may hold bits 5 and 3 from an edit.
        ExchangeAF();
        Regs().f &= UsedFlagBits;
    }
}

// ---------------------------------------------------------------------------
// Unprefixed opcodes, x = 0 and x = 3 quarters (x = 1 and 2 are handled by form
// in ExecuteMainForm). Each returns true when it set PC itself.
// ---------------------------------------------------------------------------
template <Mode M>
Z80_HOT bool JumpRelative(uint16_t pc) {
    const uint16_t target = Plus(pc, 2 + Displacement(pc, 1));
    SetMemptr<M>(target);
    return JumpTo(target, 5);
}

// Bits 5 and 3 of SCF and CCF on the Zilog NMOS chip: (Q ^ F) | A. After an
// instruction that computed flags Q is F, and A alone shows; otherwise the
// bits F already had stay as well.
template <Mode M>
Z80_HOT uint8_t ScfCcfXy() {
    if constexpr (M == Mode::Silicon) {
        const uint8_t f = Regs().f;
        return alu::Xy(static_cast<uint8_t>((theMachine.machineState.q ^ f) | Regs().a));
    }
    return 0;
}

template <Mode M>
Z80_HOT bool ExecuteQuarter0(uint8_t op, uint16_t pc) {
    RegisterSet& r = Regs();
    const int y = (op >> 3) & 7;
    const int p = y >> 1;
    switch (op & 7) {
        case 0:
            switch (y) {
                case 0: return false;                             // NOP
                case 1: ExchangeAccumulators<M>(); return false;  // EX AF,AF'
                case 2:                                           // DJNZ d: +5 when B != 0
                    if (--r.b != 0) return JumpRelative<M>(pc);
                    return false;
                case 3: return JumpRelative<M>(pc);  // JR d
                default:                             // JR cc,d
                    if (Condition(y - 4)) return JumpRelative<M>(pc);
                    return false;
            }
        case 1:
            if (y & 1) {  // ADD HL,p: H C from the add, N 0, S Z P/V kept
                const uint16_t hl = PairHL();
                const alu::Result16 res =
                    alu::Add16(hl, ReadRegisterPair(p), CurrentF<M>() & (FlagS | FlagZ | FlagPV));
                SetMemptr<M>(Plus(hl, 1));
                SetHL(res.value);
                StoreF<M>(res.f | Xy<M>(res.value >> 8));
            } else {  // LD p,nn
                WriteRegisterPair(p, WordAt(pc, 1));
            }
            return false;
        case 2: {
            // The internal address register: the address after the one used, or
            // for a store of A that address's low byte under A.
            const auto afterStore = [&](uint16_t a) {
                SetMemptr<M>(static_cast<uint16_t>(r.a << 8 | ((a + 1) & 0xFF)));
            };
            // nn is read once, before the store: a store over its own operand
            // bytes leaves MEMPTR at the address the instruction was given.
            const uint16_t nn = WordAt(pc, 1);
            switch (y) {
                case 0:  // LD (BC),A
                    WriteByte(PairBC(), r.a);
                    afterStore(PairBC());
                    break;
                case 1:  // LD A,(BC)
                    r.a = ReadByte(PairBC());
                    SetMemptr<M>(Plus(PairBC(), 1));
                    break;
                case 2:  // LD (DE),A
                    WriteByte(PairDE(), r.a);
                    afterStore(PairDE());
                    break;
                case 3:  // LD A,(DE)
                    r.a = ReadByte(PairDE());
                    SetMemptr<M>(Plus(PairDE(), 1));
                    break;
                case 4:  // LD (nn),HL
                    WriteWord(nn, PairHL());
                    SetMemptr<M>(Plus(nn, 1));
                    break;
                case 5:  // LD HL,(nn)
                    SetHL(ReadWord(nn));
                    SetMemptr<M>(Plus(nn, 1));
                    break;
                case 6:  // LD (nn),A
                    WriteByte(nn, r.a);
                    afterStore(nn);
                    break;
                default:  // LD A,(nn)
                    r.a = ReadByte(nn);
                    SetMemptr<M>(Plus(nn, 1));
                    break;
            }
            return false;
        }
        case 3:  // INC p / DEC p: no flags
            WriteRegisterPair(p, Plus(ReadRegisterPair(p), (y & 1) ? -1 : 1));
            return false;
        case 4: {  // INC r: C kept
            const alu::Result8 res = alu::Inc8(ReadRegister8(y), Carry());
            WriteRegister8(y, res.value);
            StoreF<M>(res.f | Xy<M>(res.value));
            return false;
        }
        case 5: {  // DEC r: C kept
            const alu::Result8 res = alu::Dec8(ReadRegister8(y), Carry());
            WriteRegister8(y, res.value);
            StoreF<M>(res.f | Xy<M>(res.value));
            return false;
        }
        case 6: WriteRegister8(y, ByteAt(pc, 1)); return false;  // LD r,n
        default: break;
    }
    switch (y) {
        case 4: {  // DAA
            const alu::Result8 res = alu::Daa(r.a, CurrentF<M>());
            StoreAF<M>(res.value, res.f | Xy<M>(res.value));
            break;
        }
        case 5: {  // CPL: H 1, N 1
            const auto a = static_cast<uint8_t>(~r.a);
            StoreAF<M>(a, (CurrentF<M>() & ~alu::FlagsXY) | FlagH | FlagN | Xy<M>(a));
            break;
        }
        case 6:  // SCF: C 1, H 0, N 0
            StoreF<M>((CurrentF<M>() & (FlagS | FlagZ | FlagPV)) | FlagC | ScfCcfXy<M>());
            break;
        case 7:  // CCF: H takes the old C, C inverted, N 0
        {
            const uint8_t f = CurrentF<M>();
            StoreF<M>((f & (FlagS | FlagZ | FlagPV)) | (f & FlagC ? FlagH : FlagC) | ScfCcfXy<M>());
            break;
        }
        default: {  // RLCA RRCA RLA RRA: H N 0, C out, S Z P/V kept
            const alu::Result8 res =
                alu::RotateA(y, r.a, CurrentF<M>() & (FlagS | FlagZ | FlagPV | FlagC));
            StoreAF<M>(res.value, res.f | Xy<M>(res.value));
            break;
        }
    }
    return false;
}

template <Mode M>
Z80_HOT bool ExecuteQuarter3(uint8_t op, uint16_t pc) {
    MachineState& m = theMachine.machineState;
    RegisterSet& r = Regs();
    const int y = (op >> 3) & 7;
    const int p = y >> 1;
    const auto ret = [&](uint8_t extraStates) {
        const uint16_t target = Pop();
        SetMemptr<M>(target);
        return JumpTo(target, extraStates);
    };
    switch (op & 7) {
        case 0:  // RET cc: +6 when taken
            if (Condition(y)) return ret(6);
            return false;
        case 1:
            switch (y) {
                case 1: return ret(6);                         // RET
                case 3: ExchangeRegisterSets(); return false;  // EXX
                case 5: return JumpTo(PairHL(), 0);            // JP (HL)
                case 7: m.sp = PairHL(); return false;         // LD SP,HL
                case 6: {  // POP AF: the flag bytes follow F; bits 5 and 3 are not kept
                    // (on the silicon processor they are)
                    const uint16_t af = Pop();
                    const uint8_t kept = M == Mode::Silicon ? 0xFF : UsedFlagBits;
                    StoreAF<M>(static_cast<uint8_t>(af >> 8), static_cast<uint8_t>(af) & kept);
                    // F loaded is not F computed: Q stays clear.
                    if constexpr (M == Mode::Silicon) m.q = 0;
                    return false;
                }
                default: WriteRegisterPair(p, Pop()); return false;  // POP BC/DE/HL
            }
        case 2:  // JP cc,nn
            SetMemptr<M>(WordAt(pc, 1));
            if (Condition(y)) return JumpTo(WordAt(pc, 1), 0);
            return false;
        case 3:
            switch (y) {
                case 0:  // JP nn
                    SetMemptr<M>(WordAt(pc, 1));
                    return JumpTo(WordAt(pc, 1), 0);
                case 1: ExecuteCb<M>(pc); return false;  // CB prefix
                case 2: {                                // OUT (n),A
                    const uint8_t n = ByteAt(pc, 1);
                    if constexpr (M == Mode::Silicon) {
                        // The chip puts A on the high address byte.
                        Output(static_cast<uint16_t>(r.a << 8 | n), r.a);
                        SetMemptr<M>(static_cast<uint16_t>(r.a << 8 | ((n + 1) & 0xFF)));
                    } else {
                        // NOTE: the cell is 00nn; the Z80 would put A on the high address byte.
                        Output(n, r.a);
                    }
                    return false;
                }
                case 3: {  // IN A,(n): cell 00nn (on the silicon processor A * 256 + n)
                    const uint8_t n = ByteAt(pc, 1);
                    uint16_t port = n;
                    if constexpr (M == Mode::Silicon) {
                        port = static_cast<uint16_t>(r.a << 8 | n);
                        SetMemptr<M>(Plus(port, 1));
                    }
                    r.a = Input(port);
                    return false;
                }
                case 4: {  // EX (SP),HL
                    const uint16_t top = ReadWord(m.sp);
                    WriteWord(m.sp, PairHL());
                    SetHL(top);
                    SetMemptr<M>(top);
                    return false;
                }
                case 5: {  // EX DE,HL
                    const uint16_t de = PairDE();
                    SetDE(PairHL());
                    SetHL(de);
                    return false;
                }
                case 6: m.iff1 = m.iff2 = false; return false;  // DI
                default: m.iff1 = m.iff2 = true; return false;  // EI
            }
        case 4:  // CALL cc,nn: +7 when taken
            SetMemptr<M>(WordAt(pc, 1));
            if (Condition(y)) return CallTo(WordAt(pc, 1), Plus(pc, 3));
            return false;
        case 5:
            switch (y) {
                case 1:  // CALL nn
                    SetMemptr<M>(WordAt(pc, 1));
                    return CallTo(WordAt(pc, 1), Plus(pc, 3));
                case 3: return ExecuteIndex<M>(pc, m.ix);          // DD prefix
                case 5: return ExecuteEd<M>(pc);                   // ED prefix
                case 7: return ExecuteIndex<M>(pc, m.iy);          // FD prefix
                case 6: Push(PairAF()); return false;              // PUSH AF
                default: Push(ReadRegisterPair(p)); return false;  // PUSH BC/DE/HL
            }
        case 6: {  // ALU A,n
            const uint8_t n = ByteAt(pc, 1);
            const alu::Result8 res = alu::AluOp(y, r.a, n, Carry());
            uint8_t xy = 0;
            if constexpr (M == Mode::Silicon) xy = alu::AluXy(y, res.value, n);
            StoreAF<M>(res.value, res.f | xy);
            return false;
        }
        default:  // RST p: pushes the address after it
            Push(Plus(pc, 1));
            SetMemptr<M>(op & 0x38);
            return JumpTo(op & 0x38, 0);
    }
}

template <Mode M>
Z80_HOT bool ExecuteMainForm(uint8_t op, uint16_t pc) {
    switch (op >> 6) {
        case 0: return ExecuteQuarter0<M>(op, pc);
        case 1:  // LD r,r' (either side may be (HL)); 76 is HALT
            if (op == 0x76) {
                // PC still moves past the HALT: the address after it is what an
                // interrupt pushes.
                theMachine.machineState.halted = true;
                return false;
            }
            WriteRegister8((op >> 3) & 7, ReadRegister8(op & 7));
            return false;
        case 2: {  // ADD ADC SUB SBC AND XOR OR CP with r
            RegisterSet& r = Regs();
            const uint8_t s = ReadRegister8(op & 7);
            const alu::Result8 res = alu::AluOp(op >> 3, r.a, s, Carry());
            uint8_t xy = 0;
            if constexpr (M == Mode::Silicon) xy = alu::AluXy(op >> 3, res.value, s);
            StoreAF<M>(res.value, res.f | xy);
            return false;
        }
        default: return ExecuteQuarter3<M>(op, pc);
    }
}

template <Mode M>
struct MainOps {
    template <int Op>
    struct Instance {
        // Steps 3, 4, 7 and the PC part of 8 for one opcode; false when the
        // instruction does not exist. Unprefixed opcodes know their clock states
        // and length at compile time; a prefix looks them up by its second byte.
        // The length is taken before the instruction runs: one that overwrites
        // itself still moves PC by its original length.
        //
        // The instruction's own clock states go to clock: the machine's counter
        // for Step, a register of the batch loop for a batch (added to the
        // machine where the batch ends). A counter in memory that every
        // instruction adds to made each one wait for the store of the one
        // before. What a taken jump or a block repetition adds still goes to
        // the machine's counter at once: that is rare enough to cost nothing.
        //
        // next gets the address of the instruction after it: the batch keeps
        // PC in a register and stores it only where it ends; Step stores it.
        Z80_BATCH_INLINE static bool Count(uint16_t pc, TStateCounter& clock, uint16_t& next) {
            uint8_t t = tables::MainStates[Op];
            uint8_t length = tables::MainLength[Op];
            if constexpr (tables::MainStates[Op] >= tables::ContinueIndexStates) {
                t = InstructionTStatesIn<M>(pc);
                if (t == 0) return false;
                length = InstructionLengthIn<M>(pc);
            }
            clock += t;
            // Q clears for every instruction that computes no flags; the ones
            // that do set it as they store F. SCF and CCF read it first.
            if constexpr (M == Mode::Silicon && Op != 0x37 && Op != 0x3F)
                theMachine.machineState.q = 0;
            next = ExecuteMainForm<M>(Op, pc) ? theMachine.machineState.pc : Plus(pc, length);
            return true;
        }
        Z80_HOT static bool Run(uint16_t pc) {
            uint16_t next;
            if (!Count(pc, theMachine.tStateCounter, next)) return false;
            theMachine.machineState.pc = next;
            return true;
        }
    };
};
using MainHandler = bool (*)(uint16_t pc);
template <Mode M>
constexpr std::array<MainHandler, 256> MainHandlers =
    HandlerTable<MainHandler, MainOps<M>::template Instance>();

// The unprefixed handlers in eight groups of 32 by the top three opcode bits,
// each group with a table and a call of its own. One call for all 256 opcodes
// ran a third slower than the old cascade of switches: the branch predictor
// could not tell the targets of a single indirect call apart. Eight call sites
// behind three compares did best (four and sixteen measured slower). Groups 2
// and 3 are LD r,r', which ExecuteMain mostly runs inline.
template <Mode M, int Group>
struct MainGroup {
    static constexpr std::array<MainHandler, 32> Handlers = [] {
        std::array<MainHandler, 32> part{};
        for (int i = 0; i < 32; ++i) part[i] = MainHandlers<M>[Group * 32 + i];
        return part;
    }();
};
template <Mode M, int Group>
Z80_HOT bool RunGroup(uint8_t op, uint16_t pc) {
    return MainGroup<M, Group>::Handlers[op & 31](pc);
}
// Runs the instruction at pc; false when it does not exist. Written as plain
// ifs: a select of the table before one call would undo the eight sites.
template <Mode M>
Z80_HOT bool ExecuteMain(uint8_t op, uint16_t pc) {
    if (op < 0x80) {
        if (op < 0x40) {
            if (op < 0x20) return RunGroup<M, 0>(op, pc);
            return RunGroup<M, 1>(op, pc);
        }
        // LD r,r' (a fifth of all instructions) runs by form right here, its
        // register codes being offsets into the set: 4% faster than its call.
        // The ALU forms 80-BF measured slower this way.
        if (op == 0x76) return RunGroup<M, 3>(op, pc);  // HALT
        theMachine.tStateCounter += tables::MainStates[op];
        WriteRegister8((op >> 3) & 7, ReadRegister8(op & 7));
        if constexpr (M == Mode::Silicon) theMachine.machineState.q = 0;
        theMachine.machineState.pc = Plus(pc, 1);
        return true;
    }
    if (op < 0xC0) {
        if (op < 0xA0) return RunGroup<M, 4>(op, pc);
        return RunGroup<M, 5>(op, pc);
    }
    if (op < 0xE0) return RunGroup<M, 6>(op, pc);
    return RunGroup<M, 7>(op, pc);
}

// One instruction, then the interrupt and stop checks. A step allocates nothing
// and calls its hooks unchecked: they are never null.
template <Mode M>
Z80_HOT void StepIn() {
    MachineState& m = theMachine.machineState;
    constexpr bool Silicon = M == Mode::Silicon;
    uint8_t lastOpcode = 0x76;
    bool interruptible = true;
    bool readsIff2 = false;  // LD A,I or LD A,R (ED 57, ED 5F)
    if (!m.halted) {
        const uint16_t pc = m.pc;
        const uint8_t op = ReadByte(pc);
        uint8_t effectiveOp = op;
        CountFetches<M>(1);
        if constexpr (Silicon) {
            // No interrupt follows a prefix, also one that changes nothing, and
            // none follows EI behind such a prefix.
            if ((op | 0x20) == 0xFD) {
                const uint8_t next = ReadByte(static_cast<uint16_t>(pc + 1));
                if (tables::IsPrefix(next)) interruptible = false;
                if (next == 0xFB) effectiveOp = next;
            }
            readsIff2 = op == 0xED && (ByteAt(pc, 1) | 0x08) == 0x5F;
        }
        // Taken first: the instruction may overwrite its own bytes.
        const TraceEntry ran = InstructionAt(pc, M);
        if (!ExecuteMain<M>(op, pc)) {
            // NOTE: undocumented opcodes are refused; the step changes nothing at all.
            theMachine.runStatus.undefinedOpcode = true;
            return;
        }
        theMachine.runStatus.undefinedOpcode = false;
        // Recorded after the instruction ran, which reads and writes nothing of the trace.
        RecordTrace(ran);
        // F is rebuilt as each instruction writes its flags (StoreAF), and POP AF
        // and EX AF,AF' drop bits 5 and 3 themselves; what is left is an edit of F
        // (UnpackFlags keeps bit 5), which the first instruction after it clears.
        // The silicon processor keeps them all.
        if constexpr (!Silicon) Regs().f &= UsedFlagBits;
        SyncFlagBytes(Regs());
        lastOpcode = effectiveOp;
    } else if constexpr (Silicon) {
        // The halted chip runs NOPs: 4 states and one fetch each.
        theMachine.tStateCounter += tables::MainStates[0x00];
        CountFetches<M>(1);
        m.q = 0;
    }
    // NOTE: while halted the documented processor counts no clock states.
    // No interrupt is accepted right after EI.
    if (((m.iff1 && m.intLine) || m.nmiRequest) && lastOpcode != 0xFB && interruptible) {
        const bool maskable = !m.nmiRequest;
        AcceptInterrupts(lastOpcode);
        // LD A,I and LD A,R copy IFF2 into P/V late on the NMOS chip: a maskable
        // interrupt accepted right behind them has cleared it by then.
        if (Silicon && maskable && !m.iff1 && readsIff2) {
            Regs().f &= static_cast<uint8_t>(~alu::FlagPV);
            Regs().flagPV = 0;
        }
    }
    TestStop();
}

}  // namespace

void Step() {
    if (processorMode == Mode::Silicon)
        StepIn<Mode::Silicon>();
    else
        StepIn<Mode::Documented>();
}

// ---------------------------------------------------------------------------
// The batch run. One loop runs instruction after instruction with the checks
// of a run folded into the end of each; the instruction bodies are MainOp's,
// the same Step runs. With GCC and Clang every opcode has a label of its own
// that ends with its own copy of the step end and the jump to the next opcode's
// label, so each indirect jump predicts from the opcode it follows; elsewhere a
// switch with one shared step end does the same work (measured on the ZEXDOC
// load tests: 31 host instructions per Z80 instruction with the labels, 36
// with the switch, and the switch's speed far less steady).
// ---------------------------------------------------------------------------

#if defined(__GNUC__) && !defined(Z80_SWITCH_DISPATCH)
#define Z80_THREADED 1
#else
#define Z80_THREADED 0
#endif

bool ThreadedDispatch() {
    return Z80_THREADED;
}

namespace {

// The ED forms that leave the batch: RETN (it may let an interrupt in) and
// every input, so that a port question is asked from Step with the trace up to
// date and the run's keys handled in between.
// On the silicon processor RETI and the mirrors of RETN restore IFF1 as well,
// and LD R,A and LD A,R meet R.
template <Mode M>
constexpr std::array<bool, 256> EdLeavesBatch = [] {
    std::array<bool, 256> table{};
    for (int y = 0; y < 8; ++y) table[0x40 | y << 3] = true;  // IN r,(C)
    for (int op : {0x45, 0xA2, 0xAA, 0xB2, 0xBA}) table[op] = true;
    if (M == Mode::Silicon) {
        for (int y = 0; y < 8; ++y) table[0x45 | y << 3] = true;
        // R is brought up to date only when the batch ends.
        table[0x4F] = table[0x5F] = true;
    }
    return table;
}();

// What the batch does with one opcode after running it (or instead of it).
enum class Outcome : uint8_t { Next, Halted, Leave, Undefined };

// The instructions the batch hands to Step unrun. EI and IN A,(n): no
// interrupt after EI, and the port question.
template <Mode M, int Op>
Z80_BATCH_INLINE bool LeavesBatch(uint16_t pc) {
    if constexpr (Op == 0xFB || Op == 0xDB) return true;
    if constexpr (Op == 0xED) return EdLeavesBatch<M>[ByteAt(pc, 1)];
    // A prefix that changes nothing runs the instruction behind it in the same
    // step, which may be EI, an input or HALT: Step takes them all.
    if constexpr (M == Mode::Silicon && (Op == 0xDD || Op == 0xFD))
        return tables::IgnoresIndexPrefix(ByteAt(pc, 1));
    return false;
}

template <Mode M, int Op>
Z80_BATCH_INLINE Outcome BatchInstruction(uint16_t pc, TStateCounter& clock, uint16_t& next) {
    if constexpr (Op == 0xFB || Op == 0xDB) {
        return Outcome::Leave;
    } else {
        if (LeavesBatch<M, Op>(pc)) return Outcome::Leave;
        // The opcode fetch of each instruction is added to R when the batch ends
        // (the second fetch of a prefixed one its handler counts at once).
        // An output's hook may look at PC: the batch's own is stored for it.
        if constexpr (Op == 0xD3 || Op == 0xED) theMachine.machineState.pc = pc;
        if (!MainOps<M>::template Instance<Op>::Count(pc, clock, next)) return Outcome::Undefined;
        return Op == 0x76 ? Outcome::Halted : Outcome::Next;
    }
}

// The unprefixed opcodes that can write memory: stores through HL, BC, DE and
// nn, INC/DEC (HL), the pushes, calls and restarts, EX (SP),HL, and every
// prefix (their second byte is not known at this point). A watched run
// compares after these only.
constexpr bool MayWriteMemory(int op) {
    if (op >= 0x70 && op <= 0x77) return op != 0x76;  // LD (HL),r
    if (op >= 0xC0 && ((op & 7) == 4 || (op & 7) == 7 || (op & 0xCF) == 0xC5))
        return true;  // CALL cc, RST, PUSH
    constexpr uint8_t Others[] = {0x02, 0x12, 0x22, 0x32, 0x34, 0x35, 0x36,
                                  0xCD, 0xE3, 0xCB, 0xDD, 0xED, 0xFD};
    for (uint8_t other : Others)
        if (op == other) return true;
    return false;
}
// RET and RET cc; RETI is an ED form.
constexpr bool IsReturnOpcode(int op) {
    return op == 0xC9 || (op & 0xC7) == 0xC0;
}

// The free run writes a trace entry as one word: address, then bytes, then mode.
static_assert(std::endian::native == std::endian::little && offsetof(TraceEntry, address) == 0 &&
              offsetof(TraceEntry, bytes) == 2 && offsetof(TraceEntry, mode) == 6);

// Whether a watched block changed after an opcode that can write memory (the
// others cannot have changed one); noticed says so to the batch's end.
template <int Op>
Z80_HOT bool WatchNoticed(const BatchWatches& watches, BatchStop& noticed) {
    if constexpr (MayWriteMemory(Op)) {
        if (watches.Changed()) {
            noticed = BatchStop::Watch;
            return true;
        }
    }
    return false;
}

// The free run: the trace, breakpoints and, when any is on, the conditions.
template <Mode M, bool Trace, bool Conditions>
struct FreeRun {
    const StopConditions& conditions;
    // The trace entry of the instruction that has left instructions still to
    // run after it is (end - left) mod TraceSize: the batch's count stands in
    // for a ring index of its own, one value fewer to keep in a register.
    uint32_t end = 0;
    // What a breakpoint test that holds reports.
    static constexpr BatchStop StopAt = BatchStop::Breakpoint;

    // Checks that only some opcodes need, before and after the instruction;
    // Noticed ends the batch after it (see CheckedRun).
    //
    // The trace entry is taken before the instruction runs, which may overwrite
    // its own bytes, and written to the ring at once: kept in a register across
    // the instruction, it cost every instruction more. An instruction that the
    // batch hands to Step, and an undefined one, write none: the ring stays as
    // Step expects it.
    template <int Op>
    Z80_HOT void Before(uint16_t pc, uint32_t left) {
        if constexpr (Trace) {
            if constexpr (Op == 0xED || Op == 0xDD || Op == 0xFD) {
                if (LeavesBatch<M, Op>(pc) || InstructionTStatesIn<M>(pc) == 0) return;
            }
            if constexpr (!(Op == 0xFB || Op == 0xDB))
                EntryOf(left) = std::bit_cast<TraceEntry>(EntryAt<Op>(pc));
        }
    }
    template <int Op>
    Z80_HOT bool Noticed() {
        return false;
    }

    // clock: the states the batch has not yet added to the machine's counter;
    // op: the opcode that ran (a constant at each opcode's own label).
    void Start(uint32_t limit) { end = theMachine.traceRing.head + limit; }
    Z80_HOT TraceEntry& EntryOf(uint32_t left) const {
        return theMachine.traceRing.entries[(end - left) & (TraceSize - 1)];
    }
    Z80_HOT void Record(uint16_t /*pc*/, uint16_t /*next*/, TStateCounter /*clock*/,
                        uint32_t /*left*/, uint8_t /*op*/) {}
    // The trace entry of the instruction at pc as one word (address, bytes,
    // mode), as InstructionAt makes it. An unprefixed opcode is a constant at
    // its label and its length known: a one-byte instruction reads nothing, a
    // longer one its operand bytes. Four bytes loaded whatever the length cost
    // the recorded batch about 15 % (the prefixed forms still load them, in
    // one load).
    template <int Op>
    Z80_HOT static uint64_t EntryAt(uint16_t pc) {
        constexpr uint64_t ModeBits = uint64_t{static_cast<uint8_t>(M)} << 8 * offsetof(TraceEntry, mode);
        constexpr uint64_t Opcode = uint64_t{Op} << 8 * offsetof(TraceEntry, bytes);
        constexpr uint8_t Length = tables::MainLength[Op];
        constexpr int Operand = 8 * (offsetof(TraceEntry, bytes) + 1);
        if constexpr (Length == 1) return pc | Opcode | ModeBits;
        if constexpr (Length == 2) return pc | Opcode | uint64_t{ByteAt(pc, 1)} << Operand | ModeBits;
        if constexpr (Length == 3) return pc | Opcode | uint64_t{WordAt(pc, 1)} << Operand | ModeBits;
        if (pc > AddressSpace - MaxInstructionBytes) [[unlikely]]
            return std::bit_cast<uint64_t>(InstructionAt(pc, M));
        uint32_t bytes;
        std::memcpy(&bytes, MemoryBytes() + pc, sizeof bytes);
        return pc | uint64_t{bytes} << 16 | ModeBits;
    }
    Z80_HOT bool Stops(uint16_t pc) const {
        if (IsStopMark(pc)) return true;
        if constexpr (Conditions) return conditions.FirstHolding() >= 0;
        return false;
    }
    BatchStop Finish(uint32_t steps, BatchStop stop) {
        if (steps == 0) return stop;
        if constexpr (Trace) {
            theMachine.traceRing.head =
                static_cast<uint16_t>((theMachine.traceRing.head + steps) & (TraceSize - 1));
            theMachine.traceRing.recorded += steps;
            const uint32_t count = theMachine.traceRing.count + steps;
            theMachine.traceRing.count =
                static_cast<uint16_t>(count < TraceSize - 1 ? count : TraceSize - 1);
        }
        // The last instruction that ran left runStatus as Step would have: the
        // stop test at its PC, repeated here once for the whole batch.
        if (TestStopAt(conditions))
            stop = theMachine.runStatus.stopReason & 0x80 ? BatchStop::Breakpoint
                                                          : BatchStop::Condition;
        return stop;
    }
};

// The free run with the checks of the other long runs: watches, and step
// out's return. A batch that stops for either reports it (Watch, Returned),
// after the stop test at the new PC has set runStatus as Step would.
template <Mode M, bool Trace, bool Conditions>
struct CheckedRun : FreeRun<M, Trace, Conditions> {
    // A copy: the loop keeps it beside its other state, where no store to
    // memory can reach it.
    BatchWatches watches;
    StepOutCheck stepOut;
    uint16_t spBefore = 0;
    uint8_t edSecond = 0;
    BatchStop noticed = BatchStop::Count;

    template <int Op>
    Z80_HOT void Before(uint16_t pc, uint32_t left) {
        FreeRun<M, Trace, Conditions>::template Before<Op>(pc, left);
        if constexpr (IsReturnOpcode(Op) || Op == 0xED) spBefore = theMachine.machineState.sp;
        if constexpr (Op == 0xED) edSecond = ByteAt(pc, 1);
    }
    template <int Op>
    Z80_HOT bool Noticed() {
        if (WatchNoticed<Op>(watches, noticed)) return true;
        // A return taken pops its address; one not taken leaves SP alone. RETN
        // never gets here (it goes to Step), RETI does on the documented processor.
        if constexpr (IsReturnOpcode(Op) || Op == 0xED) {
            const uint16_t sp = theMachine.machineState.sp;
            if (stepOut.on && (Op != 0xED || edSecond == 0x4D) && sp == Plus(spBefore, 2) &&
                sp > stepOut.startSP) {
                noticed = BatchStop::Returned;
                return true;
            }
        }
        return false;
    }
    BatchStop Finish(uint32_t steps, BatchStop stop) {
        const BatchStop tested = FreeRun<M, Trace, Conditions>::Finish(steps, stop);
        return stop == BatchStop::Watch || stop == BatchStop::Returned ? stop : tested;
    }
};

// The free run that also profiles: each instruction's clock states, read off
// the running count (the machine's and the batch's own), go to the address it ran at, and a taken
// call or return is noted for the debugger's frames. The opcode is the one that ran, known at its
// label, so a CALL whose push overwrote its own opcode is still a call.
template <Mode M, bool Trace, bool Conditions>
struct ProfiledRun : FreeRun<M, Trace, Conditions> {
    ProfileCounters& counters;
    TStateCounter last = theMachine.tStateCounter;
    uint32_t steps = 0;

    Z80_HOT void Record(uint16_t pc, uint16_t next, TStateCounter clock, uint32_t left,
                        uint8_t op) {
        FreeRun<M, Trace, Conditions>::Record(pc, next, clock, left, op);
        const TStateCounter now = theMachine.tStateCounter + clock;
        AddressCost& cost = counters.perAddress[pc];
        cost.tStates += now - last;
        ++cost.instructions;
        last = now;
        ++steps;
        if (MayTransfer[op]) [[unlikely]]
            Note(pc, next, op, now);
    }
    // SP before the instruction follows from whether it transferred: calls and
    // returns leave the flags alone, so a conditional one's condition still
    // tells. Cheaper than keeping SP after every instruction.
    void Note(uint16_t pc, uint16_t next, uint8_t op, TStateCounter now) {
        const uint16_t sp = theMachine.machineState.sp;
        const uint8_t op2 = ByteAt(pc, 1);
        const bool conditional = (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC0;
        const bool taken = !conditional || Condition((op >> 3) & 7);
        const bool call = op == 0xCD || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC7;
        const auto before = static_cast<uint16_t>(taken ? (call ? sp + 2 : sp - 2) : sp);
        const Transfer kind = ClassifyTransfer(op, op2, before, sp);
        if (kind == Transfer::None) return;
        counters.notes[counters.noteCount++] = {kind,  pc, next, before, sp,
                                                steps, now};
    }
};

// Over's inner run: nothing recorded, no stop test, only the return.
struct OverRun {
    uint16_t returnAddress;
    uint16_t callerSP;
    static constexpr BatchStop StopAt = BatchStop::Returned;

    template <int Op>
    Z80_HOT void Before(uint16_t, uint32_t) {}
    template <int Op>
    Z80_HOT bool Noticed() {
        return false;
    }
    void Start(uint32_t) {}
    Z80_HOT void Record(uint16_t, uint16_t, TStateCounter, uint32_t, uint8_t) {}
    Z80_HOT bool Stops(uint16_t pc) const {
        return pc == returnAddress && theMachine.machineState.sp == callerSP;
    }
    BatchStop Finish(uint32_t, BatchStop stop) { return stop; }
};

// Over's inner run with watches.
struct WatchedOverRun : OverRun {
    const BatchWatches& watches;
    BatchStop noticed = BatchStop::Count;

    template <int Op>
    Z80_HOT bool Noticed() {
        return WatchNoticed<Op>(watches, noticed);
    }
};

// The opcodes 00-FF, for the labels, the jump table and the switch cases.
// clang-format off
#define Z80_ROW(M, h)                                                          \
    M(0x##h##0) M(0x##h##1) M(0x##h##2) M(0x##h##3)                            \
    M(0x##h##4) M(0x##h##5) M(0x##h##6) M(0x##h##7)                            \
    M(0x##h##8) M(0x##h##9) M(0x##h##A) M(0x##h##B)                            \
    M(0x##h##C) M(0x##h##D) M(0x##h##E) M(0x##h##F)
#define Z80_ALL_OPCODES(M)                                                     \
    Z80_ROW(M, 0) Z80_ROW(M, 1) Z80_ROW(M, 2) Z80_ROW(M, 3)                    \
    Z80_ROW(M, 4) Z80_ROW(M, 5) Z80_ROW(M, 6) Z80_ROW(M, 7)                    \
    Z80_ROW(M, 8) Z80_ROW(M, 9) Z80_ROW(M, A) Z80_ROW(M, B)                    \
    Z80_ROW(M, C) Z80_ROW(M, D) Z80_ROW(M, E) Z80_ROW(M, F)
// clang-format on

// The end of every instruction that completes: the trace entry for the PC it
// ran at, the count, the stop test at the new PC.
//
// The count is tested first, where its decrement already set the flags the
// branch needs; the batch's last instruction takes the stop test at counted.
#define Z80_END_OF_STEP(op)                   \
    policy.Record(pc, next, clock, left, op); \
    pc = next;                                \
    if (--left == 0) [[unlikely]]             \
        goto counted;                         \
    if (policy.Stops(pc)) [[unlikely]]        \
    goto stopped

#if Z80_THREADED
#define Z80_DISPATCH() goto* labels[mem[pc]]
#define Z80_LABEL(op) op_##op:
#define Z80_NEXT(op)     \
    Z80_END_OF_STEP(op); \
    Z80_DISPATCH()
#define Z80_LABEL_ADDRESS(op) &&op_##op,
#else
#define Z80_LABEL(op) case op:
#define Z80_NEXT(op) break
#endif

#define Z80_BATCH_OPCODE(op)                                        \
    Z80_LABEL(op) {                                                 \
        policy.template Before<op>(pc, left);                       \
        const Outcome outcome = BatchInstruction<M, op>(pc, clock, next); \
        if (outcome == Outcome::Next) {                             \
            if (policy.template Noticed<op>()) [[unlikely]] {       \
                noticedOp = op;                                     \
                goto noticed;                                       \
            }                                                       \
            Z80_NEXT(op);                                           \
        }                                                           \
        if (outcome == Outcome::Halted) goto halted;                \
        if (outcome == Outcome::Leave) goto leave;                  \
        goto undefined;                                             \
    }

template <Mode M, typename Policy>
BatchResult BatchLoop(uint32_t limit, Policy policy) {
    MachineState& m = theMachine.machineState;
    // The processor halted, or able to take an interrupt after this instruction:
    // Step's end-of-step work. Inside a batch neither can start, since the
    // instructions that could start them (EI, RETN, an input whose question may
    // leave a key) end it and the interrupt lines change only between batches.
    if (m.halted || (m.iff1 && m.intLine) || m.nmiRequest) return {BatchStop::SlowPath, 0};
    const uint8_t* const mem = MemoryBytes();
    // An edit may have left bits 5 and 3 in F; Step clears them after the first
    // instruction, and so does this, unless nothing runs at all. The silicon
    // processor keeps them.
    const uint8_t editedF = Regs().f;
    if constexpr (M == Mode::Documented) Regs().f &= UsedFlagBits;
    uint32_t left = limit;
    policy.Start(limit);
    uint16_t pc = m.pc;       // stored back where the batch ends
    uint16_t next = pc;       // the instruction's successor, see MainOps
    TStateCounter clock = 0;  // the instructions' own states, see MainOps
    uint8_t noticedOp = 0;    // the opcode whose check ended the batch
    BatchStop stop = BatchStop::Count;
#if Z80_THREADED
    static const void* const labels[256] = {Z80_ALL_OPCODES(Z80_LABEL_ADDRESS)};
    Z80_DISPATCH();
    Z80_ALL_OPCODES(Z80_BATCH_OPCODE)
#else
    for (;;) {
        const uint8_t opcode = mem[pc];
        switch (opcode) { Z80_ALL_OPCODES(Z80_BATCH_OPCODE) }
        Z80_END_OF_STEP(opcode);
    }
#endif
halted:
    // HALT may also end where the run stops (a breakpoint, Over's return).
    policy.Record(pc, next, clock, left, 0x76);
    --left;
    pc = next;
    if (policy.Stops(pc)) goto stopped;
    stop = BatchStop::Halt;
    goto finish;
stopped:
    stop = Policy::StopAt;
    goto finish;
noticed:
    // The instruction ran to its end; what it did ends the batch.
    policy.Record(pc, next, clock, left, noticedOp);
    --left;
    pc = next;
    if constexpr (requires { policy.noticed; }) stop = policy.noticed;
    goto finish;
counted:
    if (policy.Stops(pc)) goto stopped;
    stop = BatchStop::Count;
    goto finish;
leave:
    stop = BatchStop::SlowPath;
    goto finish;
undefined:
    theMachine.runStatus.undefinedOpcode = true;
    stop = BatchStop::Undefined;
finish:
    // pc: the next instruction's (the one not run, where the batch hands back).
    m.pc = pc;
    const uint32_t steps = limit - left;
    theMachine.tStateCounter += clock;
    CountFetches<M>(steps);
    if (steps == 0) {
        Regs().f = editedF;
        return {stop, 0};
    }
    SyncFlagBytes(Regs());
    if (stop != BatchStop::Undefined) theMachine.runStatus.undefinedOpcode = false;
    return {policy.Finish(steps, stop), steps};
}

#undef Z80_ROW
#undef Z80_ALL_OPCODES
#undef Z80_END_OF_STEP
#undef Z80_DISPATCH
#undef Z80_LABEL
#undef Z80_NEXT
#undef Z80_LABEL_ADDRESS
#undef Z80_BATCH_OPCODE

}  // namespace

void StopConditions::Add(int index, bool word, uint16_t value) {
    const detail::RegisterPlace place = detail::ConditionRegisters[static_cast<size_t>(index)];
    uint16_t mask = word ? 0xFFFF : 0x00FF;
    if (place.byte) {
        // A word condition on a byte register holds only for a value below 100h.
        if ((value & mask) > 0xFF) return;
        mask &= 0x00FF;
    }
    entries_[static_cast<size_t>(count_++)] = {mask, static_cast<uint16_t>(value & mask),
                                               place.offset, static_cast<uint8_t>(index)};
}

bool BatchWatches::Add(uint16_t first, uint32_t size, const uint8_t* before) {
    if (count_ == MaxBlocks) return false;
    Block& b = blocks_[static_cast<size_t>(count_++)];
    if (size > 8 || count_ > 1) more_ = true;
    if (size > 8) {
        b = {first, size, before, 0, 0};
        return true;
    }
    // Eight bytes from at hold the block, also at the top of memory.
    const auto at = static_cast<uint16_t>(first < AddressSpace - 8 ? first : AddressSpace - 8);
    b = {at, size, nullptr, 0, 0};
    for (uint32_t k = 0; k < size; ++k) {
        const unsigned shift = 8 * (first - at + k);
        b.mask |= uint64_t{0xFF} << shift;
        b.word |= uint64_t{before[k]} << shift;
    }
    if (count_ == 1) {
        firstAt_ = b.at;
        firstMask_ = b.mask;
        firstWord_ = b.word;
    }
    return true;
}

bool BatchWatches::ChangedInAny() const {
    const uint8_t* mem = MemoryBytes();
    for (int k = 0; k < count_; ++k) {
        const Block& b = blocks_[static_cast<size_t>(k)];
        if (b.before == nullptr) {
            uint64_t now;
            std::memcpy(&now, mem + b.at, sizeof now);
            if ((now & b.mask) != b.word) return true;
        } else if (std::memcmp(mem + b.at, b.before, b.size) != 0) {
            return true;
        }
    }
    return false;
}

bool TestStopAt(const StopConditions& conditions) {
    RunStatus& s = theMachine.runStatus;
    const bool breakpoint = IsStopMark(theMachine.machineState.pc);
    s.atStop = breakpoint;
    s.stopReason = static_cast<uint8_t>(breakpoint << 7);
    const int k = conditions.FirstHolding();
    if (k >= 0) {
        s.atStop = true;
        s.stopReason = static_cast<uint8_t>(s.stopReason + 1);
        s.matchedCondition = static_cast<uint8_t>(k);
    }
    return s.atStop;
}

namespace {

template <Mode M>
BatchResult RunBatchIn(uint32_t limit, const StopConditions& conditions) {
    const bool trace = theMachine.traceRing.recording;
    if (conditions.Empty()) {
        if (trace) return BatchLoop<M>(limit, FreeRun<M, true, false>{conditions});
        return BatchLoop<M>(limit, FreeRun<M, false, false>{conditions});
    }
    if (trace) return BatchLoop<M>(limit, FreeRun<M, true, true>{conditions});
    return BatchLoop<M>(limit, FreeRun<M, false, true>{conditions});
}

}  // namespace

BatchResult RunBatch(uint32_t limit, const StopConditions& conditions) {
    if (processorMode == Mode::Silicon) return RunBatchIn<Mode::Silicon>(limit, conditions);
    return RunBatchIn<Mode::Documented>(limit, conditions);
}

namespace {

template <Mode M>
BatchResult RunCheckedBatchIn(uint32_t limit, const StopConditions& conditions,
                              const BatchWatches* watches, StepOutCheck stepOut) {
    const BatchWatches none;
    const BatchWatches& w = watches ? *watches : none;
    const bool trace = theMachine.traceRing.recording;
    if (conditions.Empty()) {
        if (trace) return BatchLoop<M>(limit, CheckedRun<M, true, false>{{conditions}, w, stepOut});
        return BatchLoop<M>(limit, CheckedRun<M, false, false>{{conditions}, w, stepOut});
    }
    if (trace) return BatchLoop<M>(limit, CheckedRun<M, true, true>{{conditions}, w, stepOut});
    return BatchLoop<M>(limit, CheckedRun<M, false, true>{{conditions}, w, stepOut});
}

template <Mode M>
BatchResult RunProfiledBatchIn(uint32_t limit, const StopConditions& conditions,
                               ProfileCounters& counters) {
    const bool trace = theMachine.traceRing.recording;
    if (conditions.Empty()) {
        if (trace) return BatchLoop<M>(limit, ProfiledRun<M, true, false>{{conditions}, counters});
        return BatchLoop<M>(limit, ProfiledRun<M, false, false>{{conditions}, counters});
    }
    if (trace) return BatchLoop<M>(limit, ProfiledRun<M, true, true>{{conditions}, counters});
    return BatchLoop<M>(limit, ProfiledRun<M, false, true>{{conditions}, counters});
}

}  // namespace

BatchResult RunCheckedBatch(uint32_t limit, const StopConditions& conditions,
                            const BatchWatches* watches, StepOutCheck stepOut) {
    if (processorMode == Mode::Silicon)
        return RunCheckedBatchIn<Mode::Silicon>(limit, conditions, watches, stepOut);
    return RunCheckedBatchIn<Mode::Documented>(limit, conditions, watches, stepOut);
}

BatchResult RunWatchedOverBatch(uint32_t limit, uint16_t returnAddress, uint16_t callerSP,
                                const BatchWatches& watches) {
    const WatchedOverRun run{{returnAddress, callerSP}, watches};
    if (processorMode == Mode::Silicon) return BatchLoop<Mode::Silicon>(limit, run);
    return BatchLoop<Mode::Documented>(limit, run);
}

BatchResult RunProfiledBatch(uint32_t limit, const StopConditions& conditions,
                             ProfileCounters& counters) {
    if (limit > ProfileCounters::NoteCapacity - counters.noteCount)
        limit = ProfileCounters::NoteCapacity - counters.noteCount;
    if (limit == 0) return {BatchStop::Count, 0};
    if (processorMode == Mode::Silicon)
        return RunProfiledBatchIn<Mode::Silicon>(limit, conditions, counters);
    return RunProfiledBatchIn<Mode::Documented>(limit, conditions, counters);
}

BatchResult RunOverBatch(uint32_t limit, uint16_t returnAddress, uint16_t callerSP) {
    if (processorMode == Mode::Silicon)
        return BatchLoop<Mode::Silicon>(limit, OverRun{returnAddress, callerSP});
    return BatchLoop<Mode::Documented>(limit, OverRun{returnAddress, callerSP});
}

}  // namespace machine
