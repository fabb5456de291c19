// Turns the bytes a terminal sends into key presses.
//
// xterm and its relatives (and tmux and screen, which translate for their own TERM)
// send function, cursor and Ctrl-keys as escape sequences, Alt-keys as Esc followed
// by the key, and Cyrillic letters as UTF-8. The decoder is fed bytes as they come
// and hands out one key at a time. A sequence still incomplete waits for more bytes;
// once the caller has waited a little in vain it asks again with timedOut, and a lone
// Esc becomes the Esc key. Sequences it does not know are swallowed whole, so they
// never show up as stray characters.
//
// It holds its bytes in a fixed buffer: nothing is allocated per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

class KeyDecoder {
  public:
    static constexpr std::size_t Capacity = 64;

    // Room left for bytes; Feed takes at most this many.
    std::size_t Room() const { return Capacity - length; }
    void Feed(const uint8_t* bytes, std::size_t count);
    // The next key, if the bytes fed so far complete one.
    bool Next(KeyPress& key, bool timedOut);
    // Bytes held that do not yet form a key (an Esc waiting for what follows).
    bool Pending() const { return length != 0; }
    void Clear() { length = 0; }

  private:
    enum class Match { None, Partial, Complete };
    Match MatchSequence(KeyPress& key, std::size_t& used) const;
    void Consume(std::size_t count);

    uint8_t buffer[Capacity]{};
    std::size_t length = 0;
};

// Decodes a whole byte string at once, as if the terminal had then gone quiet (for
// tests and the key diagnostic).
std::vector<KeyPress> DecodeKeys(std::string_view bytes);

}  // namespace platform
