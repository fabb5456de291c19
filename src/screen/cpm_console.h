// A CP/M program in the debugger: the CP/M machine set up by the load of a
// .COM file, and its console as the program has written it, shown on the
// user screen (Alt-C, and by itself while the program waits for a key).
// During a run the program's console input is typed there; Esc stops the run.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cpm/cpm_machine.h"
#include "debugger/debugger.h"
#include "files/program_files.h"
#include "platform/screen.h"

namespace screen {

using ConsoleText = std::array<std::array<uint8_t, platform::ScreenColumns>, platform::ScreenRows>;
inline ConsoleText BlankConsoleText() {
    ConsoleText text;
    for (auto& line : text) line.fill(' ');
    return text;
}

struct CpmConsole {
    std::unique_ptr<cpm::CpmMachine> machine;  // null: the program is no CP/M one
    // The console's text, a terminal of the screen's size, and its cursor.
    ConsoleText text = BlankConsoleText();
    int row = 0;
    int column = 0;
    bool shown = false;  // the user screen is on the terminal now
    // How the last trap ended the run, for the stop report.
    std::optional<cpm::TrapOutcome> ending;
    // Esc stopped a console read: the call at PC is made again first thing
    // when a run command resumes.
    bool callPending = false;
    // Keys typed during a run before the program asked for them.
    std::string typeAhead;
};
inline CpmConsole cpmConsole;

// Whether the name says a CP/M program: it ends in .COM, in any case.
bool IsCpmProgramName(const std::filesystem::path& path);

// Loads a .COM at 0100 with the CP/M machine around it (drive A: the current
// folder), its traps set in the debugger, the console cleared. The result
// carries the program's range; cannotOpen when it cannot be read or set up.
files::LoadResult LoadCpmProgram(debugger::Debugger& d, const std::filesystem::path& path);
// Another kind of program was loaded: no CP/M machine, no traps.
void ForgetCpmProgram(debugger::Debugger& d);
// After a processor reset: the program starts again at 0100 with its stack.
void RestartCpmProgram(debugger::Debugger& d);

// A key the free run's poll took while a CP/M program runs: kept for the
// program when it is one of its keys (a character, Enter); false for the keys
// of the run itself (Esc, F1, F2, ...).
bool TypeAheadForCpm(uint8_t key);

// The debugger's trap callback (debugger::RunCallbacks::trap).
bool AnswerCpmTrap(void* context, uint16_t pc);

// Before a run command: the call an Esc interrupted, answered again. True
// when that ends the command at once (cpmConsole.ending says how).
bool AnswerPendingCpmCall();

// The stop box's text for how the CP/M machine ended a run, or "" for none.
std::string CpmEndingText();

// The user screen until a key; returns the key. Alt-C.
uint8_t ShowUserScreen(debugger::Debugger& d);
// Back to the debugger's windows when the user screen is on.
void LeaveUserScreen(debugger::Debugger& d);

}  // namespace screen
