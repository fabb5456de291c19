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
#include <string_view>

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

// Whether the file a save replaces is kept, as its own name with ".bak" added
// ("prog.hex" keeps "prog.hex.bak"): one backup for each saved file, so that
// prog.hex and prog.bin never take each other's.
enum class Backup { none, keep };

// What became of a save: 0 when it was saved, else the errno of the step that
// stopped it (EISDIR or EINVAL for what is no regular file, EACCES for a
// read-only file, ENOSPC, EFBIG, EIO while writing, ...).
struct SaveResult {
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

// Saves `path` through `write`. A symbolic link is followed to the file it names
// (through any chain of links, a dangling one too), and that file is saved: the
// link stays a link. The contents go to a new file beside that file, which is
// flushed, synced and closed with every error checked. Only then does the old file,
// when there is one, become its backup (replacing an older backup), and the new file
// take the name. The new file keeps the old one's permission bits.
// On failure the old file and its backup are unchanged and the new file is gone.
// Refused before anything is written: a name for anything but a regular file (a
// directory, a device, a FIFO), and a read-only file (no write permission at all,
// or none for this user), which a save must not quietly replace.
SaveResult SaveFile(const std::string& path, Backup backup, const SaveWriter& write);

// The name of the backup SaveFile keeps for the file at `path` (links not followed).
std::string BackupPath(const std::string& path);

// A file made for a child program to write into (its output, say): created fresh
// and exclusively, never an existing file and never through a symbolic link, with
// mode 0600, under a name no other file has: `prefix`, a part unique to this
// process and call, then `suffix`. It is removed when this goes, but only while its
// name still holds the file made here: whatever was put in its place stays.
class ScratchFile {
  public:
    ScratchFile(const std::string& prefix, std::string_view suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool Created() const { return fd >= 0; }
    // The errno of a file that could not be made, else 0.
    int Error() const { return error; }
    const std::string& Path() const { return path; }

  private:
    std::string path;
    int fd = -1;  // held open until the end: see the destructor
    int error = 0;
};

}  // namespace platform
