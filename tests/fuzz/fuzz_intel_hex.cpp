// Arbitrary bytes as an Intel HEX file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/program_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    files::PrepareLoad();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool ok = files::ReadIntelHex(in);
    // The result must agree with the flags the load command reports from.
    if (ok != (!files::loadErrors.structureError && !files::loadErrors.checksumError)) {
        __builtin_trap();
    }
    return 0;
}
