// The instructions both display benchmarks fill memory with: a mix of short and
// long forms, with and without index prefixes, repeated through memory.
#pragma once

#include <cstdint>

namespace bench {

inline constexpr uint8_t SampleCode[] = {
    0x21, 0x34, 0x12,        // ld   HL,1234
    0xCD, 0x00, 0x80,        // call 8000
    0xDD, 0x36, 0x05, 0x67,  // ld   (IX+05),67
    0x18, 0xFE,              // jr   ...
    0x3A, 0x00, 0x90,        // ld   A,(9000)
    0xFD, 0xCB, 0x05, 0x46,  // bit  0,(IY+05)
    0x78,                    // ld   A,B
    0xC3, 0x00, 0x00,        // jp   0000
};

}  // namespace bench
