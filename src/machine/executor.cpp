#include "machine/executor.h"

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

// F as PackFlags builds it: bits 5 and 3 are not modelled.
constexpr uint8_t UsedFlagBits = 0xD7;

// Each opcode gets its own copy of the handler below, compiled with the opcode
// as a constant: the decoding by form (x, y, z, register codes) folds away and
// a step dispatches with three compares and one indexed call (ExecuteMain)
// instead of a cascade of switches.
#define Z80_HOT [[gnu::always_inline]] inline
template <typename Handler, template <int> typename Instance, size_t... Ops>
constexpr std::array<Handler, 256> MakeHandlers(std::index_sequence<Ops...>) {
    return {Instance<Ops>::Run...};
}
template <typename Handler, template <int> typename Instance>
constexpr std::array<Handler, 256> HandlerTable() {
    return MakeHandlers<Handler, Instance>(std::make_index_sequence<256>());
}

// F as the flag bytes stand (any non-zero byte is a set flag), for the
// instructions that keep some flags; they mask it, and the compiler reads only
// the bytes that survive the mask.
Z80_HOT uint8_t CurrentF() {
    const RegisterSet& r = Regs();
    return static_cast<uint8_t>((r.flagS ? FlagS : 0) | (r.flagZ ? FlagZ : 0) |
                                (r.flagH ? FlagH : 0) | (r.flagPV ? FlagPV : 0) |
                                (r.flagN ? FlagN : 0) | (r.flagC ? FlagC : 0));
}
// Every flag change of an instruction ends here: the ALU computes F, and F with
// the six flag bytes it stands for and A beside them go to the register set in
// one 8-byte store. Storing the bytes one by one and packing F from them
// stalled on those stores and cost a third of the step.
Z80_HOT void StoreAF(uint8_t a, uint8_t f) {
    const uint64_t word = FlagBytes[f] | uint64_t{a} << 56;
    std::memcpy(&Regs(), &word, sizeof word);
}
Z80_HOT void StoreF(uint8_t f) {
    StoreAF(Regs().a, f);
}
Z80_HOT uint8_t Carry() {
    return Regs().flagC != 0;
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
    machineState.sp = Plus(machineState.sp, -2);
    WriteWord(machineState.sp, w);
}
Z80_HOT uint16_t Pop() {
    const uint16_t w = ReadWord(machineState.sp);
    machineState.sp = Plus(machineState.sp, 2);
    return w;
}

// cc by bits 5-3: NZ Z NC C PO PE P M.
Z80_HOT bool Condition(int cc) {
    const RegisterSet& r = Regs();
    uint8_t flag = 0;
    switch (cc >> 1) {
        case 0: flag = r.flagZ; break;
        case 1: flag = r.flagC; break;
        case 2: flag = r.flagPV; break;
        default: flag = r.flagS; break;
    }
    return (flag != 0) == ((cc & 1) != 0);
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
    machineState.pc = target;
    tStateCounter += extraStates;
    return true;
}
Z80_HOT bool CallTo(uint16_t target, uint16_t returnAddress) {
    Push(returnAddress);
    return JumpTo(target, 7);
}

// ---------------------------------------------------------------------------
// CB group: op2 = kk kkk rrr
//   k 0-7   RLC RRC RL RR SLA SRA (none) SRL   S Z P/V from v, H N 0, C out   8 / (HL) 15
//   k 8-15  BIT b,r                            Z = !bit, H 1, N 0            8 / (HL) 12
//   k 16-23 RES b,r / k 24-31 SET b,r          no flags                      8 / (HL) 15
// ---------------------------------------------------------------------------
// The bit/shift operation k on v; returns the byte to write back.
Z80_HOT uint8_t BitGroup(int k, uint8_t v) {
    if (k < 8) {
        const alu::Result8 res = alu::Shift(k, v, Carry());
        StoreF(res.f);
        return res.value;
    }
    const int b = k & 7;
    if (k < 16) {
        StoreF(alu::Bit(b, v, CurrentF()));
        return v;
    }
    if (k < 24) return ClearBit(v, b);
    return SetBit(v, b);
}

template <int Op2>
struct CbOp {
    static void Run() {
        constexpr int k = Op2 >> 3;
        constexpr int reg = Op2 & 7;
        const uint8_t v = ReadRegister8(reg);
        const uint8_t result = BitGroup(k, v);
        if (k < 8 || k >= 16) WriteRegister8(reg, result);
    }
};
using CbHandler = void (*)();
constexpr std::array<CbHandler, 256> CbHandlers = HandlerTable<CbHandler, CbOp>();

Z80_HOT void ExecuteCb(uint16_t pc) {
    CbHandlers[ByteAt(pc, 1)]();
}

// ---------------------------------------------------------------------------
// Block transfers, searches, input and output (ED A0-BB). One body each; the
// repeating forms loop inside the step, 21 states for every repetition that
// goes on and 16 for the last (already counted by the table).
// ---------------------------------------------------------------------------
Z80_HOT void TransferBody(int dir) {  // LDI / LDD: H N 0, P/V = BC != 0
    const uint16_t hl = PairHL(), de = PairDE();
    WriteByte(de, ReadByte(hl));
    SetHL(Plus(hl, dir));
    SetDE(Plus(de, dir));
    const uint16_t bc = Plus(PairBC(), -1);
    SetBC(bc);
    StoreF(static_cast<uint8_t>((CurrentF() & (FlagS | FlagZ | FlagC)) | (bc != 0 ? FlagPV : 0)));
}

Z80_HOT void CompareBody(int dir) {  // CPI / CPD: S Z H from A - (HL), N 1, P/V = BC != 0, C kept
    RegisterSet& r = Regs();
    const uint16_t hl = PairHL();
    const alu::Result8 res = alu::Sub8(r.a, ReadByte(hl), 0);
    SetHL(Plus(hl, dir));
    const uint16_t bc = Plus(PairBC(), -1);
    SetBC(bc);
    StoreF(static_cast<uint8_t>((res.f & (FlagS | FlagZ | FlagH)) | FlagN | (bc != 0 ? FlagPV : 0) |
                                (CurrentF() & FlagC)));
}

Z80_HOT void InputBody(int dir) {  // INI / IND: N 1, Z = (B = 0), the rest kept
    RegisterSet& r = Regs();
    const uint16_t hl = PairHL();
    WriteByte(hl, PortInput(PairBC()));
    --r.b;
    SetHL(Plus(hl, dir));
    StoreF(static_cast<uint8_t>((CurrentF() & (FlagS | FlagH | FlagPV | FlagC)) | FlagN |
                                (r.b == 0 ? FlagZ : 0)));
}

Z80_HOT void OutputBody(int dir) {  // OUTI / OUTD: N 1, Z = (B = 0)
    RegisterSet& r = Regs();
    const uint16_t hl = PairHL();
    // NOTE: the port is addressed with B before its decrement (the Z80 puts the
    // decremented B on the bus), so OTIR with B = 2 writes cells 02nn and 01nn.
    PortOutput(PairBC(), ReadByte(hl));
    --r.b;
    SetHL(Plus(hl, dir));
    StoreF(static_cast<uint8_t>((CurrentF() & (FlagS | FlagH | FlagPV | FlagC)) | FlagN |
                                (r.b == 0 ? FlagZ : 0)));
}

Z80_HOT void ExecuteBlock(uint8_t op2) {
    const int dir = (op2 & 0x08) ? -1 : 1;
    const bool repeat = (op2 & 0x10) != 0;
    RegisterSet& r = Regs();
    uint32_t repetitions = 0;
    switch (op2 & 3) {
        case 0:  // LDI LDD LDIR LDDR
            TransferBody(dir);
            if (repeat)
                while (PairBC() != 0) TransferBody(dir), ++repetitions;
            break;
        case 1:  // CPI CPD CPIR CPDR: a repetition stops at a match too
            CompareBody(dir);
            if (repeat)
                while (PairBC() != 0 && !r.flagZ) CompareBody(dir), ++repetitions;
            break;
        case 2:  // INI IND INIR INDR
            InputBody(dir);
            if (repeat)
                while (r.b != 0) InputBody(dir), ++repetitions;
            break;
        default:  // OUTI OUTD OTIR OTDR
            OutputBody(dir);
            if (repeat)
                while (r.b != 0) OutputBody(dir), ++repetitions;
            break;
    }
    tStateCounter += 21 * repetitions;
}

// ---------------------------------------------------------------------------
// ED group (only the defined second bytes get here; the table refuses the rest).
//   40-7F by z = bits 2-0: IN r,(C) / OUT (C),r 12, SBC/ADC HL,p 15,
//         LD (nn),p / LD p,(nn) 20, NEG 8, RETN/RETI 14, IM 8, LD I/R 9, RRD/RLD 18
//   A0-BB block instructions 16 (+21 per further repetition)
// ---------------------------------------------------------------------------
Z80_HOT bool ExecuteEdForm(uint8_t op2, uint16_t pc) {
    MachineState& m = machineState;
    RegisterSet& r = Regs();
    if (op2 >= 0xA0) {
        ExecuteBlock(op2);
        return false;
    }
    const int y = (op2 >> 3) & 7;
    const int p = y >> 1;
    switch (op2 & 7) {
        case 0: {  // IN r,(C): S Z P/V from the cell, H N 0. IN (C) (70): H and C kept
            const uint8_t v = ReadPort(PairBC());
            const uint8_t kept = CurrentF() & (y != 6 ? FlagC : FlagH | FlagC);
            if (y != 6) Register8(y) = v;
            StoreF(alu::SignZeroParity[v] | kept);
            return false;
        }
        case 1:  // OUT (C),r; 71 does nothing
            if (y != 6) PortOutput(PairBC(), Register8(y));
            return false;
        case 2: {  // SBC HL,p (q = 0) / ADC HL,p (q = 1)
            const alu::Result16 res = (y & 1) ? alu::Adc16(PairHL(), ReadRegisterPair(p), Carry())
                                              : alu::Sbc16(PairHL(), ReadRegisterPair(p), Carry());
            SetHL(res.value);
            StoreF(res.f);
            return false;
        }
        case 3: {  // LD (nn),p / LD p,(nn)
            const uint16_t nn = WordAt(pc, 2);
            if (y & 1)
                WriteRegisterPair(p, ReadWord(nn));
            else
                WriteWord(nn, ReadRegisterPair(p));
            return false;
        }
        case 4: {  // NEG: 0 - A
            const alu::Result8 res = alu::Sub8(0, r.a, 0);
            StoreAF(res.value, res.f);
            return false;
        }
        case 5:  // RETN (45) restores IFF1; RETI (4D) leaves the flip-flops. 14 in all.
            if (op2 == 0x45) m.iff1 = m.iff2;
            return JumpTo(Pop(), 0);
        case 6:  // IM 0 / IM 1 / IM 2 (46 56 5E)
            m.interruptMode = op2 == 0x46 ? 0 : op2 == 0x56 ? 1 : 2;
            return false;
        default: break;
    }
    switch (op2) {
        case 0x47: m.i = r.a; break;  // LD I,A
        case 0x4F: m.r = r.a; break;  // LD R,A
        case 0x57:                    // LD A,I
        case 0x5F: {                  // LD A,R: S Z from A, H N 0, P/V = IFF2
            // NOTE: R is never advanced by fetches, so LD A,R reads what was last stored.
            const uint8_t a = op2 == 0x57 ? m.i : m.r;
            StoreAF(a, alu::SignZero[a] | (m.iff2 ? FlagPV : 0) | (CurrentF() & FlagC));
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
            StoreAF(newA, alu::SignZeroParity[newA] | (CurrentF() & FlagC));
            break;
        }
    }
    return false;
}

template <int Op2>
struct EdOp {
    static bool Run(uint16_t pc) { return ExecuteEdForm(Op2, pc); }
};
using EdHandler = bool (*)(uint16_t pc);
constexpr std::array<EdHandler, 256> EdHandlers = HandlerTable<EdHandler, EdOp>();

Z80_HOT bool ExecuteEd(uint16_t pc) {
    return EdHandlers[ByteAt(pc, 1)](pc);
}

// ---------------------------------------------------------------------------
// DD / FD group on X = IX or IY (one handler, X passed by reference). H and L
// named in these instructions are the ordinary registers.
//   ADD X,p 15; LD X,nn 14; LD (nn),X / LD X,(nn) 20; INC/DEC X 10;
//   INC/DEC (X+d) 23; LD (X+d),n 19; LD r,(X+d) / LD (X+d),r 19; ALU (X+d) 19;
//   CB group on (X+d) 23, BIT 20; POP X 14; EX (SP),X 23; PUSH X 15; JP (X) 8;
//   LD SP,X 10
// ---------------------------------------------------------------------------
Z80_HOT bool ExecuteIndexForm(uint8_t op2, uint16_t pc, uint16_t& x) {
    RegisterSet& r = Regs();
    const auto indexed = [&] { return Plus(x, Displacement(pc, 2)); };
    const int y = (op2 >> 3) & 7;
    switch (op2) {
        case 0x09:
        case 0x19:
        case 0x29:
        case 0x39: {  // ADD X,BC/DE/X/SP
            const int p = y >> 1;
            const uint16_t operand = p == 2 ? x : ReadRegisterPair(p);
            const alu::Result16 res = alu::Add16(x, operand, CurrentF() & (FlagS | FlagZ | FlagPV));
            x = res.value;
            StoreF(res.f);
            return false;
        }
        case 0x21: x = WordAt(pc, 2); return false;            // LD X,nn
        case 0x22: WriteWord(WordAt(pc, 2), x); return false;  // LD (nn),X
        case 0x2A: x = ReadWord(WordAt(pc, 2)); return false;  // LD X,(nn)
        case 0x23: x = Plus(x, 1); return false;               // INC X
        case 0x2B: x = Plus(x, -1); return false;              // DEC X
        case 0x34:
        case 0x35: {  // INC (X+d) / DEC (X+d)
            const uint16_t a = indexed();
            const alu::Result8 res =
                op2 == 0x34 ? alu::Inc8(ReadByte(a), Carry()) : alu::Dec8(ReadByte(a), Carry());
            WriteByte(a, res.value);
            StoreF(res.f);
            return false;
        }
        case 0x36: WriteByte(indexed(), ByteAt(pc, 3)); return false;  // LD (X+d),n
        case 0x76: return false;  // no instruction behind it, but three bytes long and counted
        case 0xCB: {              // bit and shift group on (X+d)
            const uint8_t op3 = ByteAt(pc, 3);
            // NOTE: with a register field other than (HL) the Z80 would also copy the
            // result into that register; these undocumented forms do nothing here.
            if ((op3 & 7) != 6) return false;
            const uint16_t a = indexed();
            const int k = op3 >> 3;
            const uint8_t result = BitGroup(k, ReadByte(a));
            if (k < 8 || k >= 16) WriteByte(a, result);
            return false;
        }
        case 0xE1: x = Pop(); return false;  // POP X
        case 0xE3: {                         // EX (SP),X
            const uint16_t top = ReadWord(machineState.sp);
            WriteWord(machineState.sp, x);
            x = top;
            return false;
        }
        case 0xE5: Push(x); return false;              // PUSH X
        case 0xE9: return JumpTo(x, 0);                // JP (X)
        case 0xF9: machineState.sp = x; return false;  // LD SP,X
        default: break;
    }
    // What is left are the (X+d) forms of LD r,(X+d), LD (X+d),r and the ALU.
    if ((op2 & 0xC0) == 0x40) {
        if (y == 6)
            WriteByte(indexed(), Register8(op2 & 7));  // LD (X+d),r
        else
            Register8(y) = ReadByte(indexed());  // LD r,(X+d)
    } else {
        const alu::Result8 res = alu::AluOp(y, r.a, ReadByte(indexed()), Carry());
        StoreAF(res.value, res.f);
    }
    return false;
}

template <int Op2>
struct IndexOp {
    static bool Run(uint16_t pc, uint16_t& x) { return ExecuteIndexForm(Op2, pc, x); }
};
using IndexHandler = bool (*)(uint16_t pc, uint16_t& x);
constexpr std::array<IndexHandler, 256> IndexHandlers = HandlerTable<IndexHandler, IndexOp>();

Z80_HOT bool ExecuteIndex(uint16_t pc, uint16_t& x) {
    return IndexHandlers[ByteAt(pc, 1)](pc, x);
}

// ---------------------------------------------------------------------------
// Unprefixed opcodes, x = 0 and x = 3 quarters (x = 1 and 2 are handled by form
// in ExecuteMainForm). Each returns true when it set PC itself.
// ---------------------------------------------------------------------------
Z80_HOT bool ExecuteQuarter0(uint8_t op, uint16_t pc) {
    RegisterSet& r = Regs();
    const int y = (op >> 3) & 7;
    const int p = y >> 1;
    switch (op & 7) {
        case 0:
            switch (y) {
                case 0: return false;  // NOP
                case 1:                // EX AF,AF': F' may hold bits 5 and 3 from an edit
                    ExchangeAF();
                    r.f &= UsedFlagBits;
                    return false;
                case 2:  // DJNZ d: +5 when B != 0
                    if (--r.b != 0) return JumpTo(Plus(pc, 2 + Displacement(pc, 1)), 5);
                    return false;
                case 3: return JumpTo(Plus(pc, 2 + Displacement(pc, 1)), 5);  // JR d
                default:                                                      // JR cc,d
                    if (Condition(y - 4)) return JumpTo(Plus(pc, 2 + Displacement(pc, 1)), 5);
                    return false;
            }
        case 1:
            if (y & 1) {  // ADD HL,p: H C from the add, N 0, S Z P/V kept
                const alu::Result16 res = alu::Add16(PairHL(), ReadRegisterPair(p),
                                                     CurrentF() & (FlagS | FlagZ | FlagPV));
                SetHL(res.value);
                StoreF(res.f);
            } else {  // LD p,nn
                WriteRegisterPair(p, WordAt(pc, 1));
            }
            return false;
        case 2:
            switch (y) {
                case 0: WriteByte(PairBC(), r.a); break;            // LD (BC),A
                case 1: r.a = ReadByte(PairBC()); break;            // LD A,(BC)
                case 2: WriteByte(PairDE(), r.a); break;            // LD (DE),A
                case 3: r.a = ReadByte(PairDE()); break;            // LD A,(DE)
                case 4: WriteWord(WordAt(pc, 1), PairHL()); break;  // LD (nn),HL
                case 5: SetHL(ReadWord(WordAt(pc, 1))); break;      // LD HL,(nn)
                case 6: WriteByte(WordAt(pc, 1), r.a); break;       // LD (nn),A
                default: r.a = ReadByte(WordAt(pc, 1)); break;      // LD A,(nn)
            }
            return false;
        case 3:  // INC p / DEC p: no flags
            WriteRegisterPair(p, Plus(ReadRegisterPair(p), (y & 1) ? -1 : 1));
            return false;
        case 4: {  // INC r: C kept
            const alu::Result8 res = alu::Inc8(ReadRegister8(y), Carry());
            WriteRegister8(y, res.value);
            StoreF(res.f);
            return false;
        }
        case 5: {  // DEC r: C kept
            const alu::Result8 res = alu::Dec8(ReadRegister8(y), Carry());
            WriteRegister8(y, res.value);
            StoreF(res.f);
            return false;
        }
        case 6: WriteRegister8(y, ByteAt(pc, 1)); return false;  // LD r,n
        default: break;
    }
    switch (y) {
        case 4: {  // DAA
            const alu::Result8 res = alu::Daa(r.a, CurrentF());
            StoreAF(res.value, res.f);
            break;
        }
        case 5:  // CPL: H 1, N 1
            StoreAF(static_cast<uint8_t>(~r.a), CurrentF() | FlagH | FlagN);
            break;
        case 6:  // SCF: C 1, H 0, N 0
            StoreF((CurrentF() & (FlagS | FlagZ | FlagPV)) | FlagC);
            break;
        case 7:  // CCF: H takes the old C, C inverted, N 0
        {
            const uint8_t f = CurrentF();
            StoreF((f & (FlagS | FlagZ | FlagPV)) | (f & FlagC ? FlagH : FlagC));
            break;
        }
        default: {  // RLCA RRCA RLA RRA: H N 0, C out, S Z P/V kept
            const alu::Result8 res =
                alu::RotateA(y, r.a, CurrentF() & (FlagS | FlagZ | FlagPV | FlagC));
            StoreAF(res.value, res.f);
            break;
        }
    }
    return false;
}

Z80_HOT bool ExecuteQuarter3(uint8_t op, uint16_t pc) {
    MachineState& m = machineState;
    RegisterSet& r = Regs();
    const int y = (op >> 3) & 7;
    const int p = y >> 1;
    switch (op & 7) {
        case 0:  // RET cc: +6 when taken
            if (Condition(y)) return JumpTo(Pop(), 6);
            return false;
        case 1:
            switch (y) {
                case 1: return JumpTo(Pop(), 6);               // RET
                case 3: ExchangeRegisterSets(); return false;  // EXX
                case 5: return JumpTo(PairHL(), 0);            // JP (HL)
                case 7: m.sp = PairHL(); return false;         // LD SP,HL
                case 6: {  // POP AF: the flag bytes follow F; bits 5 and 3 are not kept
                    const uint16_t af = Pop();
                    StoreAF(static_cast<uint8_t>(af >> 8), static_cast<uint8_t>(af) & UsedFlagBits);
                    return false;
                }
                default: WriteRegisterPair(p, Pop()); return false;  // POP BC/DE/HL
            }
        case 2:  // JP cc,nn
            if (Condition(y)) return JumpTo(WordAt(pc, 1), 0);
            return false;
        case 3:
            switch (y) {
                case 0: return JumpTo(WordAt(pc, 1), 0);  // JP nn
                case 1: ExecuteCb(pc); return false;      // CB prefix
                case 2:                                   // OUT (n),A
                    // NOTE: the cell is 00nn; the Z80 would put A on the high address byte.
                    PortOutput(ByteAt(pc, 1), r.a);
                    return false;
                case 3: r.a = PortInput(ByteAt(pc, 1)); return false;  // IN A,(n): cell 00nn
                case 4: {                                              // EX (SP),HL
                    const uint16_t top = ReadWord(m.sp);
                    WriteWord(m.sp, PairHL());
                    SetHL(top);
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
            if (Condition(y)) return CallTo(WordAt(pc, 1), Plus(pc, 3));
            return false;
        case 5:
            switch (y) {
                case 1: return CallTo(WordAt(pc, 1), Plus(pc, 3));  // CALL nn
                case 3: return ExecuteIndex(pc, m.ix);              // DD prefix
                case 5: return ExecuteEd(pc);                       // ED prefix
                case 7: return ExecuteIndex(pc, m.iy);              // FD prefix
                case 6: Push(PairAF()); return false;               // PUSH AF
                default: Push(ReadRegisterPair(p)); return false;   // PUSH BC/DE/HL
            }
        case 6: {  // ALU A,n
            const alu::Result8 res = alu::AluOp(y, r.a, ByteAt(pc, 1), Carry());
            StoreAF(res.value, res.f);
            return false;
        }
        default:  // RST p: pushes the address after it
            Push(Plus(pc, 1));
            return JumpTo(op & 0x38, 0);
    }
}

Z80_HOT bool ExecuteMainForm(uint8_t op, uint16_t pc) {
    switch (op >> 6) {
        case 0: return ExecuteQuarter0(op, pc);
        case 1:  // LD r,r' (either side may be (HL)); 76 is HALT
            if (op == 0x76) {
                // PC still moves past the HALT: the address after it is what an
                // interrupt pushes.
                machineState.halted = true;
                return false;
            }
            WriteRegister8((op >> 3) & 7, ReadRegister8(op & 7));
            return false;
        case 2: {  // ADD ADC SUB SBC AND XOR OR CP with r
            RegisterSet& r = Regs();
            const alu::Result8 res = alu::AluOp(op >> 3, r.a, ReadRegister8(op & 7), Carry());
            StoreAF(res.value, res.f);
            return false;
        }
        default: return ExecuteQuarter3(op, pc);
    }
}

template <int Op>
struct MainOp {
    // Steps 3, 4, 7 and the PC part of 8 for one opcode; false when the
    // instruction does not exist. Unprefixed opcodes know their clock states
    // and length at compile time; a prefix looks them up by its second byte.
    // The length is taken before the instruction runs: one that overwrites
    // itself still moves PC by its original length.
    Z80_HOT static bool Run(uint16_t pc) {
        uint8_t t = tables::MainStates[Op];
        uint8_t length = tables::MainLength[Op];
        if constexpr (tables::MainStates[Op] >= tables::ContinueIndexStates) {
            t = InstructionTStates(pc);
            if (t == 0) return false;
            length = InstructionLength(pc);
        }
        tStateCounter += t;
        if (!ExecuteMainForm(Op, pc)) machineState.pc = Plus(pc, length);
        return true;
    }
};
using MainHandler = bool (*)(uint16_t pc);
constexpr std::array<MainHandler, 256> MainHandlers = HandlerTable<MainHandler, MainOp>();

// The unprefixed handlers in eight groups of 32 by the top three opcode bits,
// each group with a table and a call of its own. One call for all 256 opcodes
// ran a third slower than the old cascade of switches: the branch predictor
// could not tell the targets of a single indirect call apart. Eight call sites
// behind three compares did best (four and sixteen measured slower). Groups 2
// and 3 are LD r,r', which ExecuteMain mostly runs inline.
template <int Group>
struct MainGroup {
    static constexpr std::array<MainHandler, 32> Handlers = [] {
        std::array<MainHandler, 32> part{};
        for (int i = 0; i < 32; ++i) part[i] = MainHandlers[Group * 32 + i];
        return part;
    }();
};
template <int Group>
Z80_HOT bool RunGroup(uint8_t op, uint16_t pc) {
    return MainGroup<Group>::Handlers[op & 31](pc);
}
// Runs the instruction at pc; false when it does not exist. Written as plain
// ifs: a select of the table before one call would undo the eight sites.
Z80_HOT bool ExecuteMain(uint8_t op, uint16_t pc) {
    if (op < 0x80) {
        if (op < 0x40) {
            if (op < 0x20) return RunGroup<0>(op, pc);
            return RunGroup<1>(op, pc);
        }
        // LD r,r' (a fifth of all instructions) runs by form right here, its
        // register codes being offsets into the set: 4% faster than its call.
        // The ALU forms 80-BF measured slower this way.
        if (op == 0x76) return RunGroup<3>(op, pc);  // HALT
        tStateCounter += tables::MainStates[op];
        WriteRegister8((op >> 3) & 7, ReadRegister8(op & 7));
        machineState.pc = Plus(pc, 1);
        return true;
    }
    if (op < 0xC0) {
        if (op < 0xA0) return RunGroup<4>(op, pc);
        return RunGroup<5>(op, pc);
    }
    if (op < 0xE0) return RunGroup<6>(op, pc);
    return RunGroup<7>(op, pc);
}

}  // namespace

// One instruction, then the interrupt and stop checks. A step allocates nothing
// and calls its hooks unchecked: they are never null.
void Step() {
    MachineState& m = machineState;
    // NOTE: while halted no clock states are counted (the Z80 would run NOPs).
    uint8_t lastOpcode = 0x76;
    if (!m.halted) {
        const uint16_t pc = m.pc;
        const uint8_t op = ReadByte(pc);
        // NOTE: R is not advanced by the fetch; only LD R,A and editing change it.
        if (!ExecuteMain(op, pc)) {
            // NOTE: undocumented opcodes are refused; the step changes nothing at all.
            runStatus.undefinedOpcode = true;
            return;
        }
        runStatus.undefinedOpcode = false;
        // Recorded after the instruction ran, which reads and writes nothing of the trace.
        RecordTrace(pc);
        // F is rebuilt as each instruction writes its flags (StoreAF), and POP AF
        // and EX AF,AF' drop bits 5 and 3 themselves; what is left is an edit of F
        // (UnpackFlags keeps bit 5), which the first instruction after it clears.
        Regs().f &= UsedFlagBits;
        lastOpcode = op;
    }
    // No interrupt is accepted right after EI.
    if (((m.iff1 && m.intLine) || m.nmiRequest) && lastOpcode != 0xFB) AcceptInterrupts(lastOpcode);
    TestStop();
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
constexpr std::array<bool, 256> EdLeavesBatch = [] {
    std::array<bool, 256> table{};
    for (int y = 0; y < 8; ++y) table[0x40 | y << 3] = true;  // IN r,(C)
    for (int op : {0x45, 0xA2, 0xAA, 0xB2, 0xBA}) table[op] = true;
    return table;
}();

// What the batch does with one opcode after running it (or instead of it).
enum class Outcome : uint8_t { Next, Halted, Leave, Undefined };

template <int Op>
Z80_HOT Outcome BatchInstruction(uint16_t pc) {
    // EI and IN A,(n) go to Step: no interrupt after EI, and the port question.
    if constexpr (Op == 0xFB || Op == 0xDB) {
        return Outcome::Leave;
    } else {
        if constexpr (Op == 0xED)
            if (EdLeavesBatch[ByteAt(pc, 1)]) return Outcome::Leave;
        if (!MainOp<Op>::Run(pc)) return Outcome::Undefined;
        return Op == 0x76 ? Outcome::Halted : Outcome::Next;
    }
}

// The free run: the trace, breakpoints and, when any is on, the conditions.
template <bool Trace, bool Conditions>
struct FreeRun {
    const StopConditions& conditions;
    uint16_t head = traceRing.head;

    Z80_HOT void Record(uint16_t pc) {
        if constexpr (Trace) {
            traceRing.entries[head] = pc;
            head = (head + 1) & (TraceSize - 1);
        }
    }
    Z80_HOT bool Stops(uint16_t pc) const {
        if (IsBreakpoint(pc)) return true;
        if constexpr (Conditions) return conditions.FirstHolding() >= 0;
        return false;
    }
    BatchStop Finish(uint32_t steps, BatchStop stop) {
        if (steps == 0) return stop;
        if constexpr (Trace) {
            traceRing.head = head;
            traceRing.recorded += steps;
            const uint32_t count = traceRing.count + steps;
            traceRing.count = static_cast<uint16_t>(count < TraceSize - 1 ? count : TraceSize - 1);
        }
        // The last instruction that ran left runStatus as Step would have: the
        // stop test at its PC, repeated here once for the whole batch.
        if (TestStopAt(conditions))
            stop = runStatus.stopReason & 0x80 ? BatchStop::Breakpoint : BatchStop::Condition;
        return stop;
    }
};

// Over's inner run: nothing recorded, no stop test, only the return.
struct OverRun {
    uint16_t returnAddress;
    uint16_t callerSP;

    Z80_HOT void Record(uint16_t) {}
    Z80_HOT bool Stops(uint16_t pc) const {
        return pc == returnAddress && machineState.sp == callerSP;
    }
    BatchStop Finish(uint32_t, BatchStop stop) { return stop; }
};

// The opcodes 00-FF, for the labels, the jump table and the switch cases.
#define Z80_ROW(M, h)                                                                       \
    M(0x##h##0)                                                                             \
    M(0x##h##1) M(0x##h##2) M(0x##h##3) M(0x##h##4) M(0x##h##5) M(0x##h##6) M(0x##h##7)     \
        M(0x##h##8) M(0x##h##9) M(0x##h##A) M(0x##h##B) M(0x##h##C) M(0x##h##D) M(0x##h##E) \
            M(0x##h##F)
#define Z80_ALL_OPCODES(M)                                                                  \
    Z80_ROW(M, 0)                                                                           \
    Z80_ROW(M, 1) Z80_ROW(M, 2) Z80_ROW(M, 3) Z80_ROW(M, 4) Z80_ROW(M, 5) Z80_ROW(M, 6)     \
        Z80_ROW(M, 7) Z80_ROW(M, 8) Z80_ROW(M, 9) Z80_ROW(M, A) Z80_ROW(M, B) Z80_ROW(M, C) \
            Z80_ROW(M, D) Z80_ROW(M, E) Z80_ROW(M, F)

// The end of every instruction that completes: the trace entry for the PC it
// ran at, the count, the stop test at the new PC.
#define Z80_END_OF_STEP()              \
    policy.Record(pc);                 \
    --left;                            \
    pc = m.pc;                         \
    if (policy.Stops(pc)) [[unlikely]] \
        goto stopped;                  \
    if (left == 0) [[unlikely]]        \
    goto counted

#if Z80_THREADED
#define Z80_DISPATCH() goto* labels[mem[pc]]
#define Z80_LABEL(op) op_##op:
#define Z80_NEXT()     \
    Z80_END_OF_STEP(); \
    Z80_DISPATCH()
#define Z80_LABEL_ADDRESS(op) &&op_##op,
#else
#define Z80_LABEL(op) case op:
#define Z80_NEXT() break
#endif

#define Z80_BATCH_OPCODE(op)                              \
    Z80_LABEL(op) {                                       \
        const Outcome outcome = BatchInstruction<op>(pc); \
        if (outcome == Outcome::Next) {                   \
            Z80_NEXT();                                   \
        }                                                 \
        if (outcome == Outcome::Halted) goto halted;      \
        if (outcome == Outcome::Leave) goto leave;        \
        goto undefined;                                   \
    }

template <typename Policy>
BatchResult BatchLoop(uint32_t limit, Policy policy) {
    MachineState& m = machineState;
    // The processor halted, or able to take an interrupt after this instruction:
    // Step's end-of-step work. Inside a batch neither can start, since the
    // instructions that could start them (EI, RETN, an input whose question may
    // leave a key) end it and the interrupt lines change only between batches.
    if (m.halted || (m.iff1 && m.intLine) || m.nmiRequest) return {BatchStop::SlowPath, 0};
    const uint8_t* const mem = MemoryBytes();
    // An edit may have left bits 5 and 3 in F; Step clears them after the first
    // instruction, and so does this, unless nothing runs at all.
    const uint8_t editedF = Regs().f;
    Regs().f &= UsedFlagBits;
    uint32_t left = limit;
    uint16_t pc = m.pc;
    BatchStop stop = BatchStop::Count;
#if Z80_THREADED
    static const void* const labels[256] = {Z80_ALL_OPCODES(Z80_LABEL_ADDRESS)};
    Z80_DISPATCH();
    Z80_ALL_OPCODES(Z80_BATCH_OPCODE)
#else
    for (;;) {
        switch (mem[pc]) { Z80_ALL_OPCODES(Z80_BATCH_OPCODE) }
        Z80_END_OF_STEP();
    }
#endif
halted:
    policy.Record(pc);
    --left;
    stop = BatchStop::Halt;
    goto finish;
stopped:
    stop = std::is_same_v<Policy, OverRun> ? BatchStop::Returned : BatchStop::Breakpoint;
    goto finish;
counted:
    stop = BatchStop::Count;
    goto finish;
leave:
    stop = BatchStop::SlowPath;
    goto finish;
undefined:
    runStatus.undefinedOpcode = true;
    stop = BatchStop::Undefined;
finish:
    const uint32_t steps = limit - left;
    if (steps == 0) {
        Regs().f = editedF;
        return {stop, 0};
    }
    if (stop != BatchStop::Undefined) runStatus.undefinedOpcode = false;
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

bool TestStopAt(const StopConditions& conditions) {
    RunStatus& s = runStatus;
    const bool breakpoint = IsBreakpoint(machineState.pc);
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

BatchResult RunBatch(uint32_t limit, const StopConditions& conditions) {
    const bool trace = traceRing.recording;
    if (conditions.Empty()) {
        if (trace) return BatchLoop(limit, FreeRun<true, false>{conditions});
        return BatchLoop(limit, FreeRun<false, false>{conditions});
    }
    if (trace) return BatchLoop(limit, FreeRun<true, true>{conditions});
    return BatchLoop(limit, FreeRun<false, true>{conditions});
}

BatchResult RunOverBatch(uint32_t limit, uint16_t returnAddress, uint16_t callerSP) {
    return BatchLoop(limit, OverRun{returnAddress, callerSP});
}

}  // namespace machine
