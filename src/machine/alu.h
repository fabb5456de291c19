// The arithmetic and logic of the Z80 as small pure functions: each takes its
// operands (and the flags it keeps) and returns the result with all six flag
// bytes, so the executor stores them in one go and tests can check every input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/machine_state.h"

namespace machine::alu {

// The six flag bytes in the order RegisterSet holds them (flagS first), each 0 or 1.
// NOTE: bits 3 and 5 of F are not modelled at all; nothing here computes them.
struct Flags {
    uint8_t s, z, h, pv, n, c;
};
static_assert(offsetof(RegisterSet, flagC) - offsetof(RegisterSet, flagS) == 5);

struct Result8 {
    uint8_t value;
    Flags flags;
};
struct Result16 {
    uint16_t value;
    Flags flags;
};

constexpr std::array<uint8_t, 256> MakeParity() {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
        table[v] = (ones & 1) == 0;
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> Parity = MakeParity();

constexpr uint8_t Sign(uint8_t v) {
    return v >> 7;
}
constexpr uint8_t Zero(uint8_t v) {
    return v == 0;
}

// ADD A,s (carry 0) and ADC A,s.
constexpr Result8 Add8(uint8_t a, uint8_t s, uint8_t carry) {
    const unsigned sum = a + s + carry;
    const auto v = static_cast<uint8_t>(sum);
    const uint8_t c = sum > 0xFF;
    const uint8_t h = (a & 0x0F) + (s & 0x0F) + carry > 0x0F;
    const uint8_t pv = ((a & 0x7F) + (s & 0x7F) + carry > 0x7F) ^ c;
    return {v, {Sign(v), Zero(v), h, pv, 0, c}};
}

// SUB s (carry 0), SBC A,s, and CP s (the value is then dropped).
constexpr Result8 Sub8(uint8_t a, uint8_t s, uint8_t carry) {
    const auto v = static_cast<uint8_t>(a - s - carry);
    const uint8_t c = a < s + carry;
    const uint8_t h = (a & 0x0F) < (s & 0x0F) + carry;
    const uint8_t pv = ((a & 0x7F) < (s & 0x7F) + carry) ^ c;
    return {v, {Sign(v), Zero(v), h, pv, 1, c}};
}

constexpr Result8 Logic(uint8_t v, uint8_t h) {
    return {v, {Sign(v), Zero(v), h, Parity[v], 0, 0}};
}
constexpr Result8 And8(uint8_t a, uint8_t s) {
    return Logic(a & s, 1);
}
constexpr Result8 Xor8(uint8_t a, uint8_t s) {
    return Logic(a ^ s, 0);
}
constexpr Result8 Or8(uint8_t a, uint8_t s) {
    return Logic(a | s, 0);
}

// The eight ALU forms by their 3-bit field: ADD ADC SUB SBC AND XOR OR CP.
// CP returns A unchanged.
constexpr Result8 AluOp(int kind, uint8_t a, uint8_t s, uint8_t carry) {
    switch (kind & 7) {
        case 0: return Add8(a, s, 0);
        case 1: return Add8(a, s, carry);
        case 2: return Sub8(a, s, 0);
        case 3: return Sub8(a, s, carry);
        case 4: return And8(a, s);
        case 5: return Xor8(a, s);
        case 6: return Or8(a, s);
        default: {
            Result8 r = Sub8(a, s, 0);
            r.value = a;
            return r;
        }
    }
}

// INC and DEC of a byte keep C.
constexpr Result8 Inc8(uint8_t v, uint8_t carry) {
    const auto r = static_cast<uint8_t>(v + 1);
    return {r, {Sign(r), Zero(r), (v & 0x0F) == 0x0F, v == 0x7F, 0, carry}};
}
constexpr Result8 Dec8(uint8_t v, uint8_t carry) {
    const auto r = static_cast<uint8_t>(v - 1);
    return {r, {Sign(r), Zero(r), (v & 0x0F) == 0, v == 0x80, 1, carry}};
}

// ADD HL,p / ADD IX,p: S, Z and P/V are kept.
constexpr Result16 Add16(uint16_t x, uint16_t p, Flags keep) {
    const unsigned sum = x + p;
    const uint8_t h = (x & 0x0FFF) + (p & 0x0FFF) > 0x0FFF;
    return {static_cast<uint16_t>(sum), {keep.s, keep.z, h, keep.pv, 0, sum > 0xFFFF}};
}
constexpr Result16 Adc16(uint16_t x, uint16_t p, uint8_t carry) {
    const unsigned sum = x + p + carry;
    const auto v = static_cast<uint16_t>(sum);
    const uint8_t c = sum > 0xFFFF;
    const uint8_t h = (x & 0x0FFF) + (p & 0x0FFF) + carry > 0x0FFF;
    const uint8_t pv = ((x & 0x7FFF) + (p & 0x7FFF) + carry > 0x7FFF) ^ c;
    return {v, {static_cast<uint8_t>(v >> 15), v == 0, h, pv, 0, c}};
}
constexpr Result16 Sbc16(uint16_t x, uint16_t p, uint8_t carry) {
    const auto v = static_cast<uint16_t>(x - p - carry);
    const uint8_t c = x < p + carry;
    const uint8_t h = (x & 0x0FFF) < (p & 0x0FFF) + carry;
    const uint8_t pv = ((x & 0x7FFF) < (p & 0x7FFF) + carry) ^ c;
    return {v, {static_cast<uint8_t>(v >> 15), v == 0, h, pv, 1, c}};
}

// RLCA RRCA RLA RRA by bits 4-3 of the opcode; H and N cleared, S Z P/V kept.
constexpr Result8 RotateA(int kind, uint8_t a, Flags keep) {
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
            v = static_cast<uint8_t>(a << 1 | keep.c);
            break;
        default:
            c = a & 1;
            v = static_cast<uint8_t>(a >> 1 | keep.c << 7);
            break;
    }
    return {v, {keep.s, keep.z, 0, keep.pv, 0, c}};
}

// The CB shifts and rotates by k = bits 5-3: RLC RRC RL RR SLA SRA (6) SRL.
// k = 6 only appears in the indexed form, where the byte stays as it is.
constexpr Result8 Shift(int k, uint8_t v, uint8_t carry) {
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
    return {r, {Sign(r), Zero(r), 0, Parity[r], 0, c}};
}

// BIT b: only Z, H and N change.
constexpr Flags Bit(int b, uint8_t v, Flags keep) {
    return {keep.s, static_cast<uint8_t>(((v >> b) & 1) == 0), 1, keep.pv, 0, keep.c};
}

// DAA as the Z80 does it for every input, whatever came before it.
constexpr Result8 Daa(uint8_t a, Flags f) {
    uint8_t correction = 0;
    uint8_t c = f.c;
    if (f.h || (a & 0x0F) > 9) correction |= 0x06;
    if (f.c || a > 0x99) {
        correction |= 0x60;
        c = 1;
    }
    const auto v = static_cast<uint8_t>(f.n ? a - correction : a + correction);
    const uint8_t h = f.n ? (f.h && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    return {v, {Sign(v), Zero(v), h, Parity[v], f.n, c}};
}

}  // namespace machine::alu
