// Arbitrary bytes as the symbol file beside a program.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/program_files.h"
#include "z80text/symbol_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static z80text::SymbolTable labels{};
    labels.Clear();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    files::ReadSymbolLines(in, labels);
    // One symbol at most from each line (a line ends in LF, CR LF or CR).
    std::size_t lines = 1;
    for (std::size_t k = 0; k < size; ++k) lines += data[k] == '\n' || data[k] == '\r';
    if (static_cast<std::size_t>(labels.count) > lines) __builtin_trap();
    // Whatever the bytes, the table holds only names it can show.
    if (labels.count > z80text::MaxSymbols) __builtin_trap();
    for (int k = 0; k < labels.count; ++k) {
        const std::size_t length = labels.entries[static_cast<std::size_t>(k)].name.size();
        if (length == 0 || length > z80text::MaxSymbolName) __builtin_trap();
    }
    return 0;
}
