// The file system as the file picker and the Disk menu see it.
//
// Names are Linux names: case-sensitive, "/" between directories. Masks follow the
// old wildcard rules, where letter case does not matter and "*.*" is every name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DirEntry {
    std::string name;  // as on disk
    bool isDirectory = false;
    uint64_t size = 0;
    // last modification, local time
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The entries of a directory in byte order of their names, "." left out and ".."
// first when the directory has a parent. False when it cannot be read (entries is
// then empty).
bool ListDirectory(const std::string& directory, std::vector<DirEntry>& entries);

// The absolute form of a path: relative to the current directory, with "." and ".."
// steps and doubled slashes removed (without following links). "" is the current
// directory.
std::string FullPath(const std::string& path);
std::string CurrentDirectory();

bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);  // a file or a directory

// Whether a name matches a wildcard mask: "?" is any one character, "*" any run of
// characters, letter case ignored. "*.*" matches every name; a mask with a dot
// matches a name without one as if the name ended in a dot ("*." and "ABC.*" both
// match "abc").
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace platform
