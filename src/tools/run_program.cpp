#include "tools/run_program.h"

#include "platform/platform.h"
#include "platform/screen.h"

namespace tools {

int RunProgram(const std::string& programPath, const std::vector<std::string>& arguments) {
    lastStartError = platform::RunChild(programPath, arguments);
    platform::ShowCursor(false);
    return lastStartError;
}

}  // namespace tools
