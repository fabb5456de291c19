#include "machine/executor.h"

#include <cstring>
#include <utility>

#include "machine/alu.h"
#include "machine/hooks.h"

namespace machine {

namespace {

using alu::FlagC;
using alu::FlagH;
using alu::FlagN;
using alu::FlagPV;
using alu::FlagS;
using alu::FlagZ;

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
    WritePort(PairBC(), ReadByte(hl));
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
            if (y != 6) WritePort(PairBC(), Register8(y));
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
                case 0: return false;                // NOP
                case 1: ExchangeAF(); return false;  // EX AF,AF'
                case 2:                              // DJNZ d: +5 when B != 0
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
                case 6: {  // POP AF: the flag bytes follow F, as UnpackFlags sets them
                    const uint16_t af = Pop();
                    StoreAF(static_cast<uint8_t>(af >> 8), static_cast<uint8_t>(af));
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
                    WritePort(ByteAt(pc, 1), r.a);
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
    static bool Run(uint16_t pc) {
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
        // F is rebuilt as each instruction writes its flags (StoreAF). What can
        // still stand in F are bits 5 and 3 from F stored by POP AF, EX AF,AF' or
        // an edit (UnpackFlags keeps bit 5); clearing them gives what PackFlags would.
        Regs().f &= 0xD7;
        lastOpcode = op;
    }
    // No interrupt is accepted right after EI.
    if (((m.iff1 && m.intLine) || m.nmiRequest) && lastOpcode != 0xFB) AcceptInterrupts(lastOpcode);
    TestStop();
}

}  // namespace machine
