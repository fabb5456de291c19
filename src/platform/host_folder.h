// A host folder whose files are reached by plain names only: no "/" in a name,
// never "." or "..", and a symbolic link is never followed, so nothing outside
// the folder can be read, written or removed through it. Only regular files
// are seen. The folder is held open, so a rename of its path during a run
// changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class HostFolder {
  public:
    HostFolder() = default;
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;
    HostFolder(HostFolder&& other) noexcept;
    HostFolder& operator=(HostFolder&& other) noexcept;

    // False, with the reason in error, when path is not a folder that can be read.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd >= 0; }

    struct File {
        std::string name;
        uint64_t size = 0;
        bool writable = false;  // any write permission bit set
    };
    // The regular files of the folder (links left out), in no particular order.
    std::vector<File> List() const;
    bool Find(const std::string& name, File& file) const;

    // Bytes read at offset (fewer at the end of the file), or -1.
    long Read(const std::string& name, uint64_t offset, uint8_t* bytes, std::size_t count) const;
    // The whole count written at offset, the file growing as needed.
    bool Write(const std::string& name, uint64_t offset, const uint8_t* bytes,
               std::size_t count) const;
    // An empty file of that name: a new one, or an existing regular file cut to 0.
    bool Create(const std::string& name) const;
    bool Remove(const std::string& name) const;
    // Refused when `to` exists already: nothing is replaced.
    bool Rename(const std::string& from, const std::string& to) const;
    // Write permission for whoever may read the file, or none at all.
    bool SetWritable(const std::string& name, bool writable) const;

  private:
    int OpenFile(const std::string& name, int flags) const;
    int fd = -1;
};

// Whether a name is one the folder accepts: not empty, no "/", not "." or "..".
bool IsPlainName(const std::string& name);

}  // namespace platform
