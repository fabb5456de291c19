// The memory operations that the memory and program windows share: fill,
// clearing breakpoints, move and search over an address range. Fill, move and
// search remember their last parameters in the configuration record.
#pragma once

#include <cstdint>

#include "debugger/debugger.h"
#include "screen/session.h"

namespace screen {

// The keys a window hands on: F3 fill, F5 clear breakpoints, F6 move, F10
// search, Ctrl-F8 the breakpoint window; other keys do nothing. The key's hint
// is lit while its operation runs. The result's key is the one the window goes
// on with: the key that ended the operation's dialog (the breakpoint window's,
// 0 for its Esc), or key itself when no dialog ran.
WindowResult HandleMemoryKey(debugger::Debugger& d, uint8_t key);

// Each returns the key that ended its dialog (0 when none could open) and
// whether memory changed.
// Fill a range with one byte; a range whose start lies above its end is
// refused with a beep.
WindowResult FillBlock(const z80text::SymbolTable& labels);
// Clear the breakpoints of a range, offered as 0000-FFFF every time.
WindowResult ClearBlockBreakpoints(const z80text::SymbolTable& labels);
// Move a block; overlapping blocks arrive intact. viewAddress follows it.
WindowResult MoveBlock(const z80text::SymbolTable& labels);
// Ask for a byte pattern and a range, then show the matches one at a time.
WindowResult SearchPattern(const z80text::SymbolTable& labels);

}  // namespace screen
