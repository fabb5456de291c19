// The ALU functions against a plain model written straight from the flag rules
// (signed sums for overflow, the carry into bit 4 from a ^ s ^ result), over
// every operand pair and carry.
#include "machine/alu.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace machine::alu;

namespace {

struct Model {
    int value;
    bool s, z, h, pv, n, c;
};

bool Same(const Result8& r, const Model& m) {
    return r.value == m.value && r.flags().s == m.s && r.flags().z == m.z && r.flags().h == m.h &&
           r.flags().pv == m.pv && r.flags().n == m.n && r.flags().c == m.c;
}

bool EvenOnes(int v) {
    int ones = 0;
    for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
    return ones % 2 == 0;
}

Model ModelAdd(int a, int s, int carry) {
    const int full = a + s + carry;
    const int sum = static_cast<int8_t>(a) + static_cast<int8_t>(s) + carry;
    const int v = full & 0xFF;
    return {v,     (v & 0x80) != 0, v == 0, ((a ^ s ^ full) & 0x10) != 0, sum < -128 || sum > 127,
            false, full > 0xFF};
}

Model ModelSub(int a, int s, int carry) {
    const int full = a - s - carry;
    const int diff = static_cast<int8_t>(a) - static_cast<int8_t>(s) - carry;
    const int v = full & 0xFF;
    return {v,    (v & 0x80) != 0, v == 0, ((a ^ s ^ full) & 0x10) != 0, diff < -128 || diff > 127,
            true, full < 0};
}

Model ModelLogic(int v, bool h) {
    return {v, (v & 0x80) != 0, v == 0, h, EvenOnes(v), false, false};
}

}  // namespace

TEST(Alu, EightBitArithmeticAndLogicMatchTheModelForEveryInput) {
    int failures = 0;
    for (int a = 0; a < 256; ++a)
        for (int s = 0; s < 256; ++s)
            for (int carry = 0; carry < 2; ++carry) {
                const auto ua = static_cast<uint8_t>(a), us = static_cast<uint8_t>(s);
                const auto uc = static_cast<uint8_t>(carry);
                Model cp = ModelSub(a, s, 0);
                cp.value = a;
                const bool ok = Same(AluOp(0, ua, us, uc), ModelAdd(a, s, 0)) &&
                                Same(AluOp(1, ua, us, uc), ModelAdd(a, s, carry)) &&
                                Same(AluOp(2, ua, us, uc), ModelSub(a, s, 0)) &&
                                Same(AluOp(3, ua, us, uc), ModelSub(a, s, carry)) &&
                                Same(AluOp(4, ua, us, uc), ModelLogic(a & s, true)) &&
                                Same(AluOp(5, ua, us, uc), ModelLogic(a ^ s, false)) &&
                                Same(AluOp(6, ua, us, uc), ModelLogic(a | s, false)) &&
                                Same(AluOp(7, ua, us, uc), cp);
                if (!ok && ++failures < 5)
                    ADD_FAILURE() << "a=" << a << " s=" << s << " c=" << carry;
            }
    EXPECT_EQ(failures, 0);
}

TEST(Alu, IncrementAndDecrementKeepCarry) {
    for (int v = 0; v < 256; ++v)
        for (int carry = 0; carry < 2; ++carry) {
            Model inc = ModelAdd(v, 1, 0);
            inc.c = carry;
            Model dec = ModelSub(v, 1, 0);
            dec.c = carry;
            EXPECT_TRUE(Same(Inc8(static_cast<uint8_t>(v), static_cast<uint8_t>(carry)), inc)) << v;
            EXPECT_TRUE(Same(Dec8(static_cast<uint8_t>(v), static_cast<uint8_t>(carry)), dec)) << v;
        }
}

TEST(Alu, NegIsZeroMinusA) {
    // NEG through Sub8(0, A): H = low nibble non-zero, P/V = (A = 80), C = (A != 0).
    for (int a = 0; a < 256; ++a) {
        const Result8 r = Sub8(0, static_cast<uint8_t>(a), 0);
        EXPECT_EQ(r.value, (256 - a) & 0xFF);
        EXPECT_EQ(r.flags().h, (a & 0x0F) != 0) << a;
        EXPECT_EQ(r.flags().pv, a == 0x80) << a;
        EXPECT_EQ(r.flags().c, a != 0) << a;
    }
}

TEST(Alu, ShiftsAndRotates) {
    for (int k = 0; k < 8; ++k)
        for (int v = 0; v < 256; ++v)
            for (int carry = 0; carry < 2; ++carry) {
                int value = v, c = carry;
                switch (k) {
                    case 0:
                        c = v >> 7;
                        value = (v << 1 | v >> 7) & 0xFF;
                        break;
                    case 1:
                        c = v & 1;
                        value = v >> 1 | (v & 1) << 7;
                        break;
                    case 2:
                        c = v >> 7;
                        value = (v << 1 | carry) & 0xFF;
                        break;
                    case 3:
                        c = v & 1;
                        value = v >> 1 | carry << 7;
                        break;
                    case 4:
                        c = v >> 7;
                        value = (v << 1) & 0xFF;
                        break;
                    case 5:
                        c = v & 1;
                        value = v >> 1 | (v & 0x80);
                        break;
                    case 6: break;  // the refused SLL slot leaves the byte
                    default:
                        c = v & 1;
                        value = v >> 1;
                        break;
                }
                Model m = ModelLogic(value, false);
                m.c = c;
                EXPECT_TRUE(Same(Shift(k, static_cast<uint8_t>(v), static_cast<uint8_t>(carry)), m))
                    << "k=" << k << " v=" << v << " c=" << carry;
            }
}

TEST(Alu, AccumulatorRotatesKeepSignZeroParity) {
    const Flags keep{1, 1, 1, 1, 1, 0};
    const Result8 r = RotateA(0, 0x81, Packed(keep));  // RLCA
    EXPECT_EQ(r.value, 0x03);
    EXPECT_EQ(r.flags().c, 1);
    EXPECT_EQ(r.flags().s + r.flags().z + r.flags().pv, 3);
    EXPECT_EQ(r.flags().h + r.flags().n, 0);
    EXPECT_EQ(RotateA(3, 0x01, Packed({0, 0, 0, 0, 0, 1})).value, 0x80);  // RRA pulls the old C in
    EXPECT_EQ(RotateA(2, 0x80, Packed({0, 0, 0, 0, 0, 0})).value, 0x00);  // RLA
}

// DAA against the Z80's documented behaviour as three separate tables: the
// correction by (C, high digit, H, low digit), the new C, and the new H.
TEST(Alu, DaaFollowsTheZ80ForEveryInput) {
    for (int a = 0; a < 256; ++a)
        for (int bits = 0; bits < 8; ++bits) {
            const bool c = bits & 1, h = bits & 2, n = bits & 4;
            const int hi = a >> 4, lo = a & 0x0F;
            int diff;
            if (!c && hi <= 9 && !h && lo <= 9)
                diff = 0x00;
            else if (!c && hi <= 9 && h && lo <= 9)
                diff = 0x06;
            else if (!c && hi <= 8 && lo >= 10)
                diff = 0x06;
            else if (!c && hi >= 10 && !h && lo <= 9)
                diff = 0x60;
            else if (c && !h && lo <= 9)
                diff = 0x60;
            else
                diff = 0x66;
            const bool newC = c || (hi >= 9 && lo >= 10) || (hi >= 10 && lo <= 9);
            const bool newH = n ? (h && lo <= 5) : lo >= 10;
            const int value = (n ? a - diff : a + diff) & 0xFF;
            Model m = ModelLogic(value, newH);
            m.n = n;
            m.c = newC;
            const Flags in{
                0, 0, static_cast<uint8_t>(h), 0, static_cast<uint8_t>(n), static_cast<uint8_t>(c)};
            EXPECT_TRUE(Same(Daa(static_cast<uint8_t>(a), Packed(in)), m))
                << "a=" << a << " c=" << c << " h=" << h << " n=" << n;
        }
}

// 16-bit rules over operands built from edge bytes in both halves, all carries.
TEST(Alu, SixteenBitAddAndSubtract) {
    const int edges[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x81, 0xF0, 0xFE, 0xFF};
    const Flags keep{1, 0, 0, 1, 1, 0};
    for (int xh : edges)
        for (int xl : edges)
            for (int ph : edges)
                for (int pl : edges)
                    for (int carry = 0; carry < 2; ++carry) {
                        const int x = xh << 8 | xl, p = ph << 8 | pl;
                        const auto ux = static_cast<uint16_t>(x), up = static_cast<uint16_t>(p);
                        const auto uc = static_cast<uint8_t>(carry);
                        const int sum = x + p + carry, diff = x - p - carry;
                        const int ssum = static_cast<int16_t>(x) + static_cast<int16_t>(p) + carry;
                        const int sdiff = static_cast<int16_t>(x) - static_cast<int16_t>(p) - carry;

                        const Result16 add = Add16(ux, up, Packed(keep));
                        ASSERT_EQ(add.value, (x + p) & 0xFFFF);
                        ASSERT_EQ(add.flags().c, x + p > 0xFFFF);
                        ASSERT_EQ(add.flags().h, (((x ^ p ^ (x + p)) >> 12) & 1) != 0);
                        ASSERT_EQ(add.flags().n, 0);
                        ASSERT_TRUE(add.flags().s == 1 && add.flags().z == 0 &&
                                    add.flags().pv == 1);

                        const Result16 adc = Adc16(ux, up, uc);
                        ASSERT_EQ(adc.value, sum & 0xFFFF);
                        ASSERT_EQ(adc.flags().c, sum > 0xFFFF);
                        ASSERT_EQ(adc.flags().h, (((x ^ p ^ sum) >> 12) & 1) != 0);
                        ASSERT_EQ(adc.flags().pv, ssum < -32768 || ssum > 32767);
                        ASSERT_EQ(adc.flags().s, (sum >> 15) & 1);
                        ASSERT_EQ(adc.flags().z, (sum & 0xFFFF) == 0);
                        ASSERT_EQ(adc.flags().n, 0);

                        const Result16 sbc = Sbc16(ux, up, uc);
                        ASSERT_EQ(sbc.value, diff & 0xFFFF);
                        ASSERT_EQ(sbc.flags().c, diff < 0);
                        ASSERT_EQ(sbc.flags().h, (((x ^ p ^ diff) >> 12) & 1) != 0);
                        ASSERT_EQ(sbc.flags().pv, sdiff < -32768 || sdiff > 32767);
                        ASSERT_EQ(sbc.flags().s, (diff >> 15) & 1);
                        ASSERT_EQ(sbc.flags().z, (diff & 0xFFFF) == 0);
                        ASSERT_EQ(sbc.flags().n, 1);
                    }
}

// ---------------------------------------------------------------------------
// The silicon processor's flag rules, against models written from the chip's
// behaviour: bit by bit, with the half borrow and the parity counted out.
// ---------------------------------------------------------------------------

namespace {

int Ones(int v) {
    int ones = 0;
    for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
    return ones;
}
// Bits 5 and 3 of a byte, as F holds them.
int XyOf(int v) {
    return ((v >> 5) & 1) << 5 | ((v >> 3) & 1) << 3;
}

}  // namespace

TEST(SiliconAlu, BitSetsSignAndParityAsTheChipDoes) {
    int failures = 0;
    for (int b = 0; b < 8; ++b)
        for (int v = 0; v < 256; ++v)
            for (int xy = 0; xy < 256; ++xy)
                for (int carry = 0; carry < 2; ++carry) {
                    const bool set = (v >> b) & 1;
                    const int expected = (b == 7 && set ? 0x80 : 0) | (set ? 0 : 0x40 | 0x04) |
                                         0x10 | XyOf(xy) | carry;
                    // keep: every other bit of the old F set, to show they go.
                    const uint8_t keep = static_cast<uint8_t>(0xFE | carry);
                    const int got = SiliconBit(b, static_cast<uint8_t>(v), static_cast<uint8_t>(xy),
                                               keep);
                    if (got != expected && ++failures < 5)
                        ADD_FAILURE() << "bit " << b << " of " << v << " xy " << xy << ": " << got;
                }
    EXPECT_EQ(failures, 0);
}

TEST(SiliconAlu, SllShiftsInAOne) {
    for (int v = 0; v < 256; ++v) {
        const int r = (v * 2 + 1) & 0xFF;
        const Result8 res = Sll(static_cast<uint8_t>(v));
        EXPECT_EQ(res.value, r) << v;
        const int expected = (r & 0x80) | (r == 0 ? 0x40 : 0) | XyOf(r) |
                             (Ones(r) % 2 == 0 ? 0x04 : 0) | (v >> 7);
        EXPECT_EQ(res.f, expected) << v;
    }
}

TEST(SiliconAlu, BlockTransferAndCompareTakeXAndYFromTheirSum) {
    int failures = 0;
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) {
            const auto ua = static_cast<uint8_t>(a), uv = static_cast<uint8_t>(v);
            // LDI: n = A + the byte; bit 1 of n shows as Y (bit 5), bit 3 as X.
            const int n = (a + v) & 0xFF;
            const int transfer = ((n >> 1) & 1) << 5 | ((n >> 3) & 1) << 3;
            // CPI: n = A - (HL) - H, H being the borrow out of the low nibble.
            const int halfBorrow = (a & 0x0F) < (v & 0x0F);
            const int m = (a - v - halfBorrow) & 0xFF;
            const int compare = ((m >> 1) & 1) << 5 | ((m >> 3) & 1) << 3;
            const bool ok = TransferXy(ua, uv) == transfer &&
                            CompareXy(ua, uv, Sub8(ua, uv, 0).f) == compare;
            if (!ok && ++failures < 5) ADD_FAILURE() << "a=" << a << " v=" << v;
        }
    EXPECT_EQ(failures, 0);
}

TEST(SiliconAlu, BlockInputAndOutputFlags) {
    int failures = 0;
    for (int moved = 0; moved < 256; ++moved)
        for (int addend = 0; addend < 256; ++addend)
            for (int b = 0; b < 256; b += 3) {
                const int k = moved + addend;
                const int expected = (b & 0x80) | (b == 0 ? 0x40 : 0) | XyOf(b) |
                                     (k > 255 ? 0x10 | 0x01 : 0) |
                                     (Ones((k & 7) ^ b) % 2 == 0 ? 0x04 : 0) |
                                     (moved & 0x80 ? 0x02 : 0);
                const int got = BlockIoFlags(static_cast<uint8_t>(moved),
                                             static_cast<uint8_t>(addend), static_cast<uint8_t>(b));
                if (got != expected && ++failures < 5)
                    ADD_FAILURE() << moved << " + " << addend << ", B " << b << ": " << got;
            }
    EXPECT_EQ(failures, 0);
}
