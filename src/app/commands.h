// The main loop's commands as one table: for each, its menu bar item, the keys
// that select or carry it out, which of those keys end every window, and its
// handler. The loop calls through the copy `commands`; a test swaps a handler
// there for a recorder to watch the dispatch without the window behind it,
// and puts the standard table back by assigning it.
#pragma once

#include <array>
#include <cstdint>

#include "debugger/debugger.h"
#include "screen/session.h"
#include "ui/key_set.h"
#include "ui/menu.h"

namespace app {

// What a command did, for the main loop: the key it ended with (a member of
// GlobalHotKeys is carried out next, any other is dropped; 0 for none), whether
// memory or the machine changed so that the main windows are drawn again, and
// whether the user chose to end the program.
struct CommandResult {
    uint8_t nextKey = 0;
    bool redraw = false;
    bool quit = false;
};

// The rows. Exit to Edit are the menu choices 0-10 (menuChoice is the row):
// 0 is the exit dialog after Esc at the menu bar, 1-10 the bar's items in bar
// order. The rows after Edit have no item: their keys carry them out at once.
enum CommandRow : uint8_t {
    Exit,
    Memory,
    Ports,
    Step,
    Over,
    Go,
    Nstep,
    Reset,
    Disk,
    Break,
    Edit,
    Breakpoints,  // Ctrl-F8
    NextWindow,   // Tab (and Alt-1 ... Alt-4, which first set the focus walk)
    Symbols,      // F3
    ClockReset,   // F10
    Processor,    // Alt-K: the documented or the silicon processor
    StepOut,      // Alt-U
    StepBack,     // Alt-Z
    UserScreen,   // Alt-C: the console of a CP/M program
    Profile,      // Alt-T: the profile window
    CommandCount,
};

// The bar's last item; rows up to here are menu choices.
inline constexpr int LastMenuItem = Edit;
// "Break" and "Edit" are appended after the first eight items, which moves
// every item (the bar's own layout rule).
inline constexpr int FirstBarItems = 8;

struct Command {
    ui::MenuEntry item;  // the bar's name and description; empty outside the bar
    ui::KeySet keys;     // select the item at the bar, or (no item) carry it out
    ui::KeySet global;   // those of keys that also end every window's key loop
    // d: the debugger the screen shows; startKey: the key that started it.
    CommandResult (*handler)(debugger::Debugger& d, uint8_t startKey);
};

using CommandTable = std::array<Command, CommandCount>;

extern const CommandTable StandardCommands;
extern CommandTable commands;

// The main windows Tab walks through, window 1 (registers) to 4 (stack); the
// same kind of seam as the table.
using FocusWindows = std::array<screen::WindowResult (*)(debugger::Debugger& d), 4>;
extern const FocusWindows StandardFocusWindows;
extern FocusWindows focusWindows;

}  // namespace app
