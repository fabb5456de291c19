// The registers window: the register and flag fields at the left of the main
// screen, and its key loop for editing them.
#pragma once

namespace screen {

// Clears the window and draws its frame, title and fixed labels.
void DrawRegisterLabels();
// Writes every register value from the machine state.
void DrawRegisterValues();
// The key loop; takes the focus (activeWindowNumber = 1) and leaves the key
// that ended it in pendingKey.
void RunRegistersWindow();

}  // namespace screen
