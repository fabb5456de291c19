#include "debugger/memory_blocks.h"

#include "machine/machine_state.h"
#include "z80text/symbol_table.h"

namespace debugger {

void MoveMemory(uint16_t start, uint16_t end, uint16_t destination) {
    // NOTE: copied through a snapshot rather than choosing a direction: when
    // the destination wraps past FFFF onto the source, neither direction
    // keeps the bytes intact (moving all of memory by some offset is a
    // rotation).
    static std::array<uint8_t, 0x10000> snapshot;
    // A reversed range is nothing to move (the count would pass the snapshot).
    if (start > end) return;
    const uint32_t length = static_cast<uint32_t>(end - start) + 1;
    for (uint32_t i = 0; i < length; ++i)
        snapshot[i] = machine::ReadByte(static_cast<uint16_t>(start + i));
    for (uint32_t i = 0; i < length; ++i)
        machine::WriteByte(static_cast<uint16_t>(destination + i), snapshot[i]);
}

SearchBytes PatternBytes(std::string_view digits) {
    SearchBytes pattern;
    int nibbles = 0;
    for (char c : digits) {
        const int value = z80text::HexDigitValue(c);
        if (value < 0) continue;
        if (nibbles % 2 == 0) {
            if (pattern.count == static_cast<int>(pattern.bytes.size())) break;
            pattern.bytes[static_cast<std::size_t>(pattern.count++)] = static_cast<uint8_t>(value);
        } else {
            uint8_t& b = pattern.bytes[static_cast<std::size_t>(pattern.count - 1)];
            b = static_cast<uint8_t>(b << 4 | static_cast<uint8_t>(value));
        }
        ++nibbles;
    }
    return pattern;
}

int32_t FindPattern(const SearchBytes& pattern, uint32_t from, uint16_t to,
                    void (*progress)(uint16_t page)) {
    const auto n = static_cast<uint32_t>(pattern.count);
    if (n == 0) return -1;
    // Wider than an address, so the scan ends at FFFF instead of wrapping to 0000.
    for (uint32_t a = from; a + n - 1 <= to; ++a) {
        if (progress != nullptr && (a & 0xFF) == 0) progress(static_cast<uint16_t>(a));
        uint32_t k = 0;
        while (k < n && machine::ReadByte(static_cast<uint16_t>(a + k)) == pattern.bytes[k]) ++k;
        if (k == n) return static_cast<int32_t>(a);
    }
    return -1;
}

}  // namespace debugger
