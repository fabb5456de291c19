// Walks every byte pattern the disassembler may know: every first byte, every
// second byte after CB, ED, DD and FD, and every operation byte of DD CB d and
// FD CB d, each with the operand bytes given.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace z80text_test {

using Bytes = std::array<uint8_t, 4>;

// operands are the three bytes that may follow the opcode byte(s); for the
// prefixed forms the first two of them follow the second byte.
inline std::vector<Bytes> AllOpcodePatterns(const std::array<uint8_t, 3>& operands) {
    std::vector<Bytes> patterns;
    const auto [o1, o2, o3] = operands;
    for (int b0 = 0; b0 < 256; ++b0) {
        if (b0 == 0xCB || b0 == 0xED || b0 == 0xDD || b0 == 0xFD) continue;
        patterns.push_back({static_cast<uint8_t>(b0), o1, o2, o3});
    }
    for (int b1 = 0; b1 < 256; ++b1) patterns.push_back({0xCB, static_cast<uint8_t>(b1), o1, o2});
    for (int b1 = 0; b1 < 256; ++b1) patterns.push_back({0xED, static_cast<uint8_t>(b1), o1, o2});
    for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
        for (int b1 = 0; b1 < 256; ++b1) {
            if (b1 == 0xCB) continue;
            patterns.push_back({prefix, static_cast<uint8_t>(b1), o1, o2});
        }
        for (int op = 0; op < 256; ++op)
            patterns.push_back({prefix, 0xCB, o1, static_cast<uint8_t>(op)});
    }
    return patterns;
}

}  // namespace z80text_test
