// Code page 866, the character set of every screen cell, and its link to Unicode.
//
// The screen buffer holds code-page-866 bytes; the terminal speaks UTF-8. Texts are
// written in the source as UTF-8 literals and turned into code page 866 once, at
// compile time, by the _cp866 literal:
//
//     using platform::operator""_cp866;
//     WriteAt(2, 2, "Пpогpамма"_cp866);   // a std::string_view of nine cp866 bytes
//
// ASCII stays as it is, so the Latin "p" inside Russian words stays byte 0x70.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character each byte shows as. Below 0x20 and at 0x7F these are the
// glyphs the PC text screen draws (0x10 ►, 0x18 ↑, 0x1A →, ...), not control codes:
// the program draws those cells as pictures.
inline constexpr std::array<char32_t, 256> Cp866Unicode = {
    // 0x00
    U'\0',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    // 0x10
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    // 0x30
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    // 0x40
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    // 0x50
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    // 0x60
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    // 0x70
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80
    U'А',
    U'Б',
    U'В',
    U'Г',
    U'Д',
    U'Е',
    U'Ж',
    U'З',
    U'И',
    U'Й',
    U'К',
    U'Л',
    U'М',
    U'Н',
    U'О',
    U'П',
    // 0x90
    U'Р',
    U'С',
    U'Т',
    U'У',
    U'Ф',
    U'Х',
    U'Ц',
    U'Ч',
    U'Ш',
    U'Щ',
    U'Ъ',
    U'Ы',
    U'Ь',
    U'Э',
    U'Ю',
    U'Я',
    // 0xA0
    U'а',
    U'б',
    U'в',
    U'г',
    U'д',
    U'е',
    U'ж',
    U'з',
    U'и',
    U'й',
    U'к',
    U'л',
    U'м',
    U'н',
    U'о',
    U'п',
    // 0xB0
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    // 0xC0
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    // 0xD0
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 0xE0
    U'р',
    U'с',
    U'т',
    U'у',
    U'ф',
    U'х',
    U'ц',
    U'ч',
    U'ш',
    U'щ',
    U'ъ',
    U'ы',
    U'ь',
    U'э',
    U'ю',
    U'я',
    // 0xF0
    U'Ё',
    U'ё',
    U'Є',
    U'є',
    U'Ї',
    U'ї',
    U'Ў',
    U'ў',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'№',
    U'¤',
    U'■',
    U'\u00A0',
};

inline constexpr char32_t ToUnicode(uint8_t byte) {
    return Cp866Unicode[byte];
}

// The byte for a Unicode character, or -1 when code page 866 has none. ASCII control
// codes map to themselves as well as their glyphs do, so "\n" in a literal stays 0x0A.
constexpr int FromUnicode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c >= U'А' && c <= U'Я') return 0x80 + static_cast<int>(c - U'А');
    if (c >= U'а' && c <= U'п') return 0xA0 + static_cast<int>(c - U'а');
    if (c >= U'р' && c <= U'я') return 0xE0 + static_cast<int>(c - U'р');
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x20 && b < 0x7F) continue;
        if (Cp866Unicode[b] == c) return b;
    }
    return -1;
}

// Decodes one UTF-8 character from text at index i, advancing i. A malformed byte
// comes back as U+FFFD and is skipped on its own.
constexpr char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

// Appends the UTF-8 form of c to out.
void AppendUtf8(std::string& out, char32_t c);

// Runtime conversions, for texts that are not known at compile time (file names,
// typed input, tests). A character code page 866 lacks becomes '?'.
std::string Utf8ToCp866(std::string_view utf8);
std::string Cp866ToUtf8(std::string_view cp866);

// ---- compile-time literal --------------------------------------------------------

template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

template <Utf8Literal S>
constexpr std::size_t Cp866Length() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < S.View().size(); ++n) DecodeUtf8(S.View(), i);
    return n;
}

template <Utf8Literal S>
constexpr auto ConvertLiteral() {
    std::array<char, Cp866Length<S>() + 1> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < S.View().size();) {
        const int b = FromUnicode(DecodeUtf8(S.View(), i));
        // A character outside code page 866 in a literal is a mistake in the source;
        // this makes it a compile error rather than a '?' on the screen.
        if (b < 0) throw "character not in code page 866";
        out[n++] = static_cast<char>(b);
    }
    return out;
}

template <Utf8Literal S>
inline constexpr auto cp866Literal = ConvertLiteral<S>();

template <Utf8Literal S>
constexpr std::string_view operator""_cp866() {
    return {cp866Literal<S>.data(), cp866Literal<S>.size() - 1};
}

}  // namespace platform
