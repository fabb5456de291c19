// The stack window: 19 memory bytes from stackTop, coloured against SP.
#pragma once

#include <cstdint>

namespace screen {

// The address on the stack window's first line, at most FFEDh.
inline uint16_t stackTop = 0;

// stackTop = SP - 2; SP itself when SP is below 2; at most FFEDh.
void SetStackTopFromSp();
// Clears the window, draws its frame, title and header.
void DrawStackFrame();
// Writes the 19 lines from top.
void DrawStackLines(uint16_t top);
// The key loop; takes the focus (activeWindowNumber = 4) and leaves the key
// that ended it in pendingKey.
void RunStackWindow();

}  // namespace screen
