// The trace window: the last executed addresses with their instructions.
#pragma once

#include <cstdint>

namespace screen {

// Clears the window (frame and title), writes the header and the lines.
void DrawTraceWindow();
// The key loop; takes the focus (activeWindowNumber = 2) and leaves the key
// that ended it in pendingKey.
void RunTraceWindow();
// Draws ring entries from first on window rows 3 onwards, ending with the head's
// line (the instruction at PC) or after 19 lines.
void DrawTraceLines(uint16_t first);

}  // namespace screen
