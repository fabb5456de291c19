#include "ui/keyboard.h"

#include "platform/platform.h"
#include "platform/screen.h"

namespace ui {

KeyCode ReadKeyCode() {
    const KeyCode key = platform::ReadKey();
    if (key == platform::keys::CtrlC) {
        // The message row counts from the top of the screen, so the whole screen must be the
        // active region first.
        platform::SetActiveRegion(platform::WholeScreen);
        SetColours(Role::Plain);
        WriteAt(1, platform::ScreenRows, "Program terminated by user");
        // The 26 characters leave the cursor in column 27; with 80 columns, 54 blanks fill the
        // row.
        platform::WriteText(Blanks(platform::ScreenColumns - platform::CursorColumn() + 1));
        throw ProgramTerminated{};
    }
    return key;
}

bool KeyWaiting() {
    return platform::KeyWaiting();
}

void Beep() {
    const uint64_t now = platform::ClockMs();
    const bool inBurst = refusalBell.refused && now - refusalBell.lastRefusalMs < BeepMs;
    refusalBell = {.refused = true, .lastRefusalMs = now};
    if (inBurst) return;
    // NOTE: the tone is not held for BeepMs: a wait here holds up every key queued
    // behind the refused one (a pasted line of letters into a hex field took seconds).
    // The terminal's bell has a length of its own anyway.
    platform::ToneOn(BeepHertz);
    platform::ToneOff();
}

void SetColours(uint8_t foreground, uint8_t background) {
    platform::SetTextColour(foreground);
    platform::SetBackground(background);
}

void SetColours(Role role) {
    SetColours(ForegroundOf(role), BackgroundOf(role));
}

void WriteAt(int column, int row, std::string_view text) {
    platform::SetCursor(column, row);
    platform::WriteText(text);
}

std::string_view Blanks(int count) {
    static constexpr char blanks[256] =
        "                                                                                "
        "                                                                                "
        "                                                                                "
        "               ";
    // Callers may pass a width minus a text length; a negative result gives an empty view.
    if (count <= 0) return {};
    return {blanks, static_cast<std::size_t>(count > 255 ? 255 : count)};
}

}  // namespace ui
