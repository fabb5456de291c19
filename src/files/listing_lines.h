// One line of an assembler listing taken apart: its address, the code bytes it
// shows, its labels and its source text. The program loader stores the bytes
// and labels; the source map keeps which source line each address came from.
// Two layouts are read: z80asm's (the address first, no line numbers, a
// "# File" heading per source file) and the numbered listing (line number,
// address, code bytes, source).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace files {

struct ListingLine {
    uint16_t address = 0;
    // A listing line of at most TextLineLimit characters cannot show more.
    std::array<uint8_t, 96> bytes{};
    int byteCount = 0;
    std::array<std::string_view, 8> labels{};
    int labelCount = 0;
    // z80asm: the source line as written (after the code column); numbered
    // listings: empty, their source is in the file the line number counts.
    std::string_view source;
    // Numbered listings: the line number, and whether it carried a "+" (a line
    // that comes from an included file or a macro, not from the main source).
    int lineNumber = 0;
    bool continued = false;
    // z80asm: the line printed ".." for bytes it left out (a string's, a long
    // data line's): those bytes are not in the listing at all.
    bool bytesLeftOut = false;
};

// The heading z80asm writes before the lines of each source file, and the one
// after them: "# File NAME", "# End of file NAME". The name, or nothing.
std::optional<std::string_view> FileHeadingName(std::string_view line);
std::optional<std::string_view> EndOfFileHeadingName(std::string_view line);

// z80asm: four hex digits of address, the code bytes as two-digit words each
// after one blank, then tabs and the source line. Long data shows ".." where
// bytes were left out and "ds" shows its first byte then "...": only the bytes
// the line really shows count. The label is the first source word ending in ":".
// Nothing for a line without an address.
std::optional<ListingLine> DecodeAddressFirstLine(std::string_view line);

// The numbered layout, cut before its first ";". A line of more than ten words,
// or without a line number and an address, gives nothing. Every word from the
// third on that ends in ":" is a label; up to four code bytes follow the
// address, up to the first word that does not read as hex (a source word such
// as "add" that reads as one counts, as it always has).
std::optional<ListingLine> DecodeNumberedLine(std::string_view line);

}  // namespace files
