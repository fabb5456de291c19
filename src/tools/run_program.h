// Child programs: the terminal is handed to the child and taken back after.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tools {

// The errno of the last child that could not be started; 0 after a
// successful start (whatever the child's own exit status).
inline int lastStartError = 0;
// Starts programPath with the arguments, waits for it, hides the cursor
// again. Sets lastStartError; returns how the child ended (its exit status
// is 128 + N for signal N, 0 when it could not be started).
platform::ChildEnd RunProgram(const std::string& programPath, const std::vector<std::string>& arguments);

}  // namespace tools
