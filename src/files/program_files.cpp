#include "files/program_files.h"

#include <array>
#include <cctype>
#include <istream>
#include <optional>
#include <sstream>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "files/listing_lines.h"
#include "files/text_lines.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/file_io.h"
#include "z80text/symbol_table.h"

namespace files {

using z80text::HexDigitValue;

namespace {

// A field of a HEX line at fixed 1-based positions. Loose on purpose: a character
// that is no digit, or a position past the end of the line, counts as 0.
unsigned HexField(std::string_view line, std::size_t firstPosition, std::size_t digits) {
    unsigned value = 0;
    for (std::size_t p = firstPosition; p < firstPosition + digits; ++p) {
        const int d = p - 1 < line.size() ? HexDigitValue(line[p - 1]) : -1;
        value = value * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
    }
    return value;
}

void AppendHex(std::string& text, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += Digits[(value >> shift) & 15];
}

// A symbol value as assemblers write it: "$0102" (z80asm), "00102H" (pasmo), or
// plain hex digits; leading zeros do not count towards the four digits.
std::optional<uint16_t> ParseSymbolValue(std::string_view text) {
    if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
    } else if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
        text.remove_suffix(1);
    }
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
        if (value > 0xFFFF) return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

constexpr bool IsEquWord(std::string_view word) {
    return word.size() == 3 && (word[0] == 'E' || word[0] == 'e') &&
           (word[1] == 'Q' || word[1] == 'q') && (word[2] == 'U' || word[2] == 'u');
}

// Where the HEX and listing readers start: every address they store widens it.
constexpr ProgramRange NarrowestRange{.rangeStart = 0x0FFF, .rangeEnd = 0x0000};

void WidenRange(ProgramRange& range, uint16_t first, uint16_t last) {
    if (first < range.rangeStart) range.rangeStart = first;
    if (last > range.rangeEnd) range.rangeEnd = last;
}

// The bytes address ... address + count - 1 were loaded. Those that run past FFFF
// went on at 0000, and the writers never wrap: only the whole memory covers them.
void WidenLoadedRange(ProgramRange& range, uint32_t address, uint32_t count) {
    if (address + count - 1 > 0xFFFF) {
        WidenRange(range, 0x0000, 0xFFFF);
    } else {
        WidenRange(range, static_cast<uint16_t>(address),
                   static_cast<uint16_t>(address + count - 1));
    }
}

// The outcome the errors found make: a structure error before a checksum error.
LoadOutcome OutcomeOf(const LoadErrors& errors) {
    return errors.structureError  ? LoadOutcome::structureError
           : errors.checksumError ? LoadOutcome::checksumError
                                  : LoadOutcome::loaded;
}

bool WriteLine(std::ostream& out, std::string_view text) {
    out << text << "\r\n";
    return out.good();
}

}  // namespace

LoadResult ReadBinaryImage(std::istream& in, uint16_t origin) {
    std::streambuf* buffer = in.rdbuf();
    std::array<char, 4096> block;
    uint32_t count = 0;
    for (;;) {
        const std::streamsize got = buffer->sgetn(block.data(), block.size());
        for (std::streamsize k = 0; k < got; ++k, ++count) {
            machine::WriteByte(static_cast<uint16_t>(origin + count),
                               static_cast<uint8_t>(block[k]));
        }
        if (got < static_cast<std::streamsize>(block.size())) break;
    }
    // An empty file at 0000 gives 0000-FFFF: the count minus one, taken modulo 65,536. A
    // file longer than memory has filled all of it (the rest wrapped round to the start).
    const uint32_t last = count > 0x10000 ? 0xFFFF : count - 1;
    return {.outcome = LoadOutcome::loaded,
            .range = {.rangeStart = origin, .rangeEnd = static_cast<uint16_t>(origin + last)}};
}

LoadResult ReadIntelHex(std::istream& in) {
    LoadResult load{.range = NarrowestRange};
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        if (line.empty() || line[0] != ':') load.errors.structureError = true;
        const unsigned count = HexField(line, 2, 2);
        const unsigned address = HexField(line, 4, 4);
        const unsigned type = HexField(line, 8, 2);
        if (type == 0x01) break;
        if (type != 0x00 || count == 0) continue;

        WidenLoadedRange(load.range, address, count);
        unsigned sum = count + (address >> 8) + (address & 0xFF);
        for (unsigned k = 0; k < count; ++k) {
            const unsigned byte = HexField(line, 10 + 2 * k, 2);
            machine::WriteByte(static_cast<uint16_t>(address + k), static_cast<uint8_t>(byte));
            sum += byte;
        }
        const unsigned checksum = HexField(line, 10 + 2 * count, 2);
        if (((0x100 - (sum & 0xFF)) & 0xFF) != checksum) load.errors.checksumError = true;
    }
    load.outcome = OutcomeOf(load.errors);
    return load;
}

namespace {

void StoreListedCode(const ListingLine& line, z80text::SymbolTable& labels) {
    for (int k = 0; k < line.byteCount; ++k)
        machine::WriteByte(static_cast<uint16_t>(line.address + k),
                           line.bytes[static_cast<std::size_t>(k)]);
    for (int k = 0; k < line.labelCount; ++k)
        labels.Add(line.address, line.labels[static_cast<std::size_t>(k)]);
}

}  // namespace

LoadResult ReadAssemblerListing(std::istream& in, z80text::SymbolTable& labels) {
    LoadResult load{.range = NarrowestRange};
    bool codeLineFound = false;
    bool addressFirst = false;
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        if (!addressFirst && FileHeadingName(line)) addressFirst = true;
        if (addressFirst) {
            // z80asm: only the bytes the line really shows are stored, and the
            // range covers them.
            const std::optional<ListingLine> listed = DecodeAddressFirstLine(line);
            if (!listed) continue;
            codeLineFound = true;
            StoreListedCode(*listed, labels);
            if (listed->bytesLeftOut) load.errors.bytesLeftOut = true;
            if (listed->byteCount > 0)
                WidenLoadedRange(load.range, listed->address,
                                 static_cast<uint32_t>(listed->byteCount));
            continue;
        }
        const std::optional<ListingLine> listed = DecodeNumberedLine(line);
        if (!listed) continue;
        codeLineFound = true;
        StoreListedCode(*listed, labels);
        // The line's address counts even without code bytes (a label, a comment).
        WidenLoadedRange(load.range, listed->address,
                         listed->byteCount == 0 ? 1 : static_cast<uint32_t>(listed->byteCount));
    }
    // Not one line with an address: whatever this file is (Intel HEX saved under
    // an .lst name, say), nothing was loaded from it.
    if (!codeLineFound) load.errors.structureError = true;
    load.outcome = OutcomeOf(load.errors);
    return load;
}

std::filesystem::path SymbolFilePath(const std::filesystem::path& programFilePath) {
    std::filesystem::path path = programFilePath;
    path.replace_extension("sym");
    return path;
}

void ReadSymbolFile(const std::filesystem::path& programFilePath, z80text::SymbolTable& labels) {
    // The label file first; then what sdcc's linker leaves beside its .ihx, the
    // NoICE file and the map. The first that names any address is the one read.
    const int before = labels.count;
    for (const char* extension : {"sym", "noi", "map"}) {
        std::filesystem::path path = programFilePath;
        path.replace_extension(extension);
        platform::InputFile in(path.string());
        if (!in.IsOpen()) continue;
        ReadSymbolLines(in.Stream(), labels);
        if (labels.count > before) return;
    }
}

bool ReadNamedSymbolFile(const std::filesystem::path& path, z80text::SymbolTable& labels) {
    platform::InputFile in(path.string());
    if (!in.IsOpen()) return false;
    ReadSymbolLines(in.Stream(), labels);
    return true;
}

namespace {

void ReadLabelFileLines(std::istream& in, z80text::SymbolTable& labels) {
    std::string line;
    bool pastMarker = false;
    // Lines "NAME EQU VALUE" (pasmo; z80asm writes "NAME: equ $VALUE"), taken only
    // when the file turns out to have no "$$" line: in a file that has one, only
    // the lines after it count, as they always have.
    std::vector<std::pair<uint16_t, std::string>> equates;
    while (ReadLine(in, line, TextLineLimit)) {
        const std::string_view cut = std::string_view(line).substr(0, SymbolLineLimit);
        const std::vector<std::string_view> words = SplitWords(cut, 2);
        const std::string_view name = words.empty() ? std::string_view{} : words[0];
        if (!pastMarker) {
            pastMarker = name == "$$";
            const std::vector<std::string_view> full = SplitWords(line, 3);
            if (!pastMarker && full.size() == 3 && IsEquWord(full[1])) {
                std::string_view label = full[0];
                if (label.size() > 1 && label.back() == ':') label.remove_suffix(1);
                if (const auto value = ParseSymbolValue(full[2]))
                    equates.emplace_back(*value, std::string(label));
            }
            continue;
        }
        if (words.size() < 2) continue;
        std::string_view valueText = words[1];
        if (valueText.back() == 'H') valueText.remove_suffix(1);
        if (const auto value = z80text::ParseHexWord(valueText)) labels.Add(*value, name);
    }
    if (!pastMarker) {
        for (const auto& [value, label] : equates) labels.Add(value, label);
    }
}

// The toolchains' own symbol files, told apart by their first lines.
enum class SymbolFormat {
    labelFile,   // this program's own (after "$$"), or the assemblers' "NAME EQU VALUE" lines
    linkerMap,   // the ASxxxx linker's map (sdcc's sdld): "0000020A  _fib  module"
    linkerNoi,   // the linker's NoICE file: "DEF _fib 0x20A"
    assemblerSymbols,  // the ASxxxx assembler's symbol table: "0 _fib  000000 GR"
    nmList,      // GNU nm: "00000238 T _fib"
};

bool IsHexText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (HexDigitValue(c) < 0) return false;
    return true;
}

// A value from a toolchain file: hex digits, optionally after "0x". Addresses
// beyond 16 bits (a banked build's bank in the high bits) name no address here.
std::optional<uint16_t> ParseToolchainValue(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (!IsHexText(text)) return std::nullopt;
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    if (text.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : text) value = value * 16 + static_cast<unsigned>(HexDigitValue(c));
    return static_cast<uint16_t>(value);
}

bool IsNmLine(const std::vector<std::string_view>& words) {
    return words.size() == 3 && words[0].size() >= 4 && IsHexText(words[0]) &&
           words[1].size() == 1 && std::isalpha(static_cast<unsigned char>(words[1][0]));
}

SymbolFormat FormatOf(std::string_view text) {
    std::size_t nmLines = 0, lines = 0;
    std::istringstream in{std::string(text.substr(0, 4096))};
    std::string line;
    while (lines < 20 && ReadLine(in, line, TextLineLimit)) {
        if (line.find("ASxxxx Linker") != std::string::npos) return SymbolFormat::linkerMap;
        if (line.find("ASxxxx Assembler") != std::string::npos) return SymbolFormat::assemblerSymbols;
        if (line.rfind("DEF ", 0) == 0) return SymbolFormat::linkerNoi;
        const std::vector<std::string_view> words = SplitWords(line, 3);
        if (words.empty()) continue;
        ++lines;
        // nm lists the names a file uses but does not define as "U name".
        nmLines += IsNmLine(words) || (words.size() == 2 && words[0] == "U");
    }
    return lines > 0 && nmLines == lines ? SymbolFormat::nmList : SymbolFormat::labelFile;
}

// Names the toolchains write for their own bookkeeping rather than for people:
// sdcc's debug records (A$fib$53, C$fib.c$1$0_0$2, G$fib$0$0), the linkers'
// section bounds (sdld's s__CODE and l__CODE, GNU ld's __Ltext and __Htext), and
// the sections and the assembler's own (.text, .__.ABS.). They would otherwise
// stand first at addresses that have a real label.
bool IsBookkeepingName(std::string_view name) {
    const auto starts = [name](std::string_view prefix) { return name.rfind(prefix, 0) == 0; };
    return name.find('$') != std::string_view::npos || name.front() == '.' || starts("s__") ||
           starts("l__") || starts("__L") || starts("__H");
}

void AddToolchainSymbol(std::string_view valueText, std::string_view name,
                        z80text::SymbolTable& labels) {
    if (name.empty() || IsBookkeepingName(name)) return;
    if (const auto value = ParseToolchainValue(valueText)) labels.Add(*value, name);
}

void ReadToolchainLines(std::istream& in, SymbolFormat format, z80text::SymbolTable& labels) {
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        const std::vector<std::string_view> words = SplitWords(line, 5);
        switch (format) {
            case SymbolFormat::linkerNoi:
                if (words.size() == 3 && words[0] == "DEF") AddToolchainSymbol(words[2], words[1], labels);
                break;
            case SymbolFormat::nmList:
                // "U" marks a name the object uses but does not define.
                if (IsNmLine(words) && words[1] != "U") AddToolchainSymbol(words[0], words[2], labels);
                break;
            case SymbolFormat::linkerMap:
                // The "Value Global" lines: an 8-digit value, the name, its module.
                if ((words.size() == 2 || words.size() == 3) && words[0].size() == 8 &&
                    IsHexText(words[0]))
                    AddToolchainSymbol(words[0], words[1], labels);
                break;
            case SymbolFormat::assemblerSymbols: {
                // "[area] name [=] value flags": a value marked R is relative to its
                // area, which only the linker places, so it names no address yet.
                std::size_t k = !words.empty() && IsLineNumber(words[0]) ? 1 : 0;
                if (k >= words.size()) break;
                const std::string_view name = words[k++];
                if (k < words.size() && words[k] == "=") ++k;
                if (k >= words.size() || words[k].size() != 6) break;
                const std::string_view flags = k + 1 < words.size() ? words[k + 1] : "";
                if (flags.find('R') == std::string_view::npos) AddToolchainSymbol(words[k], name, labels);
                break;
            }
            case SymbolFormat::labelFile: break;
        }
    }
}

}  // namespace

void ReadSymbolLines(std::istream& in, z80text::SymbolTable& labels) {
    // Symbol files are small; a runaway one is cut rather than held whole.
    constexpr std::size_t Limit = 16u << 20;
    std::string text;
    std::array<char, 4096> chunk;
    while (text.size() < Limit && in.read(chunk.data(), chunk.size()), in.gcount() > 0)
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    const SymbolFormat format = FormatOf(text);
    std::istringstream lines{std::move(text)};
    if (format == SymbolFormat::labelFile)
        ReadLabelFileLines(lines, labels);
    else
        ReadToolchainLines(lines, format, labels);
}

bool WriteIntelHex(std::ostream& out, ProgramRange range) {
    constexpr uint32_t RecordBytes = 16;
    const uint32_t last = range.rangeEnd;
    std::string record;
    // 32-bit addresses so that a range ending at FFFF stops there instead of wrapping.
    for (uint32_t a = range.rangeStart; a <= last; a += RecordBytes) {
        const uint32_t count = last - a + 1 < RecordBytes ? last - a + 1 : RecordBytes;
        unsigned sum = count + (a >> 8) + (a & 0xFF);
        record.clear();
        record += ':';
        AppendHex(record, count, 2);
        AppendHex(record, a, 4);
        record += "00";
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t byte = machine::ReadByte(static_cast<uint16_t>(a + k));
            AppendHex(record, byte, 2);
            sum += byte;
        }
        AppendHex(record, (0x100 - (sum & 0xFF)) & 0xFF, 2);
        if (!WriteLine(out, record)) return false;
    }
    WriteLine(out, ":00000001FF");
    out.flush();
    return out.good();
}

bool WriteBinaryImage(std::ostream& out, ProgramRange range) {
    const uint32_t last = range.rangeEnd;
    for (uint32_t a = range.rangeStart; a <= last && out.good(); ++a) {
        out.put(static_cast<char>(machine::ReadByte(static_cast<uint16_t>(a))));
    }
    out.flush();
    return out.good();
}

bool WriteTextListing(std::ostream& out, ProgramRange range,
                      const ListingLineFunction& listingLineText) {
    // The listing is for people: written in UTF-8, as their terminals and editors
    // read it, though the lines are made as the screen shows them (code page 866,
    // the breakpoint marker 10h becoming "►").
    WriteLine(out, "     Адpес  Код   Инстpукция");
    WriteLine(out, "");
    const uint32_t last = range.rangeEnd;
    uint32_t a = range.rangeStart;
    while (a <= last && out.good()) {
        uint16_t next = static_cast<uint16_t>(a);
        const std::string text = listingLineText(next);
        WriteLine(out, "     " + platform::Cp866ToUtf8(text));
        // The end-of-memory line moves the address back below where it was: the
        // listing never wraps to 0000.
        if (next <= a) break;
        a = next;
    }
    out.flush();
    return out.good();
}

ProgramKind ProgramKindOf(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1, 3);
    for (char& c : extension) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (extension == "BIN") return ProgramKind::binaryImage;
    if (extension == "LST") return ProgramKind::assemblerListing;
    return ProgramKind::intelHex;
}

LoadResult ReadProgramFile(const std::filesystem::path& path, z80text::SymbolTable& labels) {
    // The old labels go whether or not the file can be read.
    labels.Clear();
    // A directory, a FIFO or a device holds no program (and the last two could hang
    // the load): only a regular file is read.
    platform::InputFile file(path.string());
    if (!file.IsOpen()) return {.outcome = LoadOutcome::cannotOpen};
    std::istream& in = file.Stream();
    const ProgramKind kind = ProgramKindOf(path);
    LoadResult load;
    switch (kind) {
        case ProgramKind::binaryImage: load = ReadBinaryImage(in); break;
        case ProgramKind::assemblerListing: load = ReadAssemblerListing(in, labels); break;
        case ProgramKind::intelHex: load = ReadIntelHex(in); break;
    }
    // A file that is not whole offers the first 4K to be saved.
    const bool whole = load.outcome == LoadOutcome::loaded;
    if (!whole) load.range = {.rangeStart = 0x0000, .rangeEnd = 0x0FFF};
    if (whole && kind != ProgramKind::assemblerListing) ReadSymbolFile(path, labels);
    load.symbols = labels.count;
    return load;
}

}  // namespace files
