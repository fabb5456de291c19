#include "files/source_map.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <optional>

#include "files/listing_lines.h"
#include "files/program_files.h"
#include "files/text_lines.h"
#include "z80text/symbol_table.h"

namespace files {

namespace {

bool IsIncludeWord(std::string_view word) {
    constexpr std::string_view Include = "include";
    if (word.size() != Include.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(word[k])) != Include[k]) return false;
    return true;
}

// The file an include line of the source names: `include "name"`, after an
// optional label, with the name in double or single quotes or none.
std::optional<std::string_view> IncludedFile(std::string_view source) {
    std::string_view rest = source;
    const auto nextWord = [&rest]() {
        std::size_t k = 0;
        while (k < rest.size() && IsBlank(rest[k])) ++k;
        std::size_t end = k;
        while (end < rest.size() && !IsBlank(rest[end])) ++end;
        const std::string_view word = rest.substr(k, end - k);
        rest.remove_prefix(end);
        return word;
    };
    std::string_view word = nextWord();
    if (!word.empty() && word.back() == ':') word = nextWord();
    if (!IsIncludeWord(word)) return std::nullopt;
    std::size_t k = 0;
    while (k < rest.size() && IsBlank(rest[k])) ++k;
    rest.remove_prefix(k);
    if (const std::size_t c = rest.find(';'); c != std::string_view::npos) rest = rest.substr(0, c);
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'')) {
        const std::size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) return std::nullopt;
        rest = rest.substr(1, close - 1);
    }
    if (rest.empty()) return std::nullopt;
    return rest;
}

}  // namespace

int SourceMap::FileIndex(std::string_view name) {
    for (std::size_t k = 0; k < files_.size(); ++k)
        if (files_[k] == name) return static_cast<int>(k);
    files_.emplace_back(name);
    return static_cast<int>(files_.size() - 1);
}

void SourceMap::Add(uint16_t address, int length, int file, int line) {
    spans_.push_back({address, static_cast<uint16_t>(std::max(length, 1)), file, line});
}

void SourceMap::ReadListing(std::istream& in, std::string_view numberedSource) {
    // z80asm: the files open at this point, innermost last, each with the
    // number of its last line read.
    struct OpenFile {
        int file;
        int line;
    };
    std::vector<OpenFile> open;
    bool addressFirst = false;
    std::optional<int> numberedFile;
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        if (const auto name = FileHeadingName(line)) {
            addressFirst = true;
            open.assign(1, {FileIndex(*name), 0});
            continue;
        }
        if (addressFirst) {
            if (EndOfFileHeadingName(line)) {
                if (!open.empty()) open.pop_back();
                continue;
            }
            // The line after the last "# End of file" is the end address alone.
            if (open.empty()) continue;
            OpenFile& current = open.back();
            ++current.line;
            const std::optional<ListingLine> listed = DecodeAddressFirstLine(line);
            if (!listed) continue;
            if (listed->byteCount > 0)
                Add(listed->address, listed->byteCount, current.file, current.line);
            // z80asm lists the included file's lines right after the include line,
            // with no heading before them, and "# End of file" after them.
            if (const auto included = IncludedFile(listed->source))
                open.push_back({FileIndex(*included), 0});
            continue;
        }
        const std::optional<ListingLine> listed = DecodeNumberedLine(line);
        // NOTE: a line marked "+" comes from an included file or a macro, and the
        // listing does not say which file: it maps to no line rather than to a
        // wrong one.
        if (!listed || listed->continued || listed->byteCount == 0 || listed->lineNumber < 1)
            continue;
        if (!numberedFile) numberedFile = FileIndex(numberedSource);
        Add(listed->address, listed->byteCount, *numberedFile, listed->lineNumber);
    }
}

void SourceMap::ReadSdccDebug(std::istream& in) {
    // "L:C$prog.c$12$1_0$3:20B": file, line, level and block, then the address.
    struct Record {
        uint16_t address;
        int file;
        int line;
    };
    std::vector<Record> records;
    std::string line;
    while (ReadLine(in, line, TextLineLimit)) {
        const std::string_view text = line;
        if (text.substr(0, 4) != "L:C$") continue;
        const std::size_t fileEnd = text.find('$', 4);
        const std::size_t lineEnd =
            fileEnd == std::string_view::npos ? fileEnd : text.find('$', fileEnd + 1);
        const std::size_t colon = text.rfind(':');
        if (lineEnd == std::string_view::npos || colon < lineEnd || fileEnd == 4) continue;
        const auto number = LineNumberValue(text.substr(fileEnd + 1, lineEnd - fileEnd - 1));
        const auto address = z80text::ParseHexWord(text.substr(colon + 1));
        if (!number || *number < 1 || !address) continue;
        records.push_back({*address, FileIndex(text.substr(4, fileEnd - 4)), *number});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.address < b.address; });
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Up to the next line's code; the last line of all gets one byte.
        int length = 1;
        for (std::size_t j = k + 1; j < records.size(); ++j)
            if (records[j].address > records[k].address) {
                length = std::min(records[j].address - records[k].address, 0xFFFF);
                break;
            }
        Add(records[k].address, length, records[k].file, records[k].line);
    }
}

std::optional<SourceLocation> SourceMap::LocationOf(uint16_t address) const {
    // Listings hold a few thousand lines at most and a lookup comes once per
    // stop, so a scan is plenty.
    for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
        const uint16_t offset = static_cast<uint16_t>(address - span->address);
        if (offset < span->length) return SourceLocation{span->file, span->line};
    }
    return std::nullopt;
}

std::optional<SourceMap::CodeLine> SourceMap::CodeAtOrAfter(int file, int line) const {
    std::optional<CodeLine> best;
    for (const CodeSpan& span : spans_) {
        if (span.file != file || span.line < line) continue;
        if (!best || span.line < best->line) best = CodeLine{span.line, span.address};
    }
    return best;
}

}  // namespace files
