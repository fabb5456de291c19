// The instruction executor: Step runs exactly one Z80 instruction; the two
// lookups below tell every code walker how long an instruction is and what it
// costs.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "machine/machine_state.h"

namespace machine {


// Which processor the executor is (Mode, machine_state.h). The choice is not
// part of the machine: switching keeps every register and byte, and a reset
// keeps it.
inline Mode processorMode = Mode::Documented;

// Runs one instruction (or, while halted, only the end-of-step checks; on the
// chip one NOP).
void Step();

namespace tables {

// Main length table: 1-4 bytes; 6 continues in IndexLength, 7 in EdLength.
constexpr uint8_t ContinueIndex = 6;
constexpr uint8_t ContinueEd = 7;

// clang-format off
constexpr std::array<uint8_t, 256> MainLength = {
//  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    1, 3, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1,  // 0x
    2, 3, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 2, 1,  // 1x
    2, 3, 3, 1, 1, 1, 2, 1, 2, 1, 3, 1, 1, 1, 2, 1,  // 2x
    2, 3, 3, 1, 1, 1, 2, 1, 2, 1, 3, 1, 1, 1, 2, 1,  // 3x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 4x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 5x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 7x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 8x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 9x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Ax
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Bx
    1, 1, 3, 3, 3, 1, 2, 1, 1, 1, 3, 2, 3, 3, 2, 1,  // Cx
    1, 1, 3, 2, 3, 1, 2, 1, 1, 1, 3, 2, 3, 6, 2, 1,  // Dx
    1, 1, 3, 1, 3, 1, 2, 1, 1, 1, 3, 1, 3, 7, 2, 1,  // Ex
    1, 1, 3, 1, 3, 1, 2, 1, 1, 1, 3, 1, 3, 6, 2, 1,  // Fx
};

// Length after DD or FD: 3 with a displacement, 4 with displacement and operand
// or a 16-bit operand; every other second byte (defined or not) counts 2.
constexpr std::array<uint8_t, 256> IndexLength = {
//  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 0x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 1x
    2, 4, 4, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2,  // 2x
    2, 2, 2, 2, 3, 3, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 3x
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // 4x
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // 5x
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // 6x
    3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 3, 2,  // 7x
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // 8x
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // 9x
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // Ax
    2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2,  // Bx
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2,  // Cx
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Dx
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Ex
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Fx
};

// Length after ED: 4 for the loads and stores through a 16-bit address.
constexpr std::array<uint8_t, 256> EdLength = {
//  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 0x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 1x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 2x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 3x
    2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2,  // 4x
    2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2,  // 5x
    2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2,  // 6x
    2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2,  // 7x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 8x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 9x
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Ax
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Bx
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Cx
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Dx
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Ex
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // Fx
};

// Main clock states. The count when control does not transfer; a taken JR/DJNZ
// adds 5, a taken CALL 7, a taken RET 6. 91-93 continue in another table.
constexpr uint8_t ContinueIndexStates = 91;
constexpr uint8_t ContinueEdStates = 92;
constexpr uint8_t ContinueCbStates = 93;

constexpr std::array<uint8_t, 256> MainStates = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 0x
     8, 10,  7,  6,  4,  4,  7,  4,  7, 11,  7,  6,  4,  4,  7,  4,  // 1x
     7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 2x
     7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 3x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 4x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 5x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 6x
     7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 7x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
     4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
     5, 10, 10, 10, 10, 11,  7, 11,  5,  4, 10, 93, 10, 10,  7, 11,  // Cx
     5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10, 91,  7, 11,  // Dx
     5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10, 92,  7, 11,  // Ex
     5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10, 91,  7, 11,  // Fx
};

// After DD or FD; 0 is undefined (among them every form on the halves of IX/IY
// and a second prefix).
constexpr std::array<uint8_t, 256> IndexStates = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     0,  0,  0,  0,  0,  0,  0,  0,  0, 15,  0,  0,  0,  0,  0,  0,  // 0x
     0,  0,  0,  0,  0,  0,  0,  0,  0, 15,  0,  0,  0,  0,  0,  0,  // 1x
     0, 14, 20, 10,  0,  0,  0,  0,  0, 15, 20, 10,  0,  0,  0,  0,  // 2x
     0,  0,  0,  0, 23, 23, 19,  0,  0, 15,  0,  0,  0,  0,  0,  0,  // 3x
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // 4x
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // 5x
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // 6x
    19, 19, 19, 19, 19, 19, 19, 19,  0,  0,  0,  0,  0,  0, 19,  0,  // 7x
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // 8x
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // 9x
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // Ax
     0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0, 19,  0,  // Bx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 23,  0,  0,  0,  0,  // Cx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Dx
     0, 14,  0, 23,  0, 15,  0,  0,  0,  8,  0,  0,  0,  0,  0,  0,  // Ex
     0,  0,  0,  0,  0,  0,  0,  0,  0, 10,  0,  0,  0,  0,  0,  0,  // Fx
};

// After ED; 0 is undefined. A repeating block instruction holds its last
// repetition (16); each earlier one adds 21.
constexpr std::array<uint8_t, 256> EdStates = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 0x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 1x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 2x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 3x
    12, 12, 15, 20,  8, 14,  8,  9, 12, 12, 15, 20,  0, 14,  0,  9,  // 4x
    12, 12, 15, 20,  0,  0,  8,  9, 12, 12, 15, 20,  0,  0,  8,  9,  // 5x
    12, 12, 15, 20,  0,  0,  0, 18, 12, 12, 15, 20,  0,  0,  0, 18,  // 6x
    12, 12, 15, 20,  0,  0,  0,  0, 12, 12, 15, 20,  0,  0,  0,  0,  // 7x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 8x
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 9x
    16, 16, 16, 16,  0,  0,  0,  0, 16, 16, 16, 16,  0,  0,  0,  0,  // Ax
    16, 16, 16, 16,  0,  0,  0,  0, 16, 16, 16, 16,  0,  0,  0,  0,  // Bx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Cx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Dx
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Ex
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // Fx
};

// After CB: 8 on a register, 15 on (HL), 12 for BIT b,(HL). Row 3x left half
// is the shift the Z80 documentation does not define.
constexpr std::array<uint8_t, 256> CbStates = {
//  x0  x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // 0x
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // 1x
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // 2x
     0,  0,  0,  0,  0,  0,  0,  0,  8,  8,  8,  8,  8,  8, 15,  8,  // 3x
     8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,  // 4x
     8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,  // 5x
     8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,  // 6x
     8,  8,  8,  8,  8,  8, 12,  8,  8,  8,  8,  8,  8,  8, 12,  8,  // 7x
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // 8x
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // 9x
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // Ax
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // Bx
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // Cx
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // Dx
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // Ex
     8,  8,  8,  8,  8,  8, 15,  8,  8,  8,  8,  8,  8,  8, 15,  8,  // Fx
};
// clang-format on

static_assert(MainStates[0xCD] == 10 && MainStates[0xE3] == 19 && MainStates[0x76] == 4);
static_assert(IndexStates[0xCB] == 23 && IndexStates[0x76] == 19 && IndexStates[0xE9] == 8);
static_assert(EdStates[0xB0] == 16 && EdStates[0x45] == 14 && EdStates[0x4D] == 14);
static_assert(CbStates[0x46] == 12 && CbStates[0x30] == 0 && CbStates[0x38] == 8);
static_assert(IndexLength[0x76] == 3 && IndexLength[0xCB] == 4 && EdLength[0x73] == 4);

// The chip's tables, derived from the documented ones: every second byte
// exists there.
//
// After DD or FD the chip substitutes the index register's halves for H and L in
// the forms that name H or L but not (HL). A prefix before any other instruction
// only costs its own fetch (4 states, one byte) and the instruction behind it
// runs as if unprefixed: one step of both. Before another prefix (DD, FD, ED)
// it is a step of its own, so a run of prefixes never makes one instruction
// longer than four bytes.
constexpr bool UsesIndexHalves(int op2) {
    const int y = (op2 >> 3) & 7, z = op2 & 7;
    const bool h = y == 4 || y == 5, hz = z == 4 || z == 5;
    if (op2 < 0x40) return (z == 4 || z == 5 || z == 6) && h;  // INC/DEC/LD IXH, IXL
    if (op2 < 0x80) return op2 != 0x76 && y != 6 && z != 6 && (h || hz);
    if (op2 < 0xC0) return hz;
    return false;
}
// A prefix with nothing to change in the instruction behind it: DD DD, DD ED,
// DD 76 (HALT), DD 40 and the like.
constexpr bool IgnoresIndexPrefix(int op2) {
    return op2 == 0x76 || (IndexStates[op2] == 0 && !UsesIndexHalves(op2));
}
constexpr bool IsPrefix(int op) {
    return op == 0xDD || op == 0xFD || op == 0xED;
}
constexpr uint8_t PrefixFetchStates = 4;

constexpr std::array<uint8_t, 256> MakeSiliconIndexStates() {
    std::array<uint8_t, 256> t{};
    for (int op2 = 0; op2 < 256; ++op2)
        t[op2] = IsPrefix(op2)             ? PrefixFetchStates
                 : IgnoresIndexPrefix(op2) || UsesIndexHalves(op2)
                     ? static_cast<uint8_t>(MainStates[op2] + PrefixFetchStates)
                     : IndexStates[op2];
    return t;
}
constexpr std::array<uint8_t, 256> MakeSiliconIndexLength() {
    std::array<uint8_t, 256> t{};
    for (int op2 = 0; op2 < 256; ++op2)
        t[op2] = IsPrefix(op2) ? 1
                 : IgnoresIndexPrefix(op2) || UsesIndexHalves(op2)
                     ? static_cast<uint8_t>(MainLength[op2] + 1)
                     : IndexLength[op2];
    return t;
}
// ED: the second bytes the documentation leaves out run as NOPs of 8 states,
// apart from the mirrors of NEG (8), RETN (14) and IM (8) in rows 4x-7x.
constexpr std::array<uint8_t, 256> MakeSiliconEdStates() {
    std::array<uint8_t, 256> t{};
    for (int op2 = 0; op2 < 256; ++op2)
        t[op2] = EdStates[op2] != 0                                      ? EdStates[op2]
                 : (op2 & 0xC0) == 0x40 && (op2 & 7) == 5 ? uint8_t{14}
                                                                         : uint8_t{8};
    return t;
}
// CB 30-37 is SLL: a shift left that brings in a 1.
constexpr std::array<uint8_t, 256> MakeSiliconCbStates() {
    std::array<uint8_t, 256> t = CbStates;
    for (int op2 = 0x30; op2 < 0x38; ++op2) t[op2] = op2 == 0x36 ? 15 : 8;
    return t;
}
// The interrupt mode that ED 46 + 8y sets on the chip (4E and 6E set 0).
inline constexpr std::array<uint8_t, 8> SiliconInterruptMode = {0, 0, 1, 2, 0, 0, 1, 2};

inline constexpr std::array<uint8_t, 256> SiliconIndexStates = MakeSiliconIndexStates();
inline constexpr std::array<uint8_t, 256> SiliconIndexLength = MakeSiliconIndexLength();
inline constexpr std::array<uint8_t, 256> SiliconEdStates = MakeSiliconEdStates();
inline constexpr std::array<uint8_t, 256> SiliconCbStates = MakeSiliconCbStates();

static_assert(SiliconIndexStates[0x26] == 11 && SiliconIndexLength[0x26] == 3 &&
              SiliconIndexStates[0x7C] == 8 && SiliconIndexStates[0x74] == 19 &&
              SiliconIndexStates[0x40] == 8 && SiliconIndexLength[0xDD] == 1 &&
              SiliconIndexLength[0x76] == 2 && SiliconIndexStates[0xEB] == 8 &&
              SiliconIndexLength[0xCD] == 4 && SiliconIndexStates[0xED] == 4);
static_assert(SiliconEdStates[0x4C] == 8 && SiliconEdStates[0x7D] == 14 && SiliconEdStates[0x00] == 8 &&
              SiliconEdStates[0x45] == 14 && SiliconEdStates[0xB0] == 16);

template <Mode M>
struct ModeTables {
    static constexpr const std::array<uint8_t, 256>& Index = IndexStates;
    static constexpr const std::array<uint8_t, 256>& IndexBytes = IndexLength;
    static constexpr const std::array<uint8_t, 256>& Ed = EdStates;
    static constexpr const std::array<uint8_t, 256>& Cb = CbStates;
};
template <>
struct ModeTables<Mode::Silicon> {
    static constexpr const std::array<uint8_t, 256>& Index = SiliconIndexStates;
    static constexpr const std::array<uint8_t, 256>& IndexBytes = SiliconIndexLength;
    static constexpr const std::array<uint8_t, 256>& Ed = SiliconEdStates;
    static constexpr const std::array<uint8_t, 256>& Cb = SiliconCbStates;
};

}  // namespace tables

// Length in bytes (1-4) of the instruction at a for processor M. The documented
// processor counts an undefined prefixed form as 2; on the chip a prefix that
// changes nothing is an instruction of one byte. The first two bytes tell it.
template <Mode M>
constexpr uint8_t InstructionLengthOf(uint8_t op, uint8_t op2) {
    const uint8_t len = tables::MainLength[op];
    if (len == tables::ContinueIndex) return tables::ModeTables<M>::IndexBytes[op2];
    if (len == tables::ContinueEd) return tables::EdLength[op2];
    return len;
}
template <Mode M>
inline uint8_t InstructionLengthIn(uint16_t a) {
    return InstructionLengthOf<M>(ReadByte(a), ReadByte(static_cast<uint16_t>(a + 1)));
}
// The same for an instruction that ran, from its own bytes and processor.
inline uint8_t InstructionLength(const TraceEntry& ran) {
    return ran.mode == Mode::Silicon ? InstructionLengthOf<Mode::Silicon>(ran.bytes[0], ran.bytes[1])
                                     : InstructionLengthOf<Mode::Documented>(ran.bytes[0], ran.bytes[1]);
}

// The instruction at a as memory holds it now, as a trace entry for processor
// mode. An unprefixed one keeps its own bytes, zeros after them: what follows
// is another instruction or data, which the batch loop need not read (see its
// trace entries). One behind DD, ED or FD, whose length depends on the bytes
// after the prefix and the processor, keeps the four bytes from a (wrapping).
// Step takes one of these per instruction: the bytes kept are a mask by the
// opcode, where a loop over the length, or a test of it, cost Step a third or
// a tenth of its speed in mispredicted branches.
namespace detail {
inline constexpr std::array<uint32_t, 256> KeptBytes = [] {
    std::array<uint32_t, 256> mask{};
    for (int op = 0; op < 256; ++op) {
        const int length = tables::MainLength[op];
        mask[op] = length < MaxInstructionBytes ? (1u << 8 * length) - 1 : 0xFFFFFFFFu;
    }
    return mask;
}();
}  // namespace detail
inline TraceEntry InstructionAt(uint16_t a, Mode mode) {
    uint32_t bytes = 0;
    for (int k = 0; k < MaxInstructionBytes; ++k)
        bytes |= uint32_t{ReadByte(static_cast<uint16_t>(a + k))} << 8 * k;
    bytes &= detail::KeptBytes[bytes & 0xFF];
    TraceEntry e{.address = a, .mode = mode};
    std::memcpy(e.bytes.data(), &bytes, sizeof bytes);
    return e;
}

// Clock states of the instruction at a when control does not transfer; 0 means
// the opcode does not exist (never on the chip).
template <Mode M>
inline uint8_t InstructionTStatesIn(uint16_t a) {
    using T = tables::ModeTables<M>;
    const uint8_t t = tables::MainStates[ReadByte(a)];
    if (t < tables::ContinueIndexStates) return t;
    const uint8_t op2 = ReadByte(static_cast<uint16_t>(a + 1));
    if (t == tables::ContinueCbStates) return T::Cb[op2];
    if (t == tables::ContinueEdStates) return T::Ed[op2];
    const uint8_t states = T::Index[op2];
    // DD CB d op: BIT b,(X+d) is three states cheaper than the rest of the group
    // (on the chip whatever the register field).
    if (op2 == 0xCB) {
        const uint8_t op3 = ReadByte(static_cast<uint16_t>(a + 3));
        const uint8_t bitMask = M == Mode::Silicon ? 0xC0 : 0xC7;
        const uint8_t bitForm = M == Mode::Silicon ? 0x40 : 0x46;
        if ((op3 & bitMask) == bitForm) return states - 3;
    }
    return states;
}
static_assert(tables::IndexStates[0xCB] - 3 == 20);

// The same for the processor now chosen, for every code walker.
inline uint8_t InstructionLength(uint16_t a) {
    return processorMode == Mode::Silicon ? InstructionLengthIn<Mode::Silicon>(a)
                                       : InstructionLengthIn<Mode::Documented>(a);
}
inline uint8_t InstructionTStates(uint16_t a) {
    return processorMode == Mode::Silicon ? InstructionTStatesIn<Mode::Silicon>(a)
                                       : InstructionTStatesIn<Mode::Documented>(a);
}

}  // namespace machine
