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

#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/file_io.h"
#include "z80text/symbol_table.h"

namespace files {

namespace {

// One line up to its end, cut to `limit` characters; the rest of a longer line is
// skipped. A line ends in LF, CR LF or a lone CR (old Macs and some tools write
// those). False only at the end of the stream with nothing read.
bool ReadLine(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    using Traits = std::char_traits<char>;
    bool any = false;
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) return any;
        any = true;
        const char ch = Traits::to_char_type(c);
        if (ch == '\n') return true;
        if (ch == '\r') {
            if (Traits::eq_int_type(buffer->sgetc(), Traits::to_int_type('\n'))) buffer->sbumpc();
            return true;
        }
        if (line.size() < limit) line.push_back(ch);
    }
}

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Words separated by blanks and tabs, at most `maxWords` + 1 of them so that a
// caller can tell "too many".
std::vector<std::string_view> SplitWords(std::string_view line, std::size_t maxWords) {
    std::vector<std::string_view> words;
    std::size_t k = 0;
    while (k < line.size() && words.size() <= maxWords) {
        while (k < line.size() && IsBlank(line[k])) ++k;
        if (k == line.size()) break;
        const std::size_t start = k;
        while (k < line.size() && !IsBlank(line[k])) ++k;
        words.push_back(line.substr(start, k - start));
    }
    return words;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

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

// A signed 16-bit decimal number, the whole word.
bool IsLineNumber(std::string_view word) {
    std::size_t k = 0;
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        k = 1;
    }
    if (k == word.size()) return false;
    long value = 0;
    for (; k < word.size(); ++k) {
        if (word[k] < '0' || word[k] > '9') return false;
        value = value * 10 + (word[k] - '0');
        if (value > 32768) return false;
    }
    return negative || value <= 32767;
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

void WidenRange(uint16_t first, uint16_t last) {
    if (first < programRange.rangeStart) programRange.rangeStart = first;
    if (last > programRange.rangeEnd) programRange.rangeEnd = last;
}

// The bytes address ... address + count - 1 were loaded. Those that run past FFFF
// went on at 0000, and the writers never wrap: only the whole memory covers them.
void WidenLoadedRange(uint32_t address, uint32_t count) {
    if (address + count - 1 > 0xFFFF) {
        WidenRange(0x0000, 0xFFFF);
    } else {
        WidenRange(static_cast<uint16_t>(address), static_cast<uint16_t>(address + count - 1));
    }
}

bool WriteLine(std::ostream& out, std::string_view text) {
    out << text << "\r\n";
    return out.good();
}

}  // namespace

void PrepareLoad() {
    z80text::ClearSymbols();
    loadErrors = {};
    programRange = {.rangeStart = 0x0FFF, .rangeEnd = 0x0000};
}

void ReadBinaryImage(std::istream& in, uint16_t origin) {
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
    programRange = {.rangeStart = origin, .rangeEnd = static_cast<uint16_t>(origin + last)};
}

bool ReadIntelHex(std::istream& in) {
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        if (line.empty() || line[0] != ':') loadErrors.structureError = true;
        const unsigned count = HexField(line, 2, 2);
        const unsigned address = HexField(line, 4, 4);
        const unsigned type = HexField(line, 8, 2);
        if (type == 0x01) break;
        if (type != 0x00 || count == 0) continue;

        WidenLoadedRange(address, count);
        unsigned sum = count + (address >> 8) + (address & 0xFF);
        for (unsigned k = 0; k < count; ++k) {
            const unsigned byte = HexField(line, 10 + 2 * k, 2);
            machine::WriteByte(static_cast<uint16_t>(address + k), static_cast<uint8_t>(byte));
            sum += byte;
        }
        const unsigned checksum = HexField(line, 10 + 2 * count, 2);
        if (((0x100 - (sum & 0xFF)) & 0xFF) != checksum) loadErrors.checksumError = true;
    }
    return !loadErrors.structureError && !loadErrors.checksumError;
}

namespace {

// z80asm's listing: no line numbers; a line starts with the address as four hex
// digits, then the code bytes as two-digit words each after one blank, then tabs
// and the source line. Long data shows ".." where bytes were left out, and "ds"
// shows its first byte followed by "...". Only the bytes the line really shows
// are stored, and the range covers them; a label is the first source word when it
// ends in ":". Returns whether the line had an address.
bool ReadAddressFirstLine(std::string_view line) {
    if (line.size() < 4) return false;
    unsigned address = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int d = HexDigitValue(line[k]);
        if (d < 0) return false;
        address = address * 16 + static_cast<unsigned>(d);
    }
    if (line.size() > 4 && !IsBlank(line[4])) return false;

    // A code byte: one blank, two hex digits, then a blank, a tab or the end.
    const auto byteAt = [line](std::size_t k) {
        return k + 2 < line.size() && line[k] == ' ' && HexDigitValue(line[k + 1]) >= 0 &&
               HexDigitValue(line[k + 2]) >= 0 && (k + 3 == line.size() || IsBlank(line[k + 3]));
    };
    std::size_t k = 4;
    unsigned count = 0;
    for (; byteAt(k); k += 3, ++count) {
        const int value = HexDigitValue(line[k + 1]) * 16 + HexDigitValue(line[k + 2]);
        machine::WriteByte(static_cast<uint16_t>(address + count), static_cast<uint8_t>(value));
    }
    if (count > 0) WidenLoadedRange(address, count);

    // The source line: after the bytes (or whatever stood in for them) and the tabs.
    k = line.find('\t', k);
    if (k == std::string_view::npos) return true;
    while (k < line.size() && IsBlank(line[k])) ++k;
    std::size_t end = k;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view first = line.substr(k, end - k);
    if (first.size() > 1 && first.back() == ':' && first.front() != ';')
        z80text::AddSymbol(static_cast<uint16_t>(address), first.substr(0, first.size() - 1));
    return true;
}

// The heading z80asm writes before the lines of each source file.
bool IsAddressFirstHeading(std::string_view line) {
    return line.substr(0, 7) == "# File ";
}

}  // namespace

bool ReadAssemblerListing(std::istream& in) {
    constexpr std::size_t MaxWords = 10;
    constexpr std::size_t WordLimit = 16;
    constexpr std::size_t MaxCodeBytes = 4;
    bool codeLineFound = false;
    bool addressFirst = false;
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        if (!addressFirst && IsAddressFirstHeading(line)) addressFirst = true;
        if (addressFirst) {
            if (ReadAddressFirstLine(line)) codeLineFound = true;
            continue;
        }
        std::string_view text = line;
        text = text.substr(0, text.find(';'));
        std::vector<std::string_view> words = SplitWords(text, MaxWords);
        if (words.size() > MaxWords) continue;
        for (auto& word : words) word = word.substr(0, WordLimit);

        if (words.empty()) continue;
        std::string_view number = words[0];
        if (number.size() > 1 && number.back() == '+') number.remove_suffix(1);
        if (!IsLineNumber(number)) continue;

        const std::optional<uint16_t> parsed =
            words.size() < 2 ? std::nullopt : z80text::ParseHexWord(words[1]);
        if (!parsed) continue;
        const uint16_t address = *parsed;
        codeLineFound = true;

        for (std::size_t k = 2; k < words.size(); ++k) {
            // NOTE: a lone ":" would make a label without a name; it is not taken.
            if (words[k].size() > 1 && words[k].back() == ':') {
                z80text::AddSymbol(address, words[k].substr(0, words[k].size() - 1));
            }
        }
        // The code bytes run until the first word that is no hex number; a source
        // word such as "add" that reads as one counts as a byte too, as it always has.
        std::size_t codeBytes = 0;
        for (; codeBytes < MaxCodeBytes && 2 + codeBytes < words.size(); ++codeBytes) {
            const std::optional<uint16_t> value = z80text::ParseHexWord(words[2 + codeBytes]);
            if (!value) break;
            machine::WriteByte(static_cast<uint16_t>(address + codeBytes),
                               static_cast<uint8_t>(*value));
        }
        // The line's address counts even without code bytes (a label, a comment).
        WidenLoadedRange(address, codeBytes == 0 ? 1 : static_cast<uint32_t>(codeBytes));
    }
    return codeLineFound;
}

std::filesystem::path SymbolFilePath(const std::filesystem::path& programFilePath) {
    std::filesystem::path path = programFilePath;
    path.replace_extension("sym");
    return path;
}

void ReadSymbolFile(const std::filesystem::path& programFilePath) {
    // The label file first; then what sdcc's linker leaves beside its .ihx, the
    // NoICE file and the map. The first that names any address is the one read.
    const int before = z80text::SymbolCount();
    for (const char* extension : {"sym", "noi", "map"}) {
        std::filesystem::path path = programFilePath;
        path.replace_extension(extension);
        platform::InputFile in(path.string());
        if (!in.IsOpen()) continue;
        ReadSymbolLines(in.Stream());
        if (z80text::SymbolCount() > before) return;
    }
}

bool ReadNamedSymbolFile(const std::filesystem::path& path) {
    platform::InputFile in(path.string());
    if (!in.IsOpen()) return false;
    ReadSymbolLines(in.Stream());
    return true;
}

namespace {

void ReadLabelFileLines(std::istream& in) {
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
        if (const auto value = z80text::ParseHexWord(valueText)) z80text::AddSymbol(*value, name);
    }
    if (!pastMarker) {
        for (const auto& [value, label] : equates) z80text::AddSymbol(value, label);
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

void AddToolchainSymbol(std::string_view valueText, std::string_view name) {
    if (name.empty() || IsBookkeepingName(name)) return;
    if (const auto value = ParseToolchainValue(valueText)) z80text::AddSymbol(*value, name);
}

void ReadToolchainLines(std::istream& in, SymbolFormat format) {
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        const std::vector<std::string_view> words = SplitWords(line, 5);
        switch (format) {
            case SymbolFormat::linkerNoi:
                if (words.size() == 3 && words[0] == "DEF") AddToolchainSymbol(words[2], words[1]);
                break;
            case SymbolFormat::nmList:
                // "U" marks a name the object uses but does not define.
                if (IsNmLine(words) && words[1] != "U") AddToolchainSymbol(words[0], words[2]);
                break;
            case SymbolFormat::linkerMap:
                // The "Value Global" lines: an 8-digit value, the name, its module.
                if ((words.size() == 2 || words.size() == 3) && words[0].size() == 8 &&
                    IsHexText(words[0]))
                    AddToolchainSymbol(words[0], words[1]);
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
                if (flags.find('R') == std::string_view::npos) AddToolchainSymbol(words[k], name);
                break;
            }
            case SymbolFormat::labelFile: break;
        }
    }
}

}  // namespace

void ReadSymbolLines(std::istream& in) {
    // Symbol files are small; a runaway one is cut rather than held whole.
    constexpr std::size_t Limit = 16u << 20;
    std::string text;
    std::array<char, 4096> chunk;
    while (text.size() < Limit && in.read(chunk.data(), chunk.size()), in.gcount() > 0)
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    const SymbolFormat format = FormatOf(text);
    std::istringstream lines{std::move(text)};
    if (format == SymbolFormat::labelFile)
        ReadLabelFileLines(lines);
    else
        ReadToolchainLines(lines, format);
}

bool WriteIntelHex(std::ostream& out) {
    constexpr uint32_t RecordBytes = 16;
    const uint32_t last = programRange.rangeEnd;
    std::string record;
    // 32-bit addresses so that a range ending at FFFF stops there instead of wrapping.
    for (uint32_t a = programRange.rangeStart; a <= last; a += RecordBytes) {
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

bool WriteBinaryImage(std::ostream& out) {
    const uint32_t last = programRange.rangeEnd;
    for (uint32_t a = programRange.rangeStart; a <= last && out.good(); ++a) {
        out.put(static_cast<char>(machine::ReadByte(static_cast<uint16_t>(a))));
    }
    out.flush();
    return out.good();
}

bool WriteTextListing(std::ostream& out, ListingLineFunction listingLineText) {
    // The listing is for people: written in UTF-8, as their terminals and editors
    // read it, though the lines are made as the screen shows them (code page 866,
    // the breakpoint marker 10h becoming "►").
    WriteLine(out, "     Адpес  Код   Инстpукция");
    WriteLine(out, "");
    const uint32_t last = programRange.rangeEnd;
    uint32_t a = programRange.rangeStart;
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

LoadOutcome ReadProgramFile(const std::filesystem::path& path) {
    z80text::ClearSymbols();
    // A directory, a FIFO or a device holds no program (and the last two could hang
    // the load): only a regular file is read.
    platform::InputFile file(path.string());
    if (!file.IsOpen()) return LoadOutcome::cannotOpen;
    std::istream& in = file.Stream();
    PrepareLoad();
    const ProgramKind kind = ProgramKindOf(path);
    bool ok = true;
    switch (kind) {
        case ProgramKind::binaryImage: ReadBinaryImage(in); break;
        case ProgramKind::assemblerListing:
            // Not one numbered line with an address: whatever this file is (Intel HEX
            // saved under an .lst name, say), nothing was loaded from it.
            ok = ReadAssemblerListing(in);
            if (!ok) loadErrors.structureError = true;
            break;
        case ProgramKind::intelHex: ok = ReadIntelHex(in); break;
    }
    if (!ok) programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0FFF};
    if (ok && kind != ProgramKind::assemblerListing) ReadSymbolFile(path);
    if (loadErrors.structureError) return LoadOutcome::structureError;
    if (loadErrors.checksumError) return LoadOutcome::checksumError;
    return LoadOutcome::loaded;
}

}  // namespace files
