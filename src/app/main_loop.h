// Start-up, the main loop and exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/commands.h"

namespace app {

// Everything before the main loop: title screen, configuration, command line,
// the user-interface objects, the machine, the main screen. The platform must
// be installed already. d is the debugger the screen drives, from here to
// ShutDown.
void StartUp(debugger::Debugger& d, const std::vector<std::string>& parameters);
// One pass: the menu bar (unless carriedKey, a hot key the pass before ended
// with, is not 0), key mapping, one command, and the main windows drawn again
// when it changed something. Returns the command's result with its next key
// kept only when it is a member of GlobalHotKeys.
CommandResult RunMainLoopPass(debugger::Debugger& d, uint8_t carriedKey);
// Passes until a command quits.
void RunMainLoop(debugger::Debugger& d);
// Plain screen, menu released, configuration written. Returns the errno of a
// configuration that could not be written, else 0.
int ShutDown(debugger::Debugger& d);

enum class Ending { Normal, Terminated };

struct RunEnding {
    Ending ending = Ending::Normal;
    // The errno of the configuration write at exit that failed, else 0: the
    // caller says so once the terminal is the user's again.
    int settingsError = 0;
};

// StartUp, RunMainLoop and ShutDown; a Ctrl-C anywhere ends it at once
// without writing the configuration (Terminated).
RunEnding Run(debugger::Debugger& d, const std::vector<std::string>& parameters);

// After the menu bar: a hot key selects its menu item; Alt-1 ... Alt-4 become
// Tab with the focus set up for window 1 ... 4. Returns the key to carry out.
uint8_t MapKey(uint8_t key);
// Then the key is carried out: a key that acts at once, or the menu choice
// on Enter, Esc and the global hot keys. A key that carries out nothing comes
// back as the next key.
CommandResult CarryOutKey(debugger::Debugger& d, uint8_t key);

}  // namespace app
