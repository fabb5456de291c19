// Block operations on memory that the windows offer: move and pattern search
// (fill and clearing breakpoints are the machine's own FillMemory and
// ClearBreakpoints).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace debugger {

// Copies start..end (inclusive) to destination on, addresses wrapping at FFFF;
// the bytes arrive as they were before the copy, whatever the overlap. Nothing
// when start > end.
void MoveMemory(uint16_t start, uint16_t end, uint16_t destination);

// The typed pattern may hold at most this many characters, so its bytes fit here.
constexpr int PatternTextLimit = 72;
struct SearchBytes {
    std::array<uint8_t, PatternTextLimit / 2> bytes{};
    int count = 0;
};
// Hexadecimal digits taken in pairs from the left, anything else skipped; a
// digit left over at the end is a byte by itself ("ABC" gives AB 0C).
SearchBytes PatternBytes(std::string_view digits);

// The first address a, from..to, where the pattern lies wholly inside the
// range (a + n - 1 <= to); -1 when there is none. progress, when given, is
// told each page boundary the scan reaches.
int32_t FindPattern(const SearchBytes& pattern, uint32_t from, uint16_t to,
                    void (*progress)(uint16_t page) = nullptr);

}  // namespace debugger
