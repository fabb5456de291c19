// The edit-and-compile window: the editor on the source, the listing, the
// assembler, the linker and the load of the result, one at a time or chained
// (Compile: Assemble, Link, Load; Make: Edit first), beside the six tool settings
// edited in place.
#pragma once

#include <cstdint>

#include "debugger/debugger.h"
#include "screen/session.h"

namespace tools {

// Runs the window; startKey is the key the main loop came in with (F9 starts
// the Make chain at once). Returns the key that closed it (Esc or a member of
// GlobalHotKeys other than Tab; 0 when it could not open), and as changed
// whether a load changed memory or the program window's width.
screen::WindowResult RunEditCompileWindow(debugger::Debugger& d, uint8_t startKey);

}  // namespace tools
