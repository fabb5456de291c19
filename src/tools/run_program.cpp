#include "tools/run_program.h"

#include "platform/platform.h"
#include "platform/screen.h"

namespace tools {

int RunProgram(const std::string& programPath, const std::vector<std::string>& arguments) {
    const platform::ChildEnd end = platform::RunChild(programPath, arguments);
    lastStartError = end.startError;
    lastExitStatus = end.exitStatus;
    platform::ShowCursor(false);
    return lastStartError;
}

}  // namespace tools
