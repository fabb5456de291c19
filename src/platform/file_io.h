// Reading and saving files without hanging and without losing what was there.
//
// Only regular files are read: a FIFO would block the open until a writer came, a
// device such as /dev/zero never ends, and nothing reads keys during a load. A save
// is written to a new file beside the old one and renamed into place only when every
// byte of it has reached the disk, so a full disk or a write limit leaves the old
// file and its backup exactly as they were.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace platform {

// A file opened for reading when it is a regular file (links followed). Anything
// else, and a file that cannot be opened, leaves it closed at once, never waiting.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // Binary bytes, as the file holds them; empty while the file is not open.
    std::istream& Stream() { return stream; }

  private:
    int fd = -1;
    std::unique_ptr<std::streambuf> buffer;
    std::istream stream{nullptr};
};

// What SaveFile hands the contents to; false tells that writing failed.
using SaveWriter = std::function<bool(std::ostream& out)>;

// Saves `path` through `write`: the contents go to a new file in the same directory,
// which is flushed, synced and closed with every error checked. Only then does the
// old file, when there is one, become `backupPath` (replacing an older backup; no
// backup when backupPath is empty or the same as path), and the new file take the
// name. The new file keeps the old one's permission bits.
// False when any step failed; the old file and the backup are then unchanged and the
// new file is gone. A path naming anything but a regular file (a directory, a
// device, a FIFO) is refused; a symbolic link is replaced by the new file.
bool SaveFile(const std::string& path, const std::string& backupPath, const SaveWriter& write);

}  // namespace platform
