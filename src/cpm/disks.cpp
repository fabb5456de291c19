#include "cpm/disks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "machine/machine_state.h"

namespace cpm {

namespace {

using machine::ReadByte;
using machine::WriteByte;

constexpr int RecordSize = 128;
constexpr uint32_t RecordsPerExtent = 128;  // 16 KB: 8 blocks of 2 KB in each entry
constexpr uint32_t ExtentsPerModule = 32;   // s2 counts these
constexpr uint8_t EndOfFileByte = 0x1A;
constexpr uint8_t Failed = 0xFF;

// FCB fields
constexpr int Ex = 12, S2 = 14, Rc = 15, Allocation = 16, Cr = 32, R0 = 33;

bool IsNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_{}~", c) != nullptr && c != '\0';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The CP/M spelling of a host file name, when it has one: up to eight name
// characters, then optionally a dot and up to three more, nothing CP/M keeps
// out of its names.
bool CpmSpelling(const std::string& host, std::array<char, 11>& name) {
    const std::size_t dot = host.find('.');
    const std::string base = host.substr(0, dot);
    const std::string type = dot == std::string::npos ? "" : host.substr(dot + 1);
    if (base.empty() || base.size() > 8 || type.size() > 3) return false;
    if (type.find('.') != std::string::npos) return false;
    name.fill(' ');
    for (std::size_t k = 0; k < base.size(); ++k) {
        if (!IsNameCharacter(base[k])) return false;
        name[k] = Upper(base[k]);
    }
    for (std::size_t k = 0; k < type.size(); ++k) {
        if (!IsNameCharacter(type[k])) return false;
        name[8 + k] = Upper(type[k]);
    }
    return true;
}

// The eleven name characters of an FCB, attribute bits cleared, upper case.
std::array<char, 11> FcbName(uint16_t fcb) {
    std::array<char, 11> name{};
    for (int k = 0; k < 11; ++k)
        name[k] = Upper(static_cast<char>(ReadByte(static_cast<uint16_t>(fcb + 1 + k)) & 0x7F));
    return name;
}

// A name a file can be given: CP/M characters, blanks only at the end of
// each part, at least one name character, no wildcard.
bool IsFileName(const std::array<char, 11>& name) {
    for (int part = 0; part < 2; ++part) {
        const int from = part == 0 ? 0 : 8, to = part == 0 ? 8 : 11;
        bool ended = false;
        for (int k = from; k < to; ++k) {
            if (name[k] == ' ') {
                ended = true;
            } else if (ended || !IsNameCharacter(name[k])) {
                return false;
            }
        }
    }
    return name[0] != ' ';
}

// The host name a new file gets: lower case, as Linux names usually are.
std::string HostSpelling(const std::array<char, 11>& name) {
    std::string host;
    for (int k = 0; k < 8 && name[k] != ' '; ++k) host += Lower(name[k]);
    if (name[8] != ' ') {
        host += '.';
        for (int k = 8; k < 11 && name[k] != ' '; ++k) host += Lower(name[k]);
    }
    return host;
}

std::string Spelled(const std::array<char, 11>& name) {
    std::string text;
    for (int k = 0; k < 8 && name[k] != ' '; ++k) text += name[k];
    if (name[8] != ' ') text += '.';
    for (int k = 8; k < 11 && name[k] != ' '; ++k) text += name[k];
    return text;
}

bool Matches(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
    for (int k = 0; k < 11; ++k)
        if (pattern[k] != '?' && pattern[k] != name[k]) return false;
    return true;
}

uint32_t RecordsOf(uint64_t size) {
    return static_cast<uint32_t>((size + RecordSize - 1) / RecordSize);
}

// The sequential position an FCB holds: module, extent and current record.
uint32_t SequentialRecord(uint16_t fcb) {
    const uint32_t module = ReadByte(static_cast<uint16_t>(fcb + S2)) & 0x3F;
    const uint32_t extent = ReadByte(static_cast<uint16_t>(fcb + Ex)) & 0x1F;
    return (module * ExtentsPerModule + extent) * RecordsPerExtent +
           ReadByte(static_cast<uint16_t>(fcb + Cr));
}

// Records of the file that fall into the extent a record lies in, as rc says.
uint8_t RecordsInExtent(uint32_t record, uint32_t records) {
    const uint32_t first = record / RecordsPerExtent * RecordsPerExtent;
    return static_cast<uint8_t>(records <= first ? 0 : std::min(records - first, RecordsPerExtent));
}

void SetPosition(uint16_t fcb, uint32_t record, uint32_t records) {
    const uint32_t extent = record / RecordsPerExtent;
    WriteByte(static_cast<uint16_t>(fcb + Cr), static_cast<uint8_t>(record % RecordsPerExtent));
    WriteByte(static_cast<uint16_t>(fcb + Ex), static_cast<uint8_t>(extent % ExtentsPerModule));
    WriteByte(static_cast<uint16_t>(fcb + S2), static_cast<uint8_t>(extent / ExtentsPerModule));
    WriteByte(static_cast<uint16_t>(fcb + Rc), RecordsInExtent(record, records));
}

// Block numbers in the allocation bytes of an entry, one for every 2 KB used:
// CP/M leaves none in an empty extent, and programs look at nothing more.
void FillAllocation(uint8_t* bytes, uint8_t recordCount, uint32_t extent) {
    const int blocks = (recordCount + 15) / 16;
    for (int k = 0; k < 8; ++k) {
        const uint16_t block = k < blocks ? static_cast<uint16_t>(2 + extent * 8 + k) : 0;
        bytes[2 * k] = static_cast<uint8_t>(block);
        bytes[2 * k + 1] = static_cast<uint8_t>(block >> 8);
    }
}

const char* const FunctionNames[] = {
    "reset disk system",
    "select disk",
    "open file",
    "close file",
    "search for first",
    "search for next",
    "delete file",
    "read sequential",
    "write sequential",
    "make file",
    "rename file",
    "return login vector",
    "return current disk",
    "set DMA address",
    "get allocation vector address",
    "write protect disk",
    "get read-only vector",
    "set file attributes",
    "get disk parameter block address",
    "set/get user code",
    "read random",
    "write random",
    "compute file size",
    "set random record",
    "reset drive",
    "access drive",
    "free drive",
    "write random with zero fill",
};

std::string Hex2(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

}  // namespace

std::string Disks::Open(const std::vector<Drive>& drives) {
    std::vector<Drive> all = drives;
    if (std::none_of(all.begin(), all.end(), [](const Drive& d) { return d.letter == 'A'; }))
        all.push_back({'A', "."});
    for (const Drive& d : all) {
        std::string error;
        if (!folders[d.letter - 'A'].Open(d.folder, error))
            return std::string("drive ") + d.letter + ": " + error;
    }
    return "";
}

void Disks::WriteTables() const {
    // 8 MB in 2 KB blocks, 1,024 directory entries, no system tracks: enough
    // room that no program thinks the disk full.
    const uint8_t parameters[15] = {
        64,   0,        // sectors (records) per track
        4,    15,   0,  // block shift and mask for 2 KB, extent mask
        0xFF, 0x0F,     // the highest block number, 4,095
        0xFF, 0x03,     // the highest directory entry, 1,023
        0xFF, 0xFF,     // directory blocks
        0,    0,        // no check vector: nothing changes disks here
        0,    0,        // no reserved tracks
    };
    for (int k = 0; k < 15; ++k)
        WriteByte(static_cast<uint16_t>(DiskParameterBlock + k), parameters[k]);
    // The directory's 16 blocks in use, the rest free.
    for (int k = 0; k < 512; ++k)
        WriteByte(static_cast<uint16_t>(AllocationVector + k), k < 2 ? 0xFF : 0x00);
}

platform::HostFolder* Disks::Folder(int drive) {
    return drive >= 0 && drive < 16 && folders[drive].IsOpen() ? &folders[drive] : nullptr;
}

TrapOutcome Disks::Error(int drive, const std::string& what, uint8_t c, const std::string& name,
                         const std::string& calledFrom) const {
    std::string message = std::string("CP/M BDOS error on ") + static_cast<char>('A' + drive) +
                          ": " + what + " (function " + std::to_string(c) + ", " +
                          FunctionNames[c - 13];
    if (!name.empty()) message += ", " + name;
    return {Ending::bdosError, message + ", called from " + calledFrom + ")"};
}

int Disks::DriveOf(uint16_t fcb, TrapOutcome& outcome, uint8_t c, const std::string& calledFrom) {
    // "?" (search every entry) looks at the current drive.
    const uint8_t code = ReadByte(fcb) == '?' ? 0 : ReadByte(fcb) & 0x1F;
    const int drive = code == 0 ? current : code - 1;
    if (Folder(drive)) return drive;
    outcome = Error(drive, "select (no folder is given for this drive)", c, "", calledFrom);
    return -1;
}

std::vector<Disks::HostName> Disks::Matching(int drive, const std::array<char, 11>& pattern,
                                             bool wildcards) {
    std::vector<HostName> result;
    platform::HostFolder* folder = Folder(drive);
    if (!folder) return result;
    const bool wild = std::find(pattern.begin(), pattern.end(), '?') != pattern.end();
    if (wild && !wildcards) return result;
    if (!wild && IsFileName(pattern)) {
        // The usual spellings first: a name typed as the program gives it
        // needs no listing of the folder.
        for (const std::string& candidate : {HostSpelling(pattern), Spelled(pattern)}) {
            platform::HostFolder::File file;
            if (folder->Find(candidate, file))
                return {{file.name, pattern, file.size, file.writable}};
        }
    }
    for (const platform::HostFolder::File& file : folder->List()) {
        HostName entry{file.name, {}, file.size, file.writable};
        if (CpmSpelling(file.name, entry.name) && Matches(pattern, entry.name))
            result.push_back(entry);
    }
    // Byte order, so that of two files differing in case only the same one
    // is taken every time, and listings come out alike.
    std::sort(result.begin(), result.end(),
              [](const HostName& a, const HostName& b) { return a.host < b.host; });
    if (!wild && result.size() > 1) result.resize(1);
    return result;
}

uint8_t Disks::Open(uint16_t fcb, int drive) {
    const std::vector<HostName> files = Matching(drive, FcbName(fcb), true);
    if (files.empty()) return Failed;
    const HostName& file = files.front();
    const uint32_t records = RecordsOf(file.size);
    const uint32_t extent = (ReadByte(static_cast<uint16_t>(fcb + S2)) & 0x3F) * ExtentsPerModule +
                            (ReadByte(static_cast<uint16_t>(fcb + Ex)) & 0x1F);
    // An extent past the end exists only as the first, empty one.
    if (extent > 0 && extent * RecordsPerExtent >= records) return Failed;
    for (int k = 0; k < 11; ++k) WriteByte(static_cast<uint16_t>(fcb + 1 + k), file.name[k]);
    if (!file.writable) WriteByte(static_cast<uint16_t>(fcb + 9), file.name[8] | 0x80);
    const uint8_t count = RecordsInExtent(extent * RecordsPerExtent, records);
    WriteByte(static_cast<uint16_t>(fcb + Rc), count);
    uint8_t allocation[16];
    FillAllocation(allocation, count, extent);
    for (int k = 0; k < 16; ++k)
        WriteByte(static_cast<uint16_t>(fcb + Allocation + k), allocation[k]);
    return 0;
}

uint8_t Disks::ReadRecord(uint16_t fcb, int drive, uint32_t record) {
    const std::vector<HostName> files = Matching(drive, FcbName(fcb), false);
    if (files.empty()) return Failed;
    const HostName& file = files.front();
    const uint32_t records = RecordsOf(file.size);
    if (record >= records) return 1;
    uint8_t bytes[RecordSize];
    const long got =
        Folder(drive)->Read(file.host, uint64_t{record} * RecordSize, bytes, RecordSize);
    if (got <= 0) return 1;
    std::fill(bytes + got, bytes + RecordSize, EndOfFileByte);
    for (int k = 0; k < RecordSize; ++k) WriteByte(static_cast<uint16_t>(dma + k), bytes[k]);
    return 0;
}

uint8_t Disks::WriteRecord(uint16_t fcb, int drive, uint32_t record) {
    const std::vector<HostName> files = Matching(drive, FcbName(fcb), false);
    if (files.empty()) return Failed;
    uint8_t bytes[RecordSize];
    for (int k = 0; k < RecordSize; ++k) bytes[k] = ReadByte(static_cast<uint16_t>(dma + k));
    // A write the host refuses (a full disk, a quota) is CP/M's "no more room".
    return Folder(drive)->Write(files.front().host, uint64_t{record} * RecordSize, bytes,
                                RecordSize)
               ? 0
               : 2;
}

uint8_t Disks::Make(uint16_t fcb, int drive) {
    const std::array<char, 11> name = FcbName(fcb);
    if (!IsFileName(name)) return Failed;
    const std::vector<HostName> files = Matching(drive, FcbName(fcb), false);
    const uint8_t extent = ReadByte(static_cast<uint16_t>(fcb + Ex)) & 0x1F;
    // Made again, a file starts empty; a later extent of it is there already.
    const bool cut = extent == 0 && (ReadByte(static_cast<uint16_t>(fcb + S2)) & 0x3F) == 0;
    if (!files.empty() && !cut) return 0;
    const std::string host = files.empty() ? HostSpelling(name) : files.front().host;
    if (!Folder(drive)->Create(host)) return Failed;
    WriteByte(static_cast<uint16_t>(fcb + Rc), 0);
    for (int k = 0; k < 16; ++k) WriteByte(static_cast<uint16_t>(fcb + Allocation + k), 0);
    return 0;
}

void Disks::Search(int drive, uint16_t fcb, bool everything) {
    found.clear();
    nextFound = 0;
    const int extentWanted = everything || ReadByte(static_cast<uint16_t>(fcb + Ex)) == '?'
                                 ? -1
                                 : ReadByte(static_cast<uint16_t>(fcb + Ex)) & 0x1F;
    std::array<char, 11> pattern = FcbName(fcb);
    if (everything) pattern.fill('?');
    for (const HostName& file : Matching(drive, pattern, true)) {
        const uint32_t records = RecordsOf(file.size);
        const uint32_t extents =
            std::max<uint32_t>(1, (records + RecordsPerExtent - 1) / RecordsPerExtent);
        for (uint32_t extent = 0; extent < extents; ++extent) {
            if (extentWanted >= 0 && extent != static_cast<uint32_t>(extentWanted)) continue;
            std::array<uint8_t, 32> entry{};
            entry[0] = static_cast<uint8_t>(user);
            for (int k = 0; k < 11; ++k) entry[1 + k] = static_cast<uint8_t>(file.name[k]);
            if (!file.writable) entry[9] |= 0x80;
            entry[Ex] = static_cast<uint8_t>(extent % ExtentsPerModule);
            entry[S2] = static_cast<uint8_t>(extent / ExtentsPerModule);
            entry[Rc] = RecordsInExtent(extent * RecordsPerExtent, records);
            FillAllocation(entry.data() + Allocation, entry[Rc], extent);
            found.push_back(entry);
        }
    }
}

uint8_t Disks::NextFound() {
    if (nextFound >= found.size()) return Failed;
    // The entry is the first of the four in the record; the other three are empty.
    for (int k = 0; k < RecordSize; ++k)
        WriteByte(static_cast<uint16_t>(dma + k), k < 32 ? found[nextFound][k] : 0xE5);
    ++nextFound;
    return 0;
}

TrapOutcome Disks::Call(uint8_t c, const std::string& calledFrom) {
    machine::RegisterSet& r = machine::Regs();
    const uint16_t de = machine::PairDE();
    auto answer = [&](uint8_t value) {
        r.a = r.l = value;
        r.b = r.h = 0;
    };
    auto answerWord = [&](uint16_t value) {
        r.l = r.a = static_cast<uint8_t>(value);
        r.h = r.b = static_cast<uint8_t>(value >> 8);
    };
    TrapOutcome outcome;
    switch (c) {
        case 13:  // reset disk system
            dma = DefaultDma;
            current = 0;
            readOnly = 0;
            loggedIn = 1;
            WriteByte(0x0004, static_cast<uint8_t>(user << 4));
            answer(0);
            return outcome;
        case 14: {  // select disk
            const int drive = r.e & 0x0F;
            if (!Folder(drive))
                return Error(drive, "select (no folder is given for this drive)", c, "",
                             calledFrom);
            current = drive;
            loggedIn |= static_cast<uint16_t>(1u << drive);
            WriteByte(0x0004, static_cast<uint8_t>(user << 4 | drive));
            answer(0);
            return outcome;
        }
        case 24: answerWord(loggedIn); return outcome;
        case 25: answer(static_cast<uint8_t>(current)); return outcome;
        case 26: dma = de; return outcome;
        case 27: answerWord(AllocationVector); return outcome;
        case 28:
            readOnly |= static_cast<uint16_t>(1u << current);
            answer(0);
            return outcome;
        case 29: answerWord(readOnly); return outcome;
        case 31: answerWord(DiskParameterBlock); return outcome;
        case 32:
            if (r.e == 0xFF) {
                answer(static_cast<uint8_t>(user));
            } else {
                user = r.e & 0x0F;
                WriteByte(0x0004, static_cast<uint8_t>(user << 4 | current));
            }
            return outcome;
        case 37:
            readOnly &= static_cast<uint16_t>(~de);
            answer(0);
            return outcome;
        case 18: answer(NextFound()); return outcome;
        case 38:
        case 39: answer(0); return outcome;  // drive locking of multi-user systems: nothing to do
        case 36:                             // set random record
        {
            const uint32_t record = SequentialRecord(de);
            WriteByte(static_cast<uint16_t>(de + R0), static_cast<uint8_t>(record));
            WriteByte(static_cast<uint16_t>(de + R0 + 1), static_cast<uint8_t>(record >> 8));
            WriteByte(static_cast<uint16_t>(de + R0 + 2), static_cast<uint8_t>(record >> 16));
            return outcome;
        }
        default: break;
    }

    // The rest name a file by an FCB at DE.
    const int drive = DriveOf(de, outcome, c, calledFrom);
    if (drive < 0) return outcome;
    const std::string name = Spelled(FcbName(de));
    const bool diskReadOnly = (readOnly >> drive) & 1;
    auto writeRefused = [&](const std::vector<HostName>& files) -> std::optional<TrapOutcome> {
        if (diskReadOnly)
            return Error(drive, "R/O (the disk is write-protected)", c, name, calledFrom);
        for (const HostName& f : files)
            if (!f.writable) return Error(drive, "file R/O", c, Spelled(f.name), calledFrom);
        return std::nullopt;
    };
    switch (c) {
        case 15: answer(Open(de, drive)); break;
        case 16: answer(Matching(drive, FcbName(de), false).empty() ? Failed : 0); break;
        case 17:
            Search(drive, de, (ReadByte(de) & 0x7F) == '?');
            answer(NextFound());
            break;
        case 19: {
            const std::vector<HostName> files = Matching(drive, FcbName(de), true);
            if (files.empty()) {
                answer(Failed);
                break;
            }
            if (auto refused = writeRefused(files)) return *refused;
            bool removed = true;
            for (const HostName& f : files) removed = Folder(drive)->Remove(f.host) && removed;
            answer(removed ? 0 : Failed);
            break;
        }
        case 20:
        case 21: {
            const uint32_t record = SequentialRecord(de);
            const std::vector<HostName> files = Matching(drive, FcbName(de), false);
            if (c == 21 && !files.empty())
                if (auto refused = writeRefused(files)) return *refused;
            const uint8_t result =
                c == 20 ? ReadRecord(de, drive, record) : WriteRecord(de, drive, record);
            answer(result);
            if (result == 0) {
                const uint32_t records = c == 21
                                             ? std::max(RecordsOf(files.front().size), record + 1)
                                             : RecordsOf(files.front().size);
                SetPosition(de, record + 1, records);
            }
            break;
        }
        case 22: {
            const std::vector<HostName> files = Matching(drive, FcbName(de), false);
            if (auto refused = writeRefused(files)) return *refused;
            answer(Make(de, drive));
            break;
        }
        case 23: {
            const std::vector<HostName> files = Matching(drive, FcbName(de), false);
            std::array<char, 11> to = FcbName(static_cast<uint16_t>(de + 16));
            if (files.empty() || !IsFileName(to)) {
                answer(Failed);
                break;
            }
            if (auto refused = writeRefused(files)) return *refused;
            // The new name must be free: a rename never replaces a file.
            const std::vector<HostName> taken = Matching(drive, to, false);
            const bool sameFile = !taken.empty() && taken.front().host == files.front().host;
            if (!taken.empty() && !sameFile) {
                answer(Failed);
                break;
            }
            if (sameFile && taken.front().host == HostSpelling(to)) {
                answer(0);  // already so named
                break;
            }
            answer(Folder(drive)->Rename(files.front().host, HostSpelling(to)) ? 0 : Failed);
            break;
        }
        case 30: {
            const std::vector<HostName> files = Matching(drive, FcbName(de), true);
            if (files.empty()) {
                answer(Failed);
                break;
            }
            // The attributes live in the directory, which a write-protected disk keeps as it is.
            if (diskReadOnly)
                return Error(drive, "R/O (the disk is write-protected)", c, name, calledFrom);
            // Of the attributes only read-only (t1') has a place in a host file.
            const bool readOnlyAsked = ReadByte(static_cast<uint16_t>(de + 9)) & 0x80;
            bool set = true;
            for (const HostName& f : files)
                set = Folder(drive)->SetWritable(f.host, !readOnlyAsked) && set;
            answer(set ? 0 : Failed);
            break;
        }
        case 33:
        case 34:
        case 40: {
            const uint32_t record = ReadByte(static_cast<uint16_t>(de + R0)) |
                                    ReadByte(static_cast<uint16_t>(de + R0 + 1)) << 8;
            if (ReadByte(static_cast<uint16_t>(de + R0 + 2)) != 0) {
                answer(6);  // past the largest file CP/M 2.2 can hold
                break;
            }
            const std::vector<HostName> files = Matching(drive, FcbName(de), false);
            if (files.empty()) {
                answer(Failed);
                break;
            }
            const uint32_t records = RecordsOf(files.front().size);
            if (c == 33) {
                uint8_t result = ReadRecord(de, drive, record);
                // Past the last extent of the file CP/M says so apart from a
                // hole inside its last one.
                if (result == 1 && record / RecordsPerExtent >
                                       (records == 0 ? 0 : (records - 1) / RecordsPerExtent))
                    result = 4;
                answer(result);
                SetPosition(de, record, records);
            } else {
                if (auto refused = writeRefused(files)) return *refused;
                // The host fills a gap before the record with zeros, which is
                // what function 40 asks for and what 34 leaves undefined.
                const uint8_t result = WriteRecord(de, drive, record);
                answer(result);
                SetPosition(de, record, result == 0 ? std::max(records, record + 1) : records);
            }
            break;
        }
        case 35: {
            const std::vector<HostName> files = Matching(drive, FcbName(de), false);
            const uint32_t records = files.empty() ? 0 : RecordsOf(files.front().size);
            WriteByte(static_cast<uint16_t>(de + R0), static_cast<uint8_t>(records));
            WriteByte(static_cast<uint16_t>(de + R0 + 1), static_cast<uint8_t>(records >> 8));
            WriteByte(static_cast<uint16_t>(de + R0 + 2), static_cast<uint8_t>(records >> 16));
            answer(files.empty() ? Failed : 0);
            break;
        }
        default:
            return {Ending::notProvided, "BDOS function " + Hex2(c) +
                                             " is not provided (called from " + calledFrom + ")"};
    }
    return outcome;
}

}  // namespace cpm
