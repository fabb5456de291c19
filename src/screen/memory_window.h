// The memory window: one 256-byte page of memory in the hex grid, with
// breakpoints toggled on its cells and the block operations on its keys.
#pragma once

#include "ui/hex_grid.h"

namespace screen {

// Opens the window at viewAddress, runs its loop, closes it; leaves the
// ending key in pendingKey. The cursor cell's address stays in viewAddress.
void RunMemoryWindow();

// The grid the window shows; built on first use and kept for the whole run.
// The grid, once at start-up (BuildScreenWindows), and the grid itself.
void BuildMemoryGrid();
ui::HexGrid& MemoryGrid();

}  // namespace screen
