// The program window: the disassembly listing around viewAddress.
#pragma once

namespace screen {

// Rebuilds the listing from viewAddress when displayStale is set (and clears
// it), then draws the header and the lines.
void RefreshListing();
// The key loop; takes the focus (activeWindowNumber = 3) and leaves the key
// that ended it in pendingKey.
void RunProgramWindow();

}  // namespace screen
