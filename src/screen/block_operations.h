// The memory operations that the memory and program windows share: fill,
// clearing breakpoints, move and search over an address range.
#pragma once

#include <cstdint>

namespace screen {

// The keys a window hands on: F3 fill, F5 clear breakpoints, F6 move, F10
// search, Ctrl-F8 the breakpoint window; other keys do nothing. Leaves the key
// that ended the operation's dialog in pendingKey.
void HandleMemoryKey(uint8_t key);

}  // namespace screen
