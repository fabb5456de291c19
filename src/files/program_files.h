// The program files: binary image, Intel HEX, the cross-assembler's listing, the
// symbol file beside a program, and the text listing of the disassembly. The Disk
// menu opens and creates the files; these only read or write the open stream, the
// memory and the symbol table they are given, and hand back what a load found (LoadResult).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "z80text/symbol_table.h"

namespace files {

// First and last address of a program, both inclusive. The front end that
// loaded the program keeps it (the save offers it), and the writers write
// exactly this range.
struct ProgramRange {
    uint16_t rangeStart;
    uint16_t rangeEnd;
};

// What the readers found wrong in a file.
struct LoadErrors {
    bool structureError;  // a HEX line did not begin with ":", a listing had no code line
    bool checksumError;   // a data record's checksum did not match
    bool bytesLeftOut;    // a listing printed ".." for bytes it does not show
};

// How a load ended: the caller shows the message for it.
enum class LoadOutcome { loaded, cannotOpen, structureError, checksumError };

// What a reader or a whole load did: its outcome (a structure error before a
// checksum error), the program's range (meaningless after cannotOpen, when
// nothing was read), what was found wrong, and the labels in the table after
// it (counted by ReadProgramFile; the readers leave it 0).
struct LoadResult {
    LoadOutcome outcome = LoadOutcome::loaded;
    ProgramRange range{};
    LoadErrors errors{};
    int symbols = 0;
};

// Lines of text files end in CR LF, LF or a lone CR; longer lines are cut here.
constexpr std::size_t TextLineLimit = 255;
constexpr std::size_t SymbolLineLimit = 20;

// Readers: each stores what it reads into memory and returns its own result.
// Streams should be opened in binary mode: line ends are handled here. The
// HEX and listing readers start from the range 0FFF-0000 and widen it from
// both sides by each address they store, so a program above 0FFF still starts
// there. Labels a listing names go into the table given, which a reader never
// clears.
// The image goes to origin onwards (0000 for a program file; a CP/M program
// lies at 0100), wrapping at the end of memory.
LoadResult ReadBinaryImage(std::istream& in, uint16_t origin = 0x0000);
// structureError or checksumError when either was found, bytes stored all the same.
LoadResult ReadIntelHex(std::istream& in);
// structureError when no line carried a line number and an address.
LoadResult ReadAssemblerListing(std::istream& in, z80text::SymbolTable& labels);
// The program's path with its extension replaced by "sym".
std::filesystem::path SymbolFilePath(const std::filesystem::path& programFilePath);
// The symbols beside a program: its .sym file, else sdcc's .noi, else its .map
// (the first of them that names an address). Silent when none can be read.
void ReadSymbolFile(const std::filesystem::path& programFilePath, z80text::SymbolTable& labels);
// A symbol file named by the user, in any of the formats below; false when it
// cannot be opened.
bool ReadNamedSymbolFile(const std::filesystem::path& path, z80text::SymbolTable& labels);
// A symbol file's lines once it is open, in the format its first lines show:
// this program's label file (names after the "$$" line) or an assembler's
// "NAME EQU VALUE" lines; sdcc's linker map (.map) or NoICE file (.noi); the
// ASxxxx assembler's symbol table (.sym: absolute symbols only); GNU nm output
// ("00000238 T _fib"). The toolchains' bookkeeping names (with "$", the linker's
// s__ and l__ area names) are left out; other names are kept as they stand.
void ReadSymbolLines(std::istream& in, z80text::SymbolTable& labels);

// Writers of range.rangeStart ... range.rangeEnd (nothing when the start lies
// past the end). Each flushes the stream and returns false when
// a write failed (full disk, I/O error), so the save command can say so instead of
// reporting success. The caller closes the file and should check that too.
bool WriteIntelHex(std::ostream& out, ProgramRange range);
bool WriteBinaryImage(std::ostream& out, ProgramRange range);

// The program window's line for the instruction at `address`; it advances `address`
// past the instruction, or wraps it below its old value after the end-of-memory
// line " ??". The text listing takes it as a parameter so that it needs nothing
// of the screen (nor of the debugger whose memory the screen lists).
using ListingLineFunction = std::function<std::string(uint16_t& address)>;
bool WriteTextListing(std::ostream& out, ProgramRange range,
                      const ListingLineFunction& listingLineText);

// The kind of a program file by its name: the up to three characters after the
// last "." of the file name, in upper case: "BIN", "LST", anything else Intel HEX.
enum class ProgramKind { binaryImage, intelHex, assemblerListing };
ProgramKind ProgramKindOf(const std::filesystem::path& path);

// The part of a load that needs no screen: the old labels cleared (whether or
// not the file can be read: this is the one place a load clears them), the
// file read by the reader of its kind, the range 0000-0FFF after a HEX or
// listing error, and the symbol file after a good binary or HEX read.
LoadResult ReadProgramFile(const std::filesystem::path& path, z80text::SymbolTable& labels);

}  // namespace files
