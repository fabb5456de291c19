// KeyCode: every key press as one byte.
//
// An ordinary key is its character: printable ASCII 32-126, a code-page-866 letter as
// its byte, and a few control keys. An extended key is 128 + its PC keyboard scan
// code (mod 256; scan codes of 128 and above are kept as they are). So a cp866 letter
// and an extended key can share a code (byte 158 is both "Ю" and Alt-A); the program
// treats them alike.
#pragma once

#include <cstdint>

namespace platform {

using KeyCode = uint8_t;

// A key press as the keyboard delivered it: the code, and whether it was an extended
// key (a function, cursor or Alt key) rather than a character. Most code wants only
// the code; the menu bar needs to tell Alt-A from the letter with the same byte.
struct KeyPress {
    KeyCode code = 0;
    bool extended = false;
    bool operator==(const KeyPress&) const = default;
};

namespace keys {

// Control keys
inline constexpr KeyCode CtrlC = 3;
inline constexpr KeyCode CtrlD = 4;
inline constexpr KeyCode Backspace = 8;
inline constexpr KeyCode Tab = 9;
inline constexpr KeyCode Enter = 13;
inline constexpr KeyCode CtrlY = 25;
inline constexpr KeyCode Esc = 27;
inline constexpr KeyCode Space = 32;

// Function keys
inline constexpr KeyCode F1 = 187;
inline constexpr KeyCode F2 = 188;
inline constexpr KeyCode F3 = 189;
inline constexpr KeyCode F4 = 190;
inline constexpr KeyCode F5 = 191;
inline constexpr KeyCode F6 = 192;
inline constexpr KeyCode F7 = 193;
inline constexpr KeyCode F8 = 194;
inline constexpr KeyCode F9 = 195;
inline constexpr KeyCode F10 = 196;
inline constexpr KeyCode CtrlF8 = 229;
inline constexpr KeyCode CtrlF9 = 230;

// Cursor block
inline constexpr KeyCode Home = 199;
inline constexpr KeyCode Up = 200;
inline constexpr KeyCode PgUp = 201;
inline constexpr KeyCode Left = 203;
inline constexpr KeyCode Right = 205;
inline constexpr KeyCode End = 207;
inline constexpr KeyCode Down = 208;
inline constexpr KeyCode PgDn = 209;
inline constexpr KeyCode Ins = 210;
inline constexpr KeyCode Del = 211;
inline constexpr KeyCode CtrlLeft = 243;
inline constexpr KeyCode CtrlRight = 244;
inline constexpr KeyCode CtrlPgUp = 132;
inline constexpr KeyCode CtrlPgDn = 246;

// Alt-digits 1-4 (scan codes 120-123)
inline constexpr KeyCode Alt1 = 248;
inline constexpr KeyCode Alt2 = 249;
inline constexpr KeyCode Alt3 = 250;
inline constexpr KeyCode Alt4 = 251;

// Alt-letters: 128 + the scan code of the letter's key on the PC keyboard.
constexpr KeyCode AltLetter(char letter) {
    constexpr uint8_t ScanCodes[26] = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
    };
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    return static_cast<KeyCode>(128 + ScanCodes[letter - 'A']);
}

inline constexpr KeyCode AltA = AltLetter('A');
inline constexpr KeyCode AltB = AltLetter('B');
inline constexpr KeyCode AltC = AltLetter('C');
inline constexpr KeyCode AltD = AltLetter('D');
inline constexpr KeyCode AltE = AltLetter('E');
inline constexpr KeyCode AltF = AltLetter('F');
inline constexpr KeyCode AltG = AltLetter('G');
inline constexpr KeyCode AltH = AltLetter('H');
inline constexpr KeyCode AltI = AltLetter('I');
inline constexpr KeyCode AltJ = AltLetter('J');
inline constexpr KeyCode AltK = AltLetter('K');
inline constexpr KeyCode AltL = AltLetter('L');
inline constexpr KeyCode AltM = AltLetter('M');
inline constexpr KeyCode AltN = AltLetter('N');
inline constexpr KeyCode AltO = AltLetter('O');
inline constexpr KeyCode AltP = AltLetter('P');
inline constexpr KeyCode AltQ = AltLetter('Q');
inline constexpr KeyCode AltR = AltLetter('R');
inline constexpr KeyCode AltS = AltLetter('S');
inline constexpr KeyCode AltT = AltLetter('T');
inline constexpr KeyCode AltU = AltLetter('U');
inline constexpr KeyCode AltV = AltLetter('V');
inline constexpr KeyCode AltW = AltLetter('W');
inline constexpr KeyCode AltX = AltLetter('X');
inline constexpr KeyCode AltY = AltLetter('Y');
inline constexpr KeyCode AltZ = AltLetter('Z');

static_assert(AltE == 146 && AltR == 147 && AltO == 152 && AltP == 153);
static_assert(AltA == 158 && AltS == 159 && AltD == 160 && AltG == 162);
static_assert(AltB == 176 && AltN == 177 && AltM == 178);

}  // namespace keys

// Whether a code names an extended key when it comes from the keyboard decoder:
// the codes of the function, cursor and Alt keys above.
bool IsExtendedCode(KeyCode key);

// The key's name as the key diagnostic and the test scripts write it ("F7",
// "Ctrl-PgUp", "Alt-3", "Enter", "Space"), or "" for any other character.
const char* KeyName(KeyCode key);

}  // namespace platform
