// The one key reader of the program, the key sets shared by many windows and the small
// text operations every window uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keys.h"
#include "ui/key_set.h"
#include "ui/palette.h"

namespace ui {

using platform::KeyCode;

// Thrown by ReadKeyCode on Ctrl-C (or Ctrl-Break) after it has written the farewell line
// on row 25; main() catches it, restores the terminal and exits with 0 without writing the
// configuration. Unwinding keeps every way out through main().
struct ProgramTerminated {};

// Waits for a key and returns its KeyCode; Ctrl-C ends the program (see ProgramTerminated).
// The menu bar is the one reader that does not come here: Ctrl-C is an ordinary key there.
KeyCode ReadKeyCode();
bool KeyWaiting();
// The refusal signal (220 Hz): rung at once, never waited for. Refusals closer
// together than BeepMs (keys pasted into a field that takes none of them) are one
// burst, and a burst rings once.
void Beep();

inline constexpr unsigned BeepHertz = 220;
inline constexpr unsigned BeepMs = 200;

// When the last refusal came, rung or not; reset between tests.
struct RefusalBell {
    bool refused = false;
    uint64_t lastRefusalMs = 0;
};
inline RefusalBell refusalBell;

void SetColours(uint8_t foreground, uint8_t background);
// The current colours become the role's.
void SetColours(Role role);
// Cursor to (column,row) of the active region, then the cp866 text in the current colours.
void WriteAt(int column, int row, std::string_view text);
// count blanks (at most 255), for blanking fields without building a string.
std::string_view Blanks(int count);

// Upper case for "a" ... "z" only.
constexpr KeyCode UpperCaseKey(KeyCode k) {
    return (k >= 'a' && k <= 'z') ? static_cast<KeyCode>(k - 32) : k;
}

inline constexpr KeySet HexDigitKeys = KeyRange('0', '9') + KeyRange('A', 'F') + KeyRange('a', 'f');
inline constexpr KeySet NavigationKeys{
    platform::keys::Enter, platform::keys::Esc,  platform::keys::Home,  platform::keys::Up,
    platform::keys::PgUp,  platform::keys::Left, platform::keys::Right, platform::keys::End,
    platform::keys::Down,  platform::keys::PgDn};
inline constexpr KeySet FunctionKeys{platform::keys::Tab, platform::keys::F1, platform::keys::F2,
                                     platform::keys::F3,  platform::keys::F4, platform::keys::F5,
                                     platform::keys::F6,  platform::keys::F7, platform::keys::F8,
                                     platform::keys::F10};

}  // namespace ui
