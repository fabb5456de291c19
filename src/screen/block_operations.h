// The memory operations that the memory and program windows share: fill,
// clearing breakpoints, move and search over an address range. Fill, move and
// search remember their last parameters in the configuration record.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace screen {

// The keys a window hands on: F3 fill, F5 clear breakpoints, F6 move, F10
// search, Ctrl-F8 the breakpoint window; other keys do nothing. The key's hint
// is lit while its operation runs. Leaves the key that ended the operation's
// dialog in pendingKey.
void HandleMemoryKey(uint8_t key);

// Fill a range with one byte; a range whose start lies above its end is
// refused with a beep.
void FillBlock();
// Clear the breakpoints of a range, offered as 0000-FFFF every time.
void ClearBlockBreakpoints();
// Move a block; overlapping blocks arrive intact. viewAddress follows it.
void MoveBlock();
// Ask for a byte pattern and a range, then show the matches one at a time.
void SearchPattern();

// Copies start..end (inclusive, start <= end) to destination on, addresses
// wrapping at FFFF; the bytes arrive as they were before the copy, whatever
// the overlap.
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

}  // namespace screen
