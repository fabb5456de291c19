// The directory services the file picker needs. Kept here only until the platform layer
// offers its own; the picker calls nothing else of the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/file_picker.h"

namespace ui {

// Every entry of dir except "." (".." too unless dir is the root); false if dir cannot be
// read. Kinds follow symbolic links.
bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>& out);
// Absolute against the current directory, "." and ".." folded; a trailing "/" is kept.
std::string FullPath(std::string_view text);
bool IsDirectory(const std::string& path);

}  // namespace ui
