#include "tools/run_program.h"

#include "platform/platform.h"
#include "platform/screen.h"

namespace tools {

platform::ChildEnd RunProgram(const std::string& programPath, const std::vector<std::string>& arguments) {
    const platform::ChildEnd end = platform::RunChild(programPath, arguments);
    platform::ShowCursor(false);
    return end;
}

}  // namespace tools
