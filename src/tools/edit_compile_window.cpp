// Placeholder until the edit-and-compile window is written.
#include "tools/edit_compile_window.h"

#include "screen/session.h"

namespace tools {

void RunEditCompileWindow(uint8_t) {
    screen::pendingKey = 0;
}

}  // namespace tools
