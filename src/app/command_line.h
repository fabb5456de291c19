// The program file named on the command line.
#pragma once

#include <string>
#include <vector>

namespace app {

// The name with ".HEX" appended when its last path component has no dot,
// cut to the 79 characters a file name may have.
std::string WithDefaultExtension(const std::string& name);

// At start-up, after the configuration is read: the first parameter (UTF-8),
// if any, becomes programFileName (code page 866) and sets commandLineFile;
// further parameters are ignored.
void TakeCommandLine(const std::vector<std::string>& parameters);

}  // namespace app
