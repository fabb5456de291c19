// Arbitrary bytes as a cross-assembler listing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/program_files.h"
#include "z80text/symbol_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    files::PrepareLoad();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool codeLineFound = files::ReadAssemblerListing(in);
    // A label is only ever taken from a line that carried an address.
    if (!codeLineFound && z80text::SymbolCount() > 0) __builtin_trap();
    return 0;
}
