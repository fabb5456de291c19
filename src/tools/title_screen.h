// The title screen shown while the program starts.
#pragma once

namespace tools {

// Draws the title on the blue start-up screen; it stays until the main
// screen replaces it.
void ShowTitleScreen();

}  // namespace tools
