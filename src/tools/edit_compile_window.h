// The edit-and-compile window: editor, assembler and linker runs.
#pragma once

#include <cstdint>

namespace tools {

// Runs the window; startKey is the key the main loop came in with (F9 starts
// the Make chain at once). Leaves the key that closed it in pendingKey.
void RunEditCompileWindow(uint8_t startKey);

}  // namespace tools
