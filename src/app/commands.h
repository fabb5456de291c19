// The commands the main loop calls, as one table of plain function pointers.
// Each entry starts as the real command; a test swaps an entry for a recorder
// to watch the loop's dispatch without the window behind it.
#pragma once

#include <cstdint>

namespace app {

struct CommandTable {
    // Focus to a main window (Tab, Alt-1 ... Alt-4).
    void (*registersWindow)();
    void (*traceWindow)();
    void (*programWindow)();
    void (*stackWindow)();
    // Menu items and direct keys.
    void (*breakpointWindow)();                   // Ctrl-F8
    void (*memoryWindow)();                       // 1 rAm
    void (*portsWindow)();                        // 2 Ports
    void (*runCommand)(int kind);                 // 3 Step, 4 Over, 5 Go, 6 Nstep
    void (*resetCommand)();                       // 7 Reset
    void (*diskMenu)();                           // 8 Disk
    void (*conditionsWindow)(uint8_t& key);       // 9 Break
    void (*editCompileWindow)(uint8_t startKey);  // 10 Edit
    bool (*exitDialog)();  // 0, after Esc at the menu bar: true ends the program
};

// The commands as the program has them; tests put commands back from here.
extern const CommandTable RealCommands;
extern CommandTable commands;

}  // namespace app
