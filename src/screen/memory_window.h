// The memory window: one 256-byte page of memory in the hex grid, with
// breakpoints toggled on its cells and the block operations on its keys.
#pragma once

#include "debugger/debugger.h"
#include "screen/session.h"
#include "ui/hex_grid.h"

namespace screen {

// Opens the window at viewAddress, runs its loop, closes it; returns the
// ending key, and as changed whether memory or the breakpoints were changed.
// The cursor cell's address stays in viewAddress; the watches marked and
// changed are d's.
WindowResult RunMemoryWindow(debugger::Debugger& d);

// The grid, built once at start-up (BuildScreenWindows) and kept for the whole
// run, and the grid itself.
void BuildMemoryGrid();
ui::HexGrid& MemoryGrid();

}  // namespace screen
