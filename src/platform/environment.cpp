/*
 * Reads environment variables and resolves a program name to an executable path, testing the PATH
 * folders in order until one matches.
 */
#include "platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    // Directories usually carry execute permission too, so access alone would accept them.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string FindProgram(std::string_view program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string_view::npos) {
        std::string path(program);
        return IsExecutableFile(path) ? path : std::string();
    }
    // The default search path of the C library's exec when PATH is unset.
    const std::string searchPath =
        std::getenv("PATH") != nullptr ? EnvironmentValue("PATH") : "/bin:/usr/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = searchPath.find(':', start);
        // For the last folder colon is npos, and the huge length makes substr take the rest. With
        // "/bin:" the second pass starts at the end of the string, which is still valid, and
        // yields an empty folder.
        std::string folder = searchPath.substr(start, colon - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + std::string(program);
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

}  // namespace platform
