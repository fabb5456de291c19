// Arbitrary bytes as what the terminal sends. A terminal's reads cut the stream
// anywhere, so the keys must not depend on where: the bytes are fed in chunks of
// sizes taken from the input's first byte, and again one byte at a time, and both
// must give the same keys as decoding the whole at once. No key is code 0, and once
// the terminal has gone quiet nothing is left pending.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

using platform::KeyDecoder;
using platform::KeyPress;

void Drain(KeyDecoder& decoder, bool timedOut, std::vector<KeyPress>& keys) {
    KeyPress key;
    while (decoder.Next(key, timedOut)) {
        if (key.code == 0) __builtin_trap();
        keys.push_back(key);
    }
}

// Feeds bytes[0, size) in chunks of the given sizes (each cut to the room the decoder
// has), taking the keys after every chunk as the terminal backend does, then waits.
std::vector<KeyPress> Decode(const uint8_t* bytes, std::size_t size, uint32_t chunkSeed) {
    KeyDecoder decoder;
    std::vector<KeyPress> keys;
    uint32_t state = chunkSeed | 1;
    std::size_t i = 0;
    while (i < size) {
        std::size_t chunk = 1;
        if (chunkSeed != 0) {
            state = state * 1103515245u + 12345u;
            chunk = 1 + (state >> 16) % (KeyDecoder::Capacity + 8);
        }
        if (chunk > decoder.Room()) chunk = decoder.Room();
        if (chunk > size - i) chunk = size - i;
        // A full decoder must always make room by handing out or dropping bytes.
        if (chunk == 0) __builtin_trap();
        decoder.Feed(bytes + i, chunk);
        i += chunk;
        Drain(decoder, false, keys);
    }
    Drain(decoder, true, keys);
    if (decoder.Pending()) __builtin_trap();
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint32_t seed = data[0];
    const uint8_t* bytes = data + 1;
    const std::size_t count = size - 1;

    const std::vector<KeyPress> whole =
        platform::DecodeKeys(std::string_view(reinterpret_cast<const char*>(bytes), count));
    const std::vector<KeyPress> chunked = Decode(bytes, count, seed == 0 ? 1 : seed);
    const std::vector<KeyPress> single = Decode(bytes, count, 0);
    if (chunked != whole || single != whole) __builtin_trap();
    return 0;
}
