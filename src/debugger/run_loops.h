// The run commands without a screen: one step, step over, N steps, the free run
// and the run to an address, each returning why it stopped. What a run needs
// from its user (port input, the interrupt vector, a look at the keyboard) comes
// in as callbacks, so the same loops serve the windows and a run with no screen.
#pragma once

#include <cstdint>

#include "machine/batch.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"

namespace debugger {

// The free run and Over look at the keyboard once per this many steps: often
// enough that Enter, Esc, F1 and F2 act within microseconds, rarely enough that
// the test costs nothing beside the executor.
constexpr unsigned KeyPollInterval = 256;

enum class StopReason : uint8_t {
    Done,             // the step, the N steps or the routine ran to its end
    Breakpoint,       // a breakpoint at the new PC
    Condition,        // a register condition holds (also together with a breakpoint)
    Halted,           // the processor executed HALT
    UndefinedOpcode,  // a non-existent opcode; nothing of it ran
    UserStop,         // the user ended the run (a key, or Esc at a prompt)
    Watch,            // a byte of a memory watch changed (watchHit names it)
};

bool NeverStop();

struct RunCallbacks {
    // An IN asks for its byte here; the default takes the stored port cell.
    machine::PortInputHook portInput = machine::DefaultPortInput;
    // A maskable interrupt in IM 0 or IM 2 asks for its vector here.
    machine::InterruptVectorHook askInterruptVector = machine::KeepInterruptVector;
    // Just before and after a maskable acceptance.
    machine::InterruptShownHook showInterrupt = machine::ShowNothing;
    // Every KeyPollInterval steps of a free run or of Over's routine; true ends it.
    bool (*pollKeys)() = NeverStop;
    // The moment a run longer than one step begins (the free run, Over's routine).
    void (*longRunStarted)() = machine::ShowNothing;
};

// Between the steps of one command.
struct RunState {
    // The break conditions that are on, as the stop test after each step reads them.
    machine::StopConditions conditions;
    // The last step changed a watched byte.
    bool watchStop = false;
    // A callback asked the run to end (Esc at the port prompt).
    bool stopRequested = false;
};
inline RunState runState;

// What the last command cost: its clock states and the instructions it ran
// (a halted step runs none). F10 zeroes the running total, not this.
struct CommandCost {
    uint64_t tStates = 0;
    uint64_t instructions = 0;
    bool measured = false;  // a command has run
};
inline CommandCost lastCommandCost;

// Ends the running command after the current step.
inline void RequestStop() {
    runState.stopRequested = true;
}

// One instruction (or, while halted, only the interrupt and stop checks).
StopReason StepOnce(const RunCallbacks& callbacks);
// A taken CALL or CALL cc runs to its return to this caller, with the trace off
// and breakpoints, conditions, HALT and the interrupt keys not counting; only the
// return, a non-existent opcode or the user ends it. Any other instruction is a
// single step. callTaken tells which it was.
StopReason StepOver(const RunCallbacks& callbacks, bool& callTaken);
// count steps (0 means 65,536); afterStep runs after each and returns true to end
// the run. Stops at a breakpoint or condition, not at HALT or an undefined opcode
// (the steps then change nothing, as single steps would).
StopReason RunSteps(uint16_t count, const RunCallbacks& callbacks, bool (*afterStep)());
// Until a breakpoint, a condition, HALT, a non-existent opcode or the user.
StopReason RunFree(const RunCallbacks& callbacks);
// Until the routine running now returns to its caller: the first taken RET,
// RET cc, RETI or RETN after which SP is above the SP at the start, so that
// calls and pushes inside the routine do not end it. Otherwise it stops as the
// free run does (a breakpoint, a condition, HALT, the user).
StopReason StepOut(const RunCallbacks& callbacks);
// The free run with a breakpoint at address for its duration; arriving there
// is not reported as a breakpoint, and one already set there stays.
StopReason RunTo(uint16_t address, const RunCallbacks& callbacks);

// The processor's reset: control registers cleared, the clock count and the
// trace emptied; memory, ports and the other registers stay.
void ResetProcessor();

}  // namespace debugger
