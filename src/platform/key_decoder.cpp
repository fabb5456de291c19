#include "platform/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/cp866.h"

namespace platform {

namespace {

constexpr uint8_t EscByte = 0x1B;

struct Sequence {
    const char* bytes;  // after the leading Esc
    KeyCode key;
};

// What xterm, rxvt, the Linux console, screen and tmux send. Plain xterm sends
// "[1;5D" for Ctrl-Left; rxvt uses "Od" and "[5^"; screen and tmux under their own
// TERM send "[1~"/"[4~" for Home/End; terminals in application-cursor mode send
// "O" in place of "[" for the arrows, Home and End.
constexpr Sequence Sequences[] = {
    {"OP", keys::F1},          {"[11~", keys::F1},       {"[[A", keys::F1},
    {"OQ", keys::F2},          {"[12~", keys::F2},       {"[[B", keys::F2},
    {"OR", keys::F3},          {"[13~", keys::F3},       {"[[C", keys::F3},
    {"OS", keys::F4},          {"[14~", keys::F4},       {"[[D", keys::F4},
    {"[15~", keys::F5},        {"[[E", keys::F5},        {"[17~", keys::F6},
    {"[18~", keys::F7},        {"[19~", keys::F8},       {"[20~", keys::F9},
    {"[21~", keys::F10},       {"[19;5~", keys::CtrlF8}, {"[19^", keys::CtrlF8},
    {"[20;5~", keys::CtrlF9},  {"[20^", keys::CtrlF9},

    {"[A", keys::Up},          {"OA", keys::Up},         {"[B", keys::Down},
    {"OB", keys::Down},        {"[C", keys::Right},      {"OC", keys::Right},
    {"[D", keys::Left},        {"OD", keys::Left},       {"[1;5D", keys::CtrlLeft},
    {"[5D", keys::CtrlLeft},   {"Od", keys::CtrlLeft},   {"[1;5C", keys::CtrlRight},
    {"[5C", keys::CtrlRight},  {"Oc", keys::CtrlRight},

    {"[H", keys::Home},        {"OH", keys::Home},       {"[1~", keys::Home},
    {"[7~", keys::Home},       {"[F", keys::End},        {"OF", keys::End},
    {"[4~", keys::End},        {"[8~", keys::End},       {"[2~", keys::Ins},
    {"[3~", keys::Del},        {"[5~", keys::PgUp},      {"[6~", keys::PgDn},
    {"[5;5~", keys::CtrlPgUp}, {"[5^", keys::CtrlPgUp},  {"[6;5~", keys::CtrlPgDn},
    {"[6^", keys::CtrlPgDn},

    {"OM", keys::Enter},  // keypad Enter in application mode
};

// Length of the UTF-8 character a lead byte starts, 0 for a byte that starts none.
std::size_t Utf8Length(uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

KeyPress Plain(uint8_t code) {
    switch (code) {
        case '\r':
        case '\n': return {keys::Enter, false};
        case 0x7F:
        case 0x08: return {keys::Backspace, false};
        default: return {code, false};
    }
}

}  // namespace

void KeyDecoder::Feed(const uint8_t* bytes, std::size_t count) {
    if (count > Room()) count = Room();
    std::memcpy(buffer + length, bytes, count);
    length += count;
}

void KeyDecoder::Consume(std::size_t count) {
    if (count > length) count = length;
    std::memmove(buffer, buffer + count, length - count);
    length -= count;
}

// Matches the bytes after the leading Esc against the table, then against the
// general shape of a control sequence (Esc [ parameters final-byte, or Esc O x).
KeyDecoder::Match KeyDecoder::MatchSequence(KeyPress& key, std::size_t& used) const {
    const uint8_t* rest = buffer + 1;
    const std::size_t have = length - 1;
    bool partial = false;
    for (const Sequence& s : Sequences) {
        const std::size_t n = std::strlen(s.bytes);
        const std::size_t common = n < have ? n : have;
        if (std::memcmp(rest, s.bytes, common) != 0) continue;
        if (have >= n) {
            key = {s.key, IsExtendedCode(s.key)};
            used = 1 + n;
            return Match::Complete;
        }
        partial = true;
    }
    if (partial) return Match::Partial;

    // An unknown sequence: swallow it once it is complete.
    if (rest[0] == '[') {
        std::size_t i = 1;
        while (i < have && (rest[i] < 0x40 || rest[i] > 0x7E)) {
            if (rest[i] < 0x20 || rest[i] > 0x3F) break;  // not a parameter byte: not CSI
            ++i;
        }
        if (i == have) {
            if (have != Capacity - 1) return Match::Partial;
            // Longer than the buffer: dropped, like any unknown sequence.
            used = length;
            key = {0, false};
            return Match::Complete;
        }
        if (rest[i] >= 0x40 && rest[i] <= 0x7E) {
            used = 1 + i + 1;
            key = {0, false};
            return Match::Complete;
        }
    } else if (rest[0] == 'O' && have >= 2 && rest[1] >= 0x40 && rest[1] <= 0x7E) {
        used = 3;
        key = {0, false};
        return Match::Complete;
    } else if (rest[0] == 'O' && have < 2) {
        return Match::Partial;
    }
    return Match::None;
}

bool KeyDecoder::Next(KeyPress& key, bool timedOut) {
    while (length != 0) {
        const uint8_t first = buffer[0];

        if (first == EscByte) {
            if (length == 1) {
                if (!timedOut) return false;
                Consume(1);
                key = {keys::Esc, false};
                return true;
            }
            std::size_t used = 0;
            switch (MatchSequence(key, used)) {
                case Match::Complete:
                    Consume(used);
                    if (key.code == 0) continue;  // an unknown sequence, dropped
                    return true;
                case Match::Partial:
                    if (!timedOut) return false;
                    break;  // the user typed Esc and then "[" or "O": decide below
                case Match::None: break;
            }
            // Esc followed by a letter or one of the digits 1-4 is an Alt-key;
            // anything else is Esc on its own and the rest is read afresh.
            const uint8_t second = buffer[1];
            if (const KeyCode alt = keys::AltLetter(static_cast<char>(second)); alt != 0) {
                Consume(2);
                key = {alt, true};
                return true;
            }
            if (second >= '1' && second <= '4') {
                Consume(2);
                key = {static_cast<KeyCode>(keys::Alt1 + (second - '1')), true};
                return true;
            }
            Consume(1);
            key = {keys::Esc, false};
            return true;
        }

        if (first < 0x80) {
            Consume(1);
            if (first == 0) continue;  // Ctrl-Space and the like: no key of ours
            key = Plain(first);
            return true;
        }

        const std::size_t n = Utf8Length(first);
        if (n == 0) {  // a stray continuation byte
            Consume(1);
            continue;
        }
        if (length < n) {
            if (!timedOut) return false;
            Consume(length);
            continue;
        }
        std::size_t i = 0;
        const char32_t c =
            DecodeUtf8(std::string_view(reinterpret_cast<const char*>(buffer), n), i);
        Consume(i);
        const int byte = FromUnicode(c);
        if (byte >= 0x80) {
            key = {static_cast<KeyCode>(byte), false};
            return true;
        }
        // a character code page 866 lacks: nothing to type
    }
    return false;
}

std::vector<KeyPress> DecodeKeys(std::string_view bytes) {
    std::vector<KeyPress> out;
    KeyDecoder decoder;
    KeyPress key;
    std::size_t i = 0;
    while (i < bytes.size() || decoder.Pending()) {
        const std::size_t n = std::min(decoder.Room(), bytes.size() - i);
        decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + i, n);
        i += n;
        while (decoder.Next(key, false)) out.push_back(key);
        if (i == bytes.size())
            while (decoder.Next(key, true)) out.push_back(key);
    }
    return out;
}

}  // namespace platform
