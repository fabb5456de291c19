// Placeholder until the breakpoint and break-conditions windows are written.
#include "screen/breakpoint_window.h"

#include "screen/session.h"

namespace screen {

void RunBreakpointWindow() {
    pendingKey = 0;
}
void RunConditionsWindow(uint8_t& key) {
    key = 0;
}

}  // namespace screen
