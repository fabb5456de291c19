#include "platform/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

bool IsRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

HostFolder::~HostFolder() {
    if (fd >= 0) close(fd);
}

HostFolder::HostFolder(HostFolder&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

HostFolder& HostFolder::operator=(HostFolder&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

bool HostFolder::Open(const std::string& path, std::string& error) {
    const int opened = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        error =
            path + ": " + (errno == ENOTDIR ? std::string("not a folder") : std::strerror(errno));
        return false;
    }
    if (fd >= 0) close(fd);
    fd = opened;
    return true;
}

std::vector<HostFolder::File> HostFolder::List() const {
    std::vector<File> files;
    if (fd < 0) return files;
    // The listing reads through a second descriptor of its own, as closedir
    // closes the one it was given.
    const int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return files;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return files;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat info {};
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        files.push_back(
            {entry->d_name, static_cast<uint64_t>(info.st_size), (info.st_mode & 0222) != 0});
    }
    closedir(dir);
    return files;
}

bool HostFolder::Find(const std::string& name, File& file) const {
    if (fd < 0 || !IsPlainName(name)) return false;
    struct stat info {};
    if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    file = {name, static_cast<uint64_t>(info.st_size), (info.st_mode & 0222) != 0};
    return true;
}

int HostFolder::OpenFile(const std::string& name, int flags) const {
    if (fd < 0 || !IsPlainName(name)) return -1;
    // O_NONBLOCK: a FIFO put in the folder must not hang the open; only
    // regular files are used.
    const int file = openat(fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file < 0) return -1;
    if (!IsRegularFile(file)) {
        close(file);
        return -1;
    }
    return file;
}

long HostFolder::Read(const std::string& name, uint64_t offset, uint8_t* bytes,
                      std::size_t count) const {
    const int file = OpenFile(name, O_RDONLY);
    if (file < 0) return -1;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(file, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(file);
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    close(file);
    return static_cast<long>(done);
}

bool HostFolder::Write(const std::string& name, uint64_t offset, const uint8_t* bytes,
                       std::size_t count) const {
    const int file = OpenFile(name, O_WRONLY);
    if (file < 0) return false;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put =
            pwrite(file, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return close(file) == 0 && done == count;
}

bool HostFolder::Create(const std::string& name) const {
    // The file is checked to be a regular one before it is cut, so that a FIFO
    // or a device of that name is left alone.
    const int file = OpenFile(name, O_WRONLY | O_CREAT);
    if (file < 0) return false;
    const bool cut = ftruncate(file, 0) == 0;
    return close(file) == 0 && cut;
}

bool HostFolder::Remove(const std::string& name) const {
    File file;
    return Find(name, file) && unlinkat(fd, name.c_str(), 0) == 0;
}

bool HostFolder::Rename(const std::string& from, const std::string& to) const {
    File file;
    if (!Find(from, file) || !IsPlainName(to)) return false;
    // A link of the new name keeps the old file safe: it fails when the name
    // is taken, where a rename would replace what is there.
    if (linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) return unlinkat(fd, from.c_str(), 0) == 0;
    if (errno == EEXIST) return false;
    // A file system without hard links: look first, then rename.
    struct stat taken {};
    if (fstatat(fd, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return false;
    return renameat(fd, from.c_str(), fd, to.c_str()) == 0;
}

bool HostFolder::SetWritable(const std::string& name, bool writable) const {
    const int file = OpenFile(name, O_RDONLY);
    if (file < 0) return false;
    struct stat info {};
    bool ok = fstat(file, &info) == 0;
    if (ok) {
        // The write bits follow the read bits: whoever may read it may write it.
        mode_t mode = info.st_mode & 07777 & ~static_cast<mode_t>(0222);
        if (writable) mode |= ((info.st_mode & 0444) >> 1) | S_IWUSR;
        ok = fchmod(file, mode) == 0;
    }
    close(file);
    return ok;
}

}  // namespace platform
