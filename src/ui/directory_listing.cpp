#include "ui/directory_listing.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace ui {

namespace fs = std::filesystem;

namespace {

bool Describe(const fs::path& p, std::string name, DirectoryEntry& entry) {
    struct stat info {};
    if (::stat(p.c_str(), &info) != 0 && ::lstat(p.c_str(), &info) != 0) return false;
    entry.name = std::move(name);
    entry.isDirectory = S_ISDIR(info.st_mode);
    entry.size = static_cast<uint64_t>(info.st_size);
    std::tm local{};
    const std::time_t when = info.st_mtime;
    localtime_r(&when, &local);
    entry.year = local.tm_year + 1900;
    entry.month = local.tm_mon + 1;
    entry.day = local.tm_mday;
    return true;
}

}  // namespace

bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>& out) {
    out.clear();
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) return false;
    const fs::path base(dir);
    DirectoryEntry entry;
    if (base.lexically_normal() != base.root_path() && Describe(base / "..", "..", entry)) {
        out.push_back(entry);
    }
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        if (Describe(it->path(), it->path().filename().string(), entry)) out.push_back(entry);
    }
    return true;
}

std::string FullPath(std::string_view text) {
    std::error_code error;
    fs::path p{std::string(text)};
    if (p.is_relative()) p = fs::current_path(error) / p;
    std::string full = p.lexically_normal().string();
    return full.empty() ? std::string("/") : full;
}

bool IsDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace ui
