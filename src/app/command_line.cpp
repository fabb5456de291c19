#include "app/command_line.h"

#include "platform/cp866.h"
#include "platform/file_system.h"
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
    const std::string given = platform::Utf8ToCp866(parameters.front());
    std::string name = WithDefaultExtension(given);
    // File names here are case-sensitive and assemblers write ".hex": when only the
    // lower-case file is there, the default extension takes its case.
    if (name == given + ".HEX") {
        const std::string lower = given + ".hex";
        if (!platform::FileExists(platform::Cp866ToUtf8(name)) &&
            platform::FileExists(platform::Cp866ToUtf8(lower)))
            name = lower;
    }
    screen::programFileName = name;
}

}  // namespace app
