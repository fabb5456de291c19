/*
 * Gives key codes their names and uses those names to decide which codes are extended keys.
 * KeyName tries the fixed keys first, then the Alt-letters, and IsExtendedCode relies on its empty
 * result for unnamed codes, so naming another code of 128 or above also makes it extended.
 */
#include "platform/keys.h"

namespace platform {

const char* KeyName(KeyCode key) {
    using namespace keys;
    switch (key) {
        case CtrlC: return "Ctrl-C";
        case CtrlD: return "Ctrl-D";
        case Backspace: return "Backspace";
        case Tab: return "Tab";
        case Enter: return "Enter";
        case CtrlY: return "Ctrl-Y";
        case Esc: return "Esc";
        case Space: return "Space";
        case F1: return "F1";
        case F2: return "F2";
        case F3: return "F3";
        case F4: return "F4";
        case F5: return "F5";
        case F6: return "F6";
        case F7: return "F7";
        case F8: return "F8";
        case F9: return "F9";
        case F10: return "F10";
        case CtrlF8: return "Ctrl-F8";
        case CtrlF9: return "Ctrl-F9";
        case Home: return "Home";
        case Up: return "Up";
        case PgUp: return "PgUp";
        case Left: return "Left";
        case Right: return "Right";
        case End: return "End";
        case Down: return "Down";
        case PgDn: return "PgDn";
        case Ins: return "Ins";
        case Del: return "Del";
        case CtrlLeft: return "Ctrl-Left";
        case CtrlRight: return "Ctrl-Right";
        case CtrlPgUp: return "Ctrl-PgUp";
        case CtrlPgDn: return "Ctrl-PgDn";
        case Alt1: return "Alt-1";
        case Alt2: return "Alt-2";
        case Alt3: return "Alt-3";
        case Alt4: return "Alt-4";
        default: break;
    }
    static const char* const AltNames[26] = {
        "Alt-A", "Alt-B", "Alt-C", "Alt-D", "Alt-E", "Alt-F", "Alt-G", "Alt-H", "Alt-I",
        "Alt-J", "Alt-K", "Alt-L", "Alt-M", "Alt-N", "Alt-O", "Alt-P", "Alt-Q", "Alt-R",
        "Alt-S", "Alt-T", "Alt-U", "Alt-V", "Alt-W", "Alt-X", "Alt-Y", "Alt-Z",
    };
    // Searches through AltLetter so that the scan codes stay in one table: for 158, 'A' gives 128
    // + 30 and matches at once.
    for (int i = 0; i < 26; ++i)
        if (AltLetter(static_cast<char>('A' + i)) == key) return AltNames[i];
    // An empty string, not null: callers read the first character without a check.
    return "";
}

bool IsExtendedCode(KeyCode key) {
    // The lower bound keeps out named control keys such as Enter (13). A letter sharing a byte
    // with a key, like 158, also gives true, so the code alone cannot tell them apart.
    return key >= 128 && *KeyName(key) != '\0';
}

}  // namespace platform
