// The ports window: one page of the port space in the hex grid.
#pragma once

namespace screen {

// Opens the window, runs its loop, closes it; sets portsWindowOpen while it
// is open and leaves the ending key in pendingKey.
void RunPortsWindow();

}  // namespace screen
