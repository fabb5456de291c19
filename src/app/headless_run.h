// `z80model --run [options] FILE`: loads a program, runs it without a screen
// and prints why it stopped, the registers, the counts and the checks. Nothing
// here touches the terminal: stdin and stdout may be pipes or files.
#pragma once

#include <string>
#include <vector>

namespace app {

// The arguments after "--run"; returns the process's exit code (RunExit).
int RunHeadless(const std::vector<std::string>& arguments);

}  // namespace app
