// Child programs: the terminal is handed to the child and taken back after.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tools {

// Starts programPath with the arguments, waits for it, hides the cursor
// again. Returns how the child ended: the errno of a failed start (0 after a
// start, whatever the child's own status), and its exit status (128 + N for
// signal N, 0 when it could not be started).
platform::ChildEnd RunProgram(const std::string& programPath, const std::vector<std::string>& arguments);

}  // namespace tools
