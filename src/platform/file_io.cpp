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

  private:
    bool Drain() {
        if (failed) return false;
        const char* next = pbase();
        while (next < pptr()) {
            const ssize_t put = write(fd, next, static_cast<std::size_t>(pptr() - next));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                failed = true;
                return false;
            }
            next += put;
        }
        setp(bytes, bytes + sizeof bytes);
        return true;
    }

    int fd;
    bool failed = false;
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

bool SaveFile(const std::string& path, const std::string& backupPath, const SaveWriter& write) {
    struct stat old {};
    const bool oldExists = stat(path.c_str(), &old) == 0;
    // A directory is nothing to write over; a device or a FIFO must never be
    // replaced by a file of its name.
    if (oldExists && !S_ISREG(old.st_mode)) return false;

    // Hidden, beside the file, so that the rename stays within one file system.
    std::string created;
    const int fd =
        CreateUnique(DirectoryOf(path) + "/." + NameOf(path) + ".", ".new", 0666, created);
    if (fd < 0) return false;
    if (oldExists) fchmod(fd, old.st_mode & 07777);

    bool written;
    {
        WriteBuffer buffer(fd);
        std::ostream out(&buffer);
        written = write(out);
        out.flush();
        written = written && out.good();
    }
    // The data must be on the disk before the name moves: a file system that delays
    // allocation may report a full disk only here. A file system that cannot sync
    // (EINVAL) has nothing more to report.
    if (written && fsync(fd) != 0 && errno != EINVAL) written = false;
    if (close(fd) != 0) written = false;
    if (!written) {
        unlink(created.c_str());
        return false;
    }

    const bool keepBackup = oldExists && !backupPath.empty() && backupPath != path;
    // rename replaces an older backup in one step, so there is never a moment with
    // neither the old backup nor the new one.
    if (keepBackup && rename(path.c_str(), backupPath.c_str()) != 0) {
        unlink(created.c_str());
        return false;
    }
    if (rename(created.c_str(), path.c_str()) != 0) {
        // The file goes back to its name; the older backup it replaced is lost.
        if (keepBackup) rename(backupPath.c_str(), path.c_str());
        unlink(created.c_str());
        return false;
    }
    return true;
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
