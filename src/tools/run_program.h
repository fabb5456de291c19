// Child programs: the terminal is handed to the child and taken back after.
#pragma once

#include <string>
#include <vector>

namespace tools {

// The errno of the last child that could not be started; 0 after a
// successful start (whatever the child's own exit status).
inline int lastStartError = 0;
// The status the last child ended with (128 + N for signal N); 0 when it could
// not be started.
inline int lastExitStatus = 0;

// Starts programPath with the arguments, waits for it, hides the cursor
// again. Sets both of the above; returns lastStartError.
int RunProgram(const std::string& programPath, const std::vector<std::string>& arguments);

}  // namespace tools
