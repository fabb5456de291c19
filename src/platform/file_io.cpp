#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace platform {

namespace {

// Reads a descriptor through a fixed buffer; a read error counts as the end.
class ReadBuffer final : public std::streambuf {
  public:
    explicit ReadBuffer(int fd) : fd(fd) {}

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t got;
        do got = read(fd, bytes, sizeof bytes);
        while (got < 0 && errno == EINTR);
        if (got <= 0) return traits_type::eof();
        setg(bytes, bytes, bytes + got);
        return traits_type::to_int_type(*gptr());
    }

  private:
    int fd;
    char bytes[4096];
};

// Writes a descriptor through a fixed buffer. The first failed write (a full disk,
// the file-size limit, an I/O error) fails the stream and every write after it.
class WriteBuffer final : public std::streambuf {
  public:
    explicit WriteBuffer(int fd) : fd(fd) { setp(bytes, bytes + sizeof bytes); }

  protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return Drain() ? 0 : -1; }

  public:
    // The errno of the write that failed, else 0.
    int Error() const { return error; }

  private:
    bool Drain() {
        if (failed) return false;
        const char* next = pbase();
        while (next < pptr()) {
            const ssize_t put = write(fd, next, static_cast<std::size_t>(pptr() - next));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                failed = true;
                error = put < 0 ? errno : ENOSPC;
                return false;
            }
            next += put;
        }
        setp(bytes, bytes + sizeof bytes);
        return true;
    }

    int fd;
    bool failed = false;
    int error = 0;
    char bytes[4096];
};

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every symbolic link on its last step is followed (a
// relative link from the link's own folder). A dangling link gives the name it
// points at. False (errno ELOOP) for a chain that does not end.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length <= 0) return true;
        link.resize(static_cast<std::size_t>(length));
        target = link.front() == '/' ? link : DirectoryOf(target) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// A new file made here and now under a name no other file has (never an existing
// file, never through a link): prefix, a part unique to this process and call, and
// suffix. -1 when none can be made, with errno telling why.
int CreateUnique(const std::string& prefix, std::string_view suffix, mode_t mode,
                 std::string& created) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[32];
        std::snprintf(unique, sizeof unique, "%ld-%u", static_cast<long>(getpid()), ++serial);
        created = prefix + unique;
        created += suffix;
        const int fd =
            open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return;
    struct stat st {};
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(opened);
        return;
    }
    // Regular files never block; the flag is dropped so that reads stay plain.
    const int flags = fcntl(opened, F_GETFL);
    if (flags >= 0) fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    fd = opened;
    buffer = std::make_unique<ReadBuffer>(fd);
    stream.rdbuf(buffer.get());
}

InputFile::~InputFile() {
    if (fd >= 0) close(fd);
}

std::string BackupPath(const std::string& path) {
    return path + ".bak";
}

SaveResult SaveFile(const std::string& path, Backup backup, const SaveWriter& write) {
    std::string target;
    if (!FollowLinks(path, target)) return {errno};
    struct stat old {};
    const bool oldExists = stat(target.c_str(), &old) == 0;
    // A directory is nothing to write over; a device or a FIFO must never be
    // replaced by a file of its name.
    if (oldExists && S_ISDIR(old.st_mode)) return {EISDIR};
    if (oldExists && !S_ISREG(old.st_mode)) return {EINVAL};
    // Renaming over a file needs only the folder's permission: the file's own must be
    // asked separately. Root passes access() whatever the bits, hence the bits too.
    if (oldExists && ((old.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
        return {EACCES};
    }

    // Hidden, beside the file, so that the rename stays within one file system.
    std::string created;
    const int fd =
        CreateUnique(DirectoryOf(target) + "/." + NameOf(target) + ".", ".new", 0666, created);
    if (fd < 0) return {errno};
    if (oldExists) fchmod(fd, old.st_mode & 07777);

    int error = 0;
    {
        WriteBuffer buffer(fd);
        std::ostream out(&buffer);
        const bool written = write(out);
        out.flush();
        if (!written || !out.good()) error = buffer.Error() != 0 ? buffer.Error() : EIO;
    }
    // The data must be on the disk before the name moves: a file system that delays
    // allocation may report a full disk only here. A file system that cannot sync
    // (EINVAL) has nothing more to report.
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlink(created.c_str());
        return {error};
    }

    const std::string backupPath = BackupPath(target);
    const bool keepBackup = oldExists && backup == Backup::keep;
    // rename replaces an older backup in one step, so there is never a moment with
    // neither the old backup nor the new one.
    if (keepBackup && rename(target.c_str(), backupPath.c_str()) != 0) {
        error = errno;
        unlink(created.c_str());
        return {error};
    }
    if (rename(created.c_str(), target.c_str()) != 0) {
        error = errno;
        // The file goes back to its name; the older backup it replaced is lost.
        if (keepBackup) rename(backupPath.c_str(), target.c_str());
        unlink(created.c_str());
        return {error};
    }
    return {};
}

ScratchFile::ScratchFile(const std::string& prefix, std::string_view suffix) {
    std::string created;
    fd = CreateUnique(prefix, suffix, 0600, created);
    if (fd < 0) {
        error = errno;
        return;
    }
    path = created;
}

ScratchFile::~ScratchFile() {
    if (fd < 0) return;
    // The open descriptor keeps the file's inode from being reused, so the same
    // device and inode under the name mean the very file made here.
    struct stat mine {
    }, named{};
    if (fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino) {
        unlink(path.c_str());
    }
    close(fd);
}

}  // namespace platform
