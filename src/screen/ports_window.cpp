// Placeholder until the ports window is written.
#include "screen/ports_window.h"

#include "screen/session.h"

namespace screen {

void RunPortsWindow() {
    pendingKey = 0;
}

}  // namespace screen
