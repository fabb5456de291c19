// The memory operations that the memory and program windows share: fill,
// clearing breakpoints, move and search over an address range. Fill, move and
// search remember their last parameters in the configuration record.
#pragma once

#include <cstdint>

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

}  // namespace screen
