// Which source line each address of the program came from, read from the
// assembler's listing: for an editor's breakpoints on source lines, for the
// source line of a stopped PC, and for coverage by line. Either listing layout
// the loader reads: z80asm's (its "# File" headings name the sources, its
// include lines open the included file) or the numbered one (its line numbers
// count in one source file, which the listing does not name); and for C, the
// line records of sdcc's debug file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The code of one source line: `length` bytes from `address` (at least 1),
// from line `line` (counted from 1) of source file number `file`.
struct CodeSpan {
    uint16_t address = 0;
    uint16_t length = 1;
    int file = 0;
    int line = 0;
};

struct SourceLocation {
    int file = 0;
    int line = 0;
    bool operator==(const SourceLocation&) const = default;
};

class SourceMap {
  public:
    // Adds the lines of one listing. numberedSource names the source file of a
    // numbered listing's line numbers; z80asm's listing names its own.
    void ReadListing(std::istream& in, std::string_view numberedSource);
    // Adds the C lines of sdcc's debug file (.cdb, from --debug): each line's
    // code runs from its address up to the next line's.
    void ReadSdccDebug(std::istream& in);

    bool Empty() const { return spans_.empty(); }
    // The source files as the listing names them, indexed by CodeSpan::file.
    const std::vector<std::string>& Files() const { return files_; }
    // Every line with code, in listing order.
    const std::vector<CodeSpan>& Spans() const { return spans_; }

    // The line whose code covers address; the latest such line of the listing
    // where code was assembled over other code.
    std::optional<SourceLocation> LocationOf(uint16_t address) const;

    // The first line at or after `line` of file that has code, with the address
    // its code starts at: where a breakpoint on a comment or a blank line goes.
    struct CodeLine {
        int line = 0;
        uint16_t address = 0;
    };
    std::optional<CodeLine> CodeAtOrAfter(int file, int line) const;

  private:
    int FileIndex(std::string_view name);
    void Add(uint16_t address, int length, int file, int line);

    std::vector<std::string> files_;
    std::vector<CodeSpan> spans_;
};

}  // namespace files
