// The profile window (Alt-T): where the runs since the clock count was last
// zeroed (F10, a reset, a load) spent their clock states, by routine, the
// costliest first: its calls, its clock states with all it called and its
// own. Enter shows the routine under the cursor in the program window.
#pragma once

#include "debugger/debugger.h"
#include "screen/session.h"

namespace screen {

struct ProfileView {
    int cursor = 0;  // the routine under the cursor, 0 the costliest
    int top = 0;     // the first routine shown
};
inline ProfileView profileView;

// Opens the window, runs its loop, closes it and returns the key that ended
// it: Esc gives 0, Enter Alt-3 (the program window takes the focus at the
// routine, now the view address), a global key itself.
uint8_t RunProfileWindow(debugger::Debugger& d);

}  // namespace screen
