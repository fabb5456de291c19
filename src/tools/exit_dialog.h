// The exit dialog: end the program, or open the user's shell and come back.
#pragma once

#include "debugger/debugger.h"

namespace tools {

// True only when the user chose "Конец pаботы" with Enter. After the shell
// item the shell has run and the main screen is drawn again (false).
bool RunExitDialog(debugger::Debugger& d);

}  // namespace tools
