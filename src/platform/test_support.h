// Helpers for headless tests of anything that draws or reads keys. Link z80_headless.
//
//     platform::HeadlessSession session("Alt-3 3E Enter Esc");
//     RunTheWindow();
//     EXPECT_EQ(platform::RowText(4, 2, 20), "3E");
//     EXPECT_EQ(platform::AttributeAt(2, 4), 0x1F);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace platform {

// Parses a key script: words separated by blanks. A word that names a key ("F7",
// "Ctrl-PgUp", "Alt-3", "Alt-X", "Enter", "Esc", "Tab", "Backspace", "Space", "Up",
// ... as KeyName writes them) is that key; any other word is typed character by
// character, UTF-8 Cyrillic as its cp866 byte ("3E" is the keys 3 and E). A word in
// double quotes is typed as it stands, blanks included ("\"A B\""). An unknown
// "Alt-"/"Ctrl-" name throws std::invalid_argument, so a typo never types letters.
// Named keys of 128 and above are extended key presses; typed characters are not.
std::vector<KeyPress> ParseKeyScript(std::string_view script);
// The codes alone.
std::vector<KeyCode> KeyScriptCodes(std::string_view script);

// Installs a fresh headless platform with the script's keys and a reset screen for
// its lifetime, and puts the previous platform back at the end.
class HeadlessSession {
  public:
    explicit HeadlessSession(std::string_view script = "");
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    void Keys(std::string_view script);  // queues more keys
    // Queues keys that arrive when the virtual clock reaches atMs.
    void KeysAt(uint64_t atMs, std::string_view script);
    HeadlessPlatform platform;

  private:
    Platform* previous;
};

// A row of the screen (absolute, 1-25) as UTF-8, columns first..last.
std::string RowText(int row, int firstColumn = 1, int lastColumn = ScreenColumns);
// The same with trailing blanks removed.
std::string RowTextTrimmed(int row, int firstColumn = 1, int lastColumn = ScreenColumns);
// Row `row` (counted from 1) of a rectangle given in screen positions, as UTF-8.
std::string RectRowText(const Rect& rect, int row);
// The whole screen, 25 rows joined by '\n', trailing blanks removed (for failure output).
std::string ScreenText();

// The next window's copy of what it covers fails, as if memory had run out
// (the installed platform must be a headless one).
void FailNextSave();

inline uint8_t AttributeAt(int column, int row) {
    return screen.At(column, row).attribute;
}
inline uint8_t CharacterAt(int column, int row) {
    return screen.At(column, row).character;
}

}  // namespace platform
