// The program file named on the command line.
#pragma once

#include <string>
#include <vector>

namespace app {

// The name with ".HEX" appended when its last path component has no dot.
std::string WithDefaultExtension(const std::string& name);

// The first parameter, if any, becomes the current program file (see
// NameProgramFile: shown in code page 866, opened by its own bytes) and sets
// commandLineFile; further parameters are ignored.
void TakeCommandLine(const std::vector<std::string>& parameters);

}  // namespace app
