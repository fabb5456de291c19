#include "app/command_line.h"

#include "screen/disk_menu.h"
#include "screen/session.h"

namespace app {

std::string WithDefaultExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t lastStart = slash == std::string::npos ? 0 : slash + 1;
    std::string result = name;
    // A dot in a directory name ("work.d/prog") is no extension.
    if (name.find('.', lastStart) == std::string::npos) result += ".HEX";
    return result;
}

void TakeCommandLine(const std::vector<std::string>& parameters) {
    screen::session.commandLineFile = false;
    if (parameters.empty()) return;
    screen::session.commandLineFile = true;
    // Shown in code page 866; opened by the bytes as given, however long.
    screen::NameProgramFile(WithDefaultExtension(parameters.front()));
}

}  // namespace app
