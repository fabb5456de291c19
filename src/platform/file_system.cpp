/*
 * Lists directories, puts paths in absolute form, tests what a path names and matches names
 * against wildcard masks, using POSIX calls. ListDirectory sends its argument through FullPath,
 * which asks CurrentDirectory when the path is not absolute, so entries are looked up by absolute
 * path. MatchesMask settles the special dot cases and leaves the rest to GlobMatch. Nothing is
 * kept between calls, but a relative path depends on the process's current directory at that
 * moment.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace platform {

namespace {

void FillTimes(DirEntry& e, const struct stat& st) {
    tm local{};
    const time_t t = st.st_mtime;
    localtime_r(&t, &local);
    e.year = local.tm_year + 1900;
    e.month = local.tm_mon + 1;
    e.day = local.tm_mday;
    e.hour = local.tm_hour;
    e.minute = local.tm_min;
    e.second = local.tm_sec;
}

// On a mismatch the last star takes one more character and matching resumes just after it. With
// name "abcbc" and mask "*bc", the first "bc" uses up the mask at n = 3 with name left over, so
// the star grows until the second "bc" ends both.
bool GlobMatch(std::string_view name, std::string_view mask) {
    // Iterative match with one remembered star: linear in practice, no recursion.
    std::size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool ListDirectory(const std::string& directory, std::vector<DirEntry>& entries) {
    entries.clear();
    const std::string dir = FullPath(directory);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    bool parent = false;
    while (const dirent* item = readdir(d)) {
        const std::string name = item->d_name;
        if (name == ".") continue;
        if (name == "..") {
            // Only noted here and added after the sort: a name such as "!x" sorts before ".." and
            // would otherwise come first.
            parent = dir != "/";
            continue;
        }
        DirEntry e;
        e.name = name;
        struct stat st {};
        const std::string path = (dir == "/" ? "" : dir) + "/" + name;
        // Links are followed, so a link to a directory counts as one. When stat fails, as for a
        // dangling link, the entry is still listed, with zero size and times.
        if (stat(path.c_str(), &st) == 0) {
            e.isDirectory = S_ISDIR(st.st_mode);
            e.size = e.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
            FillTimes(e, st);
        }
        entries.push_back(std::move(e));
    }
    closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    if (parent) {
        DirEntry up;
        up.name = "..";
        up.isDirectory = true;
        struct stat st {};
        if (stat((dir + "/..").c_str(), &st) == 0) FillTimes(up, st);
        entries.insert(entries.begin(), std::move(up));
    }
    return true;
}

std::string CurrentDirectory() {
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer was too small and is worth a retry; any other failure falls back
        // to the root.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the unused NULs, which would otherwise sit between the directory and whatever FullPath
    // appends.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string FullPath(const std::string& path) {
    const std::string whole =
        !path.empty() && path[0] == '/' ? path : CurrentDirectory() + "/" + path;
    // These are views into `whole`, which must stay unchanged until `out` is built.
    std::vector<std::string_view> parts;
    std::string_view rest = whole;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root ".." has nothing to remove: "/../a" gives "/a", while "/a/./b//../c"
            // gives "/a/c".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? "/" : out;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*.*" || mask == "*") return true;
    if (mask.find('.') != std::string_view::npos && name.find('.') == std::string_view::npos) {
        std::string dotted(name);
        dotted += '.';
        return GlobMatch(dotted, mask);
    }
    return GlobMatch(name, mask);
}

}  // namespace platform
