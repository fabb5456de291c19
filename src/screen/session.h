// What the debugger's screen keeps between commands (the session, one value),
// and what a window hands back to the main loop when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/program_files.h"
#include "platform/keys.h"
#include "ui/key_set.h"

namespace screen {

struct Session {
    // Menu item 1-10 (rAm, Ports, Step, Over, Go, Nstep, Reset, Disk, Break,
    // Edit), 0 after Esc at the menu bar. Starts on Disk, the usual first command.
    int menuChoice = 8;
    // The menu choice when the last step out (Alt-U, no item of its own) ran:
    // Enter on that same choice steps out again, as Enter repeats the other run
    // commands. -1 once any other command has run.
    int stepOutChoice = -1;
    // The main window that had the focus last: 1 registers, 2 trace, 3 program,
    // 4 stack, 0 none. Each main window sets its own number when it takes the focus.
    int activeWindowNumber = 0;
    // The main window whose key loop runs now (1-4), 0 none: it is drawn in
    // the focus frame, over the edges it shares with its neighbours.
    int focusedWindow = 0;
    // The current program file, at most 79 characters; empty when none. The
    // configuration record takes it from here when it is written.
    std::string programFileName;
    // The same name as Linux has it (the bytes as given or as on disk) when
    // programFileName only shows it: longer than 79 characters, or with characters
    // code page 866 lacks. Empty when programFileName is the name itself. Set with
    // programFileName by NameProgramFile (disk_menu.h).
    std::string programFileNameOnDisk;
    // The folder (absolute, ending in "/", bytes as Linux has them) the current
    // program was read from or last written to: W writes back there, whatever
    // folder the picker shows by then. Empty: the picker's folder.
    std::string programFolder;
    // A file was named on the command line and has not been read yet.
    bool commandLineFile = false;
    // --sym: symbol files read after each load of the program named on the
    // command line (its absolute path, bytes as Linux has them), whatever labels
    // the load found beside it.
    std::vector<std::string> symbolFiles;
    std::string symbolFilesProgram;
    // A program file has been read; the status line then shows its name.
    bool programLoaded = false;
    // The program's first and last address: what the last load read, or what
    // the last save's range dialog was given. The save offers it.
    files::ProgramRange programRange{.rangeStart = 0x0000, .rangeEnd = 0xFFFF};
    // The address shared by the program window's cursor line, the memory
    // window's cursor cell and the block operations.
    uint16_t viewAddress = 0;
    // The ports window is open: the key bar shows the cursor-key lines for it.
    bool portsWindowOpen = false;
    // Labels in place of addresses in every code view, and the program window
    // widened over the trace; whoever switches it on does so only when there are labels.
    bool symbolsShown = false;
};

// The one session of the debugger's screen.
inline Session session;

constexpr std::size_t FileNameLimit = 79;

// How a window of the screen ended: the key that closed it (0 for none), and
// whether what it did changed memory or the machine so that the main windows
// no longer show them as they are.
struct WindowResult {
    uint8_t key = 0;
    bool changed = false;
};

// The keys that end every window's key loop, prompt and message box and are
// then carried out by the main loop (19 keys): the window hands the key back,
// and every caller up to the loop hands it on. Alt-E, Alt-B, F7, F8, F3 and F10 only select or act
// at the menu bar, so they are not here.
inline constexpr ui::KeySet GlobalHotKeys{
    platform::keys::Tab,    platform::keys::AltR, platform::keys::AltO, platform::keys::AltP,
    platform::keys::AltA,   platform::keys::AltS, platform::keys::AltD, platform::keys::AltG,
    platform::keys::AltN,   platform::keys::AltM, platform::keys::F9,   platform::keys::CtrlF8,
    platform::keys::CtrlF9, platform::keys::Alt1, platform::keys::Alt2, platform::keys::Alt3,
    platform::keys::Alt4,   platform::keys::AltU, platform::keys::AltZ,
};

constexpr bool IsGlobalHotKey(uint8_t key) {
    return GlobalHotKeys.Contains(key);
}

}  // namespace screen
