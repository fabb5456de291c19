// Arbitrary bytes as an Intel HEX file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/program_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const files::LoadResult load = files::ReadIntelHex(in);
    // The outcome must agree with the flags the load command reports from.
    const files::LoadOutcome expected = load.errors.structureError ? files::LoadOutcome::structureError
                                        : load.errors.checksumError ? files::LoadOutcome::checksumError
                                                                    : files::LoadOutcome::loaded;
    if (load.outcome != expected) __builtin_trap();
    // The start is only ever lowered from 0FFF.
    if (load.range.rangeStart > 0x0FFF) __builtin_trap();
    return 0;
}
