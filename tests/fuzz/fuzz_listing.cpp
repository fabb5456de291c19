// Arbitrary bytes as a cross-assembler listing, read by the loader and by the
// source map.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/program_files.h"
#include "files/source_map.h"
#include "z80text/symbol_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static z80text::SymbolTable labels{};
    labels.Clear();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool codeLineFound =
        files::ReadAssemblerListing(in, labels).outcome == files::LoadOutcome::loaded;
    // A label is only ever taken from a line that carried an address.
    if (!codeLineFound && labels.count > 0) __builtin_trap();
    // Whatever the bytes, the table holds only names it can show.
    if (labels.count > z80text::MaxSymbols) __builtin_trap();
    for (int k = 0; k < labels.count; ++k) {
        const std::size_t length = labels.entries[static_cast<std::size_t>(k)].name.size();
        if (length == 0 || length > z80text::MaxSymbolName) __builtin_trap();
    }
    // Every line the source map keeps is found again by its address, in a file
    // the map names, on a line that exists.
    std::istringstream again(std::string(reinterpret_cast<const char*>(data), size));
    files::SourceMap map;
    map.ReadListing(again, "main.asm");
    for (const files::CodeSpan& span : map.Spans()) {
        const auto location = map.LocationOf(span.address);
        if (!location || location->line < 1) __builtin_trap();
        if (location->file < 0 || location->file >= static_cast<int>(map.Files().size()))
            __builtin_trap();
        const auto code = map.CodeAtOrAfter(span.file, span.line);
        if (!code || code->line != span.line) __builtin_trap();
    }
    return 0;
}
