// The program file named on the command line.
#pragma once

#include <string>
#include <vector>

namespace app {

// The name with ".HEX" appended when its last path component has no dot,
// cut to the 79 characters a file name may have.
std::string WithDefaultExtension(const std::string& name);

// Chooses the silicon processor (undocumented instructions, flag bits 3 and 5, R).
inline constexpr const char* SiliconOption = "--silicon";

// The first parameter (UTF-8) other than --silicon, if any, becomes
// programFileName (code page 866) and sets commandLineFile; further parameters
// are ignored. --silicon, wherever it stands, chooses the silicon processor.
void TakeCommandLine(const std::vector<std::string>& parameters);

}  // namespace app
