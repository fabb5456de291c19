// Only the breakpoint window is reached so far: fill, clear, move and search
// belong to the block operations, which replace this file.
#include "screen/block_operations.h"

#include "platform/keys.h"
#include "screen/breakpoint_window.h"

namespace screen {

void HandleMemoryKey(uint8_t key) {
    if (key == platform::keys::CtrlF8) RunBreakpointWindow();
}

}  // namespace screen
