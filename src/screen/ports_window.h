// The ports window: one page of the port space in the hex grid.
#pragma once

#include <cstdint>

namespace screen {

// The port under the grid's cursor; kept between openings.
inline uint16_t portViewAddress = 0;

// Opens the window, runs its loop, closes it; sets portsWindowOpen while it
// is open and leaves the ending key in pendingKey.
void RunPortsWindow();

}  // namespace screen
