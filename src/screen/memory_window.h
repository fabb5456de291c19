// The memory window: one 256-byte page of memory in the hex grid.
#pragma once

namespace screen {

// Opens the window at viewAddress, runs its loop, closes it; leaves the
// ending key in pendingKey.
void RunMemoryWindow();

}  // namespace screen
