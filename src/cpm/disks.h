// The drives of the CP/M machine and the BDOS functions 13 to 40 on them. Each
// drive is a host folder; a CP/M name (8.3, upper case) stands for the host
// file of that name in any letter case, and only names CP/M can spell are
// seen, so a name never reaches outside its folder. Files are read in records
// of 128 bytes, the last one padded with 1A; writes are whole records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cpm/cpm_machine.h"
#include "platform/host_folder.h"

namespace cpm {

// Where the BDOS keeps what programs may ask for the address of.
constexpr uint16_t DiskParameterBlock = 0xF260;
constexpr uint16_t AllocationVector = 0xF280;  // 512 bytes, one bit per 2 KB block

class Disks {
  public:
    // Opens the folders ("" or the reason); A: is the current folder when none is named.
    std::string Open(const std::vector<Drive>& drives);
    // The disk parameter block and the allocation vector in memory.
    void WriteTables() const;

    // BDOS function c, 13 to 40, with DE, registers and memory as the program left them.
    TrapOutcome Call(uint8_t c, const std::string& calledFrom);

    uint16_t Dma() const { return dma; }

  private:
    struct HostName {
        std::string host;             // as on disk
        std::array<char, 11> name{};  // NAME    TYP, upper case
        uint64_t size = 0;
        bool writable = false;
    };

    platform::HostFolder* Folder(int drive);
    // The drive an FCB names (its first byte), or -1 after a select error.
    int DriveOf(uint16_t fcb, TrapOutcome& outcome, uint8_t c, const std::string& calledFrom);
    std::vector<HostName> Matching(int drive, const std::array<char, 11>& pattern, bool wildcards);
    TrapOutcome Error(int drive, const std::string& what, uint8_t c, const std::string& name,
                      const std::string& calledFrom) const;

    uint8_t Open(uint16_t fcb, int drive);
    uint8_t Make(uint16_t fcb, int drive);
    uint8_t ReadRecord(uint16_t fcb, int drive, uint32_t record);
    uint8_t WriteRecord(uint16_t fcb, int drive, uint32_t record);
    void Search(int drive, uint16_t fcb, bool everything);
    uint8_t NextFound();

    std::array<platform::HostFolder, 16> folders;
    uint16_t dma = DefaultDma;
    int current = 0;
    int user = 0;
    uint16_t readOnly = 0;  // one bit per drive, A: the lowest
    uint16_t loggedIn = 1;
    // The entries search first found, handed out one by one by search next.
    std::vector<std::array<uint8_t, 32>> found;
    std::size_t nextFound = 0;
};

}  // namespace cpm
