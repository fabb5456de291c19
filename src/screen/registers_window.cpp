// Placeholder until the registers window is written: it draws nothing and
// hands no key back.
#include "screen/registers_window.h"

#include "screen/session.h"

namespace screen {

void DrawRegisterLabels() {}
void DrawRegisterValues() {}
void RunRegistersWindow() { pendingKey = 0; }

}  // namespace screen
