// A recognisable pattern written into memory, and all of memory read back, for
// the tests that check which bytes a block operation moved.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine_state.h"

namespace test_support {

inline std::array<uint8_t, 0x10000> MemorySnapshot() {
    std::array<uint8_t, 0x10000> m{};
    for (uint32_t a = 0; a < 0x10000; ++a) m[a] = machine::ReadByte(static_cast<uint16_t>(a));
    return m;
}

// count bytes from `from` on, wrapping at FFFF, each different from its neighbours.
inline void WriteCounting(uint16_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        machine::WriteByte(static_cast<uint16_t>(from + i), static_cast<uint8_t>(i * 7 + 1));
}

}  // namespace test_support
