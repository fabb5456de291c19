// The program window: the disassembly listing around viewAddress.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

// Rebuilds the listing from viewAddress when displayStale is set (and clears
// it), then draws the header and the lines.
void RefreshListing();
// The key loop; takes the focus (activeWindowNumber = 3) and leaves the key
// that ended it in pendingKey.
void RunProgramWindow();
// Keeps the listing on PC: restarts it at PC when PC left the 19 lines shown,
// otherwise repaints the line colours; then redraws the stack window.
void FollowPc();
// The text of one listing line (cp866): marker, address, bytes, instruction.
// Advances address past the instruction.
std::string ListingLineText(uint16_t& address);

}  // namespace screen
