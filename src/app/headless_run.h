// `z80model --run [options] FILE`: loads a program, runs it without a screen
// and prints why it stopped, the registers, the counts and the checks. Nothing
// here touches the terminal: stdin and stdout may be pipes or files.
#pragma once

#include <string>
#include <vector>

#include "debugger/debugger.h"

namespace app {

// The arguments after "--run"; returns the process's exit code (RunExit). The
// run resets d and goes through it.
int RunHeadless(debugger::Debugger& d, const std::vector<std::string>& arguments);

}  // namespace app
