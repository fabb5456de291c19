// The run commands: Step, Over, Go and Nstep, the run to the cursor line, with
// the keyboard while a program runs and the screen follow-up afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/debugger.h"
#include "screen/trace_window.h"

namespace screen {

// The state the run commands keep between commands.
struct RunView {
    // A free run is in progress; EndRun clears it.
    bool running = false;
    // The length of an N-step run, kept for the next one; 0 means 65,536.
    uint16_t stepCount = 0x0012;
    // Whether rows 23-24 show the run status, and the INT digit they show: the
    // line also drops without F1 (Esc at the vector prompt), and the hint has to
    // follow.
    bool runStatusShown = false;
    bool shownIntLine = false;
    // The trace ring's total when the command began.
    uint32_t recordedAtStart = 0;
    // An N-step run is going: F5 switches its pause.
    bool stepping = false;
};
inline RunView runView;

// The run commands: one step, step over, the free run from a start address
// (Go), N steps, the run out of the current routine and the step back.
enum class RunKind : uint8_t { Step, Over, Go, Nstep, StepOut, StepBack };

// Returns the key that closed the last message box it showed (the stop report's,
// or the command's own: no step back, a halted step, a count prompt left
// without Enter), 0 when none; a hot key there is carried out next.
uint8_t RunCommand(debugger::Debugger& d, RunKind kind);
// The state after a step: the new trace line, the clock count, the registers.
void ShowStep(debugger::Debugger& d);
// "Enter Останов", "F1 INT=n", "F2 NMI=n" in the bottom area.
void DrawRunStatus();
// F1 and F2 while running, F5 (the pause) during N steps; other keys change nothing.
void HandleRunKey(uint8_t key);
// The listing follows PC, the stack window SP, and the stop is shown as the
// report names it: a single step names no breakpoint, condition or watch, and
// only a free run or a step out reports HALT. Returns the key that closed its
// last message box, 0 when it showed none.
uint8_t ReportStop(debugger::Debugger& d, RunKind kind, const debugger::StopReport& stop, uint16_t savedSP);
// The program window's F4: a free run that stops at address as at a breakpoint,
// without reporting one there; a breakpoint already set at address stays. Its
// stop is reported as Go's; returns ReportStop's key.
uint8_t RunToCursor(debugger::Debugger& d, uint16_t address);

// What the runs of d ask of the user, through the screen: port input and the
// interrupt vector by prompt, the keyboard every so many steps (Enter and Esc
// stop, F1 and F2 toggle the lines). The callbacks draw the windows from d.
debugger::RunCallbacks ScreenCallbacks(debugger::Debugger& d);

// "Ввод из поpта: PC=…, <instruction>;по адpесу=…" (cp866) for an input at pc.
std::string PortPromptTitle(const debugger::Debugger& d, uint16_t pc, uint16_t port);

}  // namespace screen
