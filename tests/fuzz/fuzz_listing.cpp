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
    files::ReadAssemblerListing(in);
    if (screen::symbolsShown != (z80text::SymbolCount() > 0)) __builtin_trap();
    return 0;
}
