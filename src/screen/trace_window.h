// The trace window: the last executed addresses with their instructions.
#pragma once

namespace screen {

// Clears the window (frame and title), writes the header and the lines.
void DrawTraceWindow();
// The key loop; takes the focus (activeWindowNumber = 2) and leaves the key
// that ended it in pendingKey.
void RunTraceWindow();

}  // namespace screen
