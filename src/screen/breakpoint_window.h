// Breakpoints by address (Ctrl-F8) and the break-conditions window (Break).
#pragma once

#include <cstdint>

namespace screen {

// Sets and clears breakpoints by address; leaves its ending key in pendingKey.
void RunBreakpointWindow();
// Edits the break conditions; key is the key it was entered with and, on
// return, the key that ended it.
void RunConditionsWindow(uint8_t& key);

}  // namespace screen
