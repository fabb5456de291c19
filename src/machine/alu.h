// The arithmetic and logic of the Z80 as small pure functions: each takes its
// operands (and the flags it keeps) and returns the result with the new F, so
// the executor stores F and the six flag bytes in one go and tests can check
// every input.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine_state.h"

namespace machine::alu {

// The executor compiles every opcode separately; these must fold into each
// copy rather than stay calls (except in an unoptimised build, see Z80_HOT).
#ifdef __OPTIMIZE__
#define Z80_ALU [[gnu::always_inline]] constexpr
#else
#define Z80_ALU constexpr
#endif

// The bits of F. Bits 3 and 5 are left out here (the documented processor keeps
// them 0); the chip's rules for them are further down.
constexpr uint8_t FlagS = 0x80, FlagZ = 0x40, FlagH = 0x10, FlagPV = 0x04, FlagN = 0x02,
                  FlagC = 0x01;

// F spelt out as one 0/1 value per flag, for tests and for reading.
struct Flags {
    uint8_t s, z, h, pv, n, c;
};
constexpr Flags Unpacked(uint8_t f) {
    return {uint8_t(f >> 7 & 1), uint8_t(f >> 6 & 1), uint8_t(f >> 4 & 1),
            uint8_t(f >> 2 & 1), uint8_t(f >> 1 & 1), uint8_t(f & 1)};
}
constexpr uint8_t Packed(Flags x) {
    return static_cast<uint8_t>(x.s << 7 | x.z << 6 | x.h << 4 | x.pv << 2 | x.n << 1 | x.c);
}

struct Result8 {
    uint8_t value;
    uint8_t f;
    constexpr Flags flags() const { return Unpacked(f); }
};
struct Result16 {
    uint16_t value;
    uint8_t f;
    constexpr Flags flags() const { return Unpacked(f); }
};

// S and Z of every byte value, and the same with P/V as even parity: most
// results take their flags from one of these.
constexpr std::array<uint8_t, 256> MakeSignZero(bool withParity) {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
        table[v] = static_cast<uint8_t>((v & 0x80 ? FlagS : 0) | (v == 0 ? FlagZ : 0) |
                                        (withParity && ones % 2 == 0 ? FlagPV : 0));
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> SignZero = MakeSignZero(false);
inline constexpr std::array<uint8_t, 256> SignZeroParity = MakeSignZero(true);

// The carries of a sum or difference r of a and s, read back from the bits:
// bit 4 of a ^ s ^ r is the carry (borrow) into bit 4, bit 8 of r the carry out
// of bit 7, and the sign of the result against the operands' signs the overflow.
Z80_ALU uint8_t HalfCarry(unsigned a, unsigned s, unsigned r) {
    return (a ^ s ^ r) & FlagH;
}
Z80_ALU uint8_t CarryOut(unsigned r) {
    return (r >> 8) & FlagC;
}

// ADD A,s (carry 0) and ADC A,s.
Z80_ALU Result8 Add8(uint8_t a, uint8_t s, uint8_t carry) {
    const unsigned r = a + s + carry;
    const auto v = static_cast<uint8_t>(r);
    const uint8_t overflow = ((a ^ s ^ 0x80) & (a ^ r) & 0x80) >> 5;  // like signs, other result
    return {v, static_cast<uint8_t>(SignZero[v] | HalfCarry(a, s, r) | overflow | CarryOut(r))};
}

// SUB s (carry 0), SBC A,s, and CP s (the value is then dropped).
Z80_ALU Result8 Sub8(uint8_t a, uint8_t s, uint8_t carry) {
    const unsigned r = a - s - carry;
    const auto v = static_cast<uint8_t>(r);
    const uint8_t overflow = ((a ^ s) & (a ^ r) & 0x80) >> 5;  // unlike signs, result not a's
    return {
        v, static_cast<uint8_t>(SignZero[v] | HalfCarry(a, s, r) | overflow | FlagN | CarryOut(r))};
}

Z80_ALU Result8 Logic(uint8_t v, uint8_t h) {
    return {v, static_cast<uint8_t>(SignZeroParity[v] | h)};
}
Z80_ALU Result8 And8(uint8_t a, uint8_t s) {
    return Logic(a & s, FlagH);
}
Z80_ALU Result8 Xor8(uint8_t a, uint8_t s) {
    return Logic(a ^ s, 0);
}
Z80_ALU Result8 Or8(uint8_t a, uint8_t s) {
    return Logic(a | s, 0);
}

// The eight ALU forms by their 3-bit field: ADD ADC SUB SBC AND XOR OR CP.
// CP returns A unchanged.
Z80_ALU Result8 AluOp(int kind, uint8_t a, uint8_t s, uint8_t carry) {
    switch (kind & 7) {
        case 0: return Add8(a, s, 0);
        case 1: return Add8(a, s, carry);
        case 2: return Sub8(a, s, 0);
        case 3: return Sub8(a, s, carry);
        case 4: return And8(a, s);
        case 5: return Xor8(a, s);
        case 6: return Or8(a, s);
        default: return {a, Sub8(a, s, 0).f};
    }
}

// INC and DEC of a byte keep C (passed in as F's bit 0).
Z80_ALU Result8 Inc8(uint8_t v, uint8_t carry) {
    const auto r = static_cast<uint8_t>(v + 1);
    return {r, static_cast<uint8_t>(SignZero[r] | ((v & 0x0F) == 0x0F ? FlagH : 0) |
                                    (v == 0x7F ? FlagPV : 0) | carry)};
}
Z80_ALU Result8 Dec8(uint8_t v, uint8_t carry) {
    const auto r = static_cast<uint8_t>(v - 1);
    return {r, static_cast<uint8_t>(SignZero[r] | ((v & 0x0F) == 0 ? FlagH : 0) |
                                    (v == 0x80 ? FlagPV : 0) | FlagN | carry)};
}

// ADD HL,p / ADD IX,p: S, Z and P/V are kept from keep (the old F).
Z80_ALU Result16 Add16(uint16_t x, uint16_t p, uint8_t keep) {
    const unsigned r = x + p;
    return {static_cast<uint16_t>(r),
            static_cast<uint8_t>((keep & (FlagS | FlagZ | FlagPV)) |
                                 HalfCarry(x >> 8, p >> 8, r >> 8) | CarryOut(r >> 8))};
}
// S and Z of a 16-bit result.
Z80_ALU uint8_t SignZero16(uint16_t v) {
    return static_cast<uint8_t>((v >> 8 & FlagS) | (v == 0 ? FlagZ : 0));
}
Z80_ALU Result16 Adc16(uint16_t x, uint16_t p, uint8_t carry) {
    const unsigned r = x + p + carry;
    const auto v = static_cast<uint16_t>(r);
    const uint8_t overflow = ((x ^ p ^ 0x8000) & (x ^ r) & 0x8000) >> 13;
    return {v, static_cast<uint8_t>(SignZero16(v) | HalfCarry(x >> 8, p >> 8, r >> 8) | overflow |
                                    CarryOut(r >> 8))};
}
Z80_ALU Result16 Sbc16(uint16_t x, uint16_t p, uint8_t carry) {
    const unsigned r = x - p - carry;
    const auto v = static_cast<uint16_t>(r);
    const uint8_t overflow = ((x ^ p) & (x ^ r) & 0x8000) >> 13;
    return {v, static_cast<uint8_t>(SignZero16(v) | HalfCarry(x >> 8, p >> 8, r >> 8) | overflow |
                                    FlagN | CarryOut(r >> 8))};
}

// RLCA RRCA RLA RRA by bits 4-3 of the opcode; H and N cleared, S Z P/V kept
// from keep (the old F, whose C RLA and RRA shift in).
Z80_ALU Result8 RotateA(int kind, uint8_t a, uint8_t keep) {
    const uint8_t oldC = keep & FlagC;
    uint8_t v = 0, c = 0;
    switch (kind & 3) {
        case 0:
            c = a >> 7;
            v = static_cast<uint8_t>(a << 1 | c);
            break;
        case 1:
            c = a & 1;
            v = static_cast<uint8_t>(a >> 1 | c << 7);
            break;
        case 2:
            c = a >> 7;
            v = static_cast<uint8_t>(a << 1 | oldC);
            break;
        default:
            c = a & 1;
            v = static_cast<uint8_t>(a >> 1 | oldC << 7);
            break;
    }
    return {v, static_cast<uint8_t>((keep & (FlagS | FlagZ | FlagPV)) | c)};
}

// The CB shifts and rotates by k = bits 5-3: RLC RRC RL RR SLA SRA (6) SRL.
// k = 6 only appears in the indexed form, where the byte stays as it is.
Z80_ALU Result8 Shift(int k, uint8_t v, uint8_t carry) {
    uint8_t r = v, c = carry;
    switch (k & 7) {
        case 0:
            c = v >> 7;
            r = static_cast<uint8_t>(v << 1 | c);
            break;
        case 1:
            c = v & 1;
            r = static_cast<uint8_t>(v >> 1 | c << 7);
            break;
        case 2:
            c = v >> 7;
            r = static_cast<uint8_t>(v << 1 | carry);
            break;
        case 3:
            c = v & 1;
            r = static_cast<uint8_t>(v >> 1 | carry << 7);
            break;
        case 4:
            c = v >> 7;
            r = static_cast<uint8_t>(v << 1);
            break;
        case 5:
            c = v & 1;
            r = static_cast<uint8_t>(v >> 1 | (v & 0x80));
            break;
        // NOTE: the undocumented shift (SLL) is refused; DD CB d 36 leaves the byte alone.
        case 6: break;
        default:
            c = v & 1;
            r = v >> 1;
            break;
    }
    return {r, static_cast<uint8_t>(SignZeroParity[r] | c)};
}

// BIT b: only Z, H and N change; S, P/V and C are kept from keep (the old F).
Z80_ALU uint8_t Bit(int b, uint8_t v, uint8_t keep) {
    return static_cast<uint8_t>((keep & (FlagS | FlagPV | FlagC)) | (((v >> b) & 1) ? 0 : FlagZ) |
                                FlagH);
}

// ---------------------------------------------------------------------------
// Flag bits 5 (Y) and 3 (X), which the real chip sets and the documented
// processor leaves at 0. Most instructions copy them from the byte they
// produce; the rules below are the exceptions.
// ---------------------------------------------------------------------------
constexpr uint8_t FlagY = 0x20, FlagX = 0x08, FlagsXY = FlagY | FlagX;

Z80_ALU uint8_t Xy(uint8_t v) {
    return v & FlagsXY;
}
// The eight ALU forms: X and Y from the result, for CP from the operand.
Z80_ALU uint8_t AluXy(int kind, uint8_t value, uint8_t operand) {
    return Xy((kind & 7) == 7 ? operand : value);
}
// LDI LDD LDIR LDDR: n = A + the byte moved; X is bit 3 of n, Y its bit 1.
Z80_ALU uint8_t TransferXy(uint8_t a, uint8_t moved) {
    const auto n = static_cast<uint8_t>(a + moved);
    return static_cast<uint8_t>((n & FlagX) | ((n << 4) & FlagY));
}
// CPI CPD CPIR CPDR: n = A - (HL) - H of that compare; X bit 3 of n, Y bit 1.
Z80_ALU uint8_t CompareXy(uint8_t a, uint8_t v, uint8_t compareF) {
    const auto n = static_cast<uint8_t>(a - v - ((compareF & FlagH) ? 1 : 0));
    return static_cast<uint8_t>((n & FlagX) | ((n << 4) & FlagY));
}
// BIT b on the chip: Z and P/V set when the bit is 0, S when bit 7 is tested
// and set, H 1, N 0, C kept; X and Y come from xySource (the register tested,
// or for a byte in memory the high byte of the internal address register).
Z80_ALU uint8_t SiliconBit(int b, uint8_t v, uint8_t xySource, uint8_t keep) {
    const uint8_t tested = v & (1u << b);
    return static_cast<uint8_t>((keep & FlagC) | FlagH | Xy(xySource) |
                                (tested ? tested & FlagS : FlagZ | FlagPV));
}
// SLL (CB 30-37): shifts left and brings in a 1.
Z80_ALU Result8 Sll(uint8_t v) {
    const auto r = static_cast<uint8_t>(v << 1 | 1);
    return {r, static_cast<uint8_t>(SignZeroParity[r] | Xy(r) | (v >> 7))};
}
// INI IND OUTI OUTD on the chip: with k = the byte moved + addend (C +/- 1 for
// input, L after the step for output): H and C set when k passes 255, P/V the
// parity of (k & 7) ^ B, N bit 7 of the byte; S Z X Y from B after its decrement.
Z80_ALU uint8_t BlockIoFlags(uint8_t moved, uint8_t addend, uint8_t b) {
    const unsigned k = unsigned{moved} + addend;
    return static_cast<uint8_t>(SignZero[b] | Xy(b) | ((moved & 0x80) ? FlagN : 0) |
                                (k > 0xFF ? FlagH | FlagC : 0) |
                                (SignZeroParity[(k & 7) ^ b] & FlagPV));
}

// A repeated INIR INDR OTIR OTDR that goes on: its extra clock states put the
// high byte of PC (the instruction's own address) on X and Y and rework H and
// P/V from B (after its decrement), the byte moved and the carry of the
// repetition, as measured on the chip in 2018.
Z80_ALU uint8_t BlockIoRepeatFlags(uint8_t f, uint8_t moved, uint8_t b, uint16_t pc) {
    auto out = static_cast<uint8_t>((f & ~FlagsXY) | Xy(static_cast<uint8_t>(pc >> 8)));
    uint8_t parityOf = b & 7;
    if (f & FlagC) {
        // B as the ALU sees it going one further, down for a byte with bit 7
        // set, up otherwise; H is the half carry of that count.
        const bool down = moved & 0x80;
        parityOf = static_cast<uint8_t>((down ? b - 1 : b + 1) & 7);
        const bool half = down ? (b & 0x0F) == 0x00 : (b & 0x0F) == 0x0F;
        out = static_cast<uint8_t>((out & ~FlagH) | (half ? FlagH : 0));
    }
    // P/V flips when those three bits hold an odd number of ones.
    if (!(SignZeroParity[parityOf] & FlagPV)) out ^= FlagPV;
    return out;
}

// DAA as the Z80 does it for every input, whatever came before it.
Z80_ALU Result8 Daa(uint8_t a, uint8_t f) {
    const bool n = f & FlagN, h = f & FlagH;
    uint8_t correction = 0;
    uint8_t c = f & FlagC;
    if (h || (a & 0x0F) > 9) correction |= 0x06;
    if (c || a > 0x99) {
        correction |= 0x60;
        c = FlagC;
    }
    const auto v = static_cast<uint8_t>(n ? a - correction : a + correction);
    const bool newH = n ? (h && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    return {v, static_cast<uint8_t>(SignZeroParity[v] | (newH ? FlagH : 0) | (f & FlagN) | c)};
}

}  // namespace machine::alu
