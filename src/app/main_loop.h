// Start-up, the main loop and exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Set from the exit dialog's answer; ends the main loop.
inline bool quitRequested = false;

// Everything before the main loop: title screen, configuration, command line,
// the user-interface objects, the machine, the main screen. The platform must
// be installed already.
void StartUp(const std::vector<std::string>& parameters);
// One pass: menu bar (unless a key is pending), key mapping, one command.
void RunMainLoopPass();
// Passes until quitRequested.
void RunMainLoop();
// Plain screen, menu released, configuration written. Returns the errno of a
// configuration that could not be written, else 0.
int ShutDown();

enum class Ending { Normal, Terminated };

struct RunEnding {
    Ending ending = Ending::Normal;
    // The errno of the configuration write at exit that failed, else 0: the
    // caller says so once the terminal is the user's again.
    int settingsError = 0;
};

// StartUp, RunMainLoop and ShutDown; a Ctrl-C anywhere ends it at once
// without writing the configuration (Terminated).
RunEnding Run(const std::vector<std::string>& parameters);

// After the menu bar: a hot key selects its menu item; Alt-1 ... Alt-4 become
// Tab with the focus set up for window 1 ... 4.
void MapKey();
// Then pendingKey is carried out: a key that acts at once, or the menu choice
// on Enter, Esc and the global hot keys.
void CarryOutKey();

}  // namespace app
