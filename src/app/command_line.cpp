#include "app/command_line.h"

#include "platform/cp866.h"
#include "screen/session.h"

namespace app {

std::string WithDefaultExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t lastStart = slash == std::string::npos ? 0 : slash + 1;
    std::string result = name;
    // A dot in a directory name ("work.d/prog") is no extension.
    if (name.find('.', lastStart) == std::string::npos) result += ".HEX";
    if (result.size() > screen::FileNameLimit) result.resize(screen::FileNameLimit);
    return result;
}

void TakeCommandLine(const std::vector<std::string>& parameters) {
    screen::commandLineFile = false;
    if (parameters.empty()) return;
    screen::commandLineFile = true;
    // The program keeps file names as the screen shows them, in code page 866.
    screen::programFileName = WithDefaultExtension(platform::Utf8ToCp866(parameters.front()));
}

}  // namespace app
