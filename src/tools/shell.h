// The user's command shell, with the terminal handed over and taken back.
#pragma once

#include "debugger/debugger.h"

#include <string>

namespace tools {

// The shell to start: SHELL when set and not empty, else /bin/sh.
std::string ShellProgram();

// Plain screen with the way back explained, the shell, then the main screen
// drawn again; a shell that cannot start is reported with its error number.
void RunShell(debugger::Debugger& d);

}  // namespace tools
