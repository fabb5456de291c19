// The ports window: one page of the port space in the hex grid.
#pragma once

#include <cstdint>

namespace screen {

struct PortsView {
    // The port under the grid's cursor; kept between openings.
    uint16_t portViewAddress = 0;
};
inline PortsView portsView;

// The grid, once at start-up (BuildScreenWindows).
void BuildPortsGrid();
// Opens the window, runs its loop, closes it; sets portsWindowOpen while it
// is open and returns the ending key (0 when it could not open).
uint8_t RunPortsWindow();

}  // namespace screen
