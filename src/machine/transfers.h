// Which executed instructions were calls and returns: the one place that
// knows their opcodes, for the batch loop's profile and the debugger's call
// frames alike.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

// What one executed instruction did to the call structure.
enum class Transfer : uint8_t { None, Call, Restart, Return };

// From the instruction's first two bytes and SP before and after it: a taken
// CALL / CALL cc / RST pushed two bytes, a taken RET / RET cc / RETI / RETN
// popped two. Prefixed calls do not exist, so DD and FD forms are None.
constexpr Transfer ClassifyTransfer(uint8_t op, uint8_t op2, uint16_t spBefore, uint16_t spAfter) {
    const bool pushed = static_cast<uint16_t>(spBefore - 2) == spAfter;
    const bool popped = static_cast<uint16_t>(spBefore + 2) == spAfter;
    if (op == 0xCD || (op & 0xC7) == 0xC4) return pushed ? Transfer::Call : Transfer::None;
    if ((op & 0xC7) == 0xC7) return pushed ? Transfer::Restart : Transfer::None;
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return popped ? Transfer::Return : Transfer::None;
    // RETN, RETI and the silicon processor's mirrors of RETN (ED 55, 5D, ...).
    if (op == 0xED && (op2 & 0xC7) == 0x45) return popped ? Transfer::Return : Transfer::None;
    return Transfer::None;
}

// Whether an opcode byte may start a call or a return at all: the cheap test
// before ClassifyTransfer on a path that sees every instruction.
constexpr bool MayTransferOpcode(uint8_t op) {
    if (op == 0xCD || op == 0xC9 || op == 0xED) return true;
    const int z = op & 7;
    return op >= 0xC0 && (z == 0 || z == 4 || z == 7);
}

// The same as a table, for the loop that sees every instruction.
inline constexpr std::array<bool, 256> MayTransfer = [] {
    std::array<bool, 256> table{};
    for (int op = 0; op < 256; ++op) table[op] = MayTransferOpcode(static_cast<uint8_t>(op));
    return table;
}();

}  // namespace machine
