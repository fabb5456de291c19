#include "debugger/run_loops.h"

#include "debugger/break_settings.h"
#include "machine/executor.h"
#include "machine/machine_state.h"

namespace debugger {

using machine::machineState;
using machine::runStatus;

namespace {

// The machine asks its questions through the callbacks for the length of one
// command, and gets its neutral answers back afterwards, so nothing of a run
// outlives it.
class HookScope {
  public:
    explicit HookScope(const RunCallbacks& callbacks) {
        machine::PortInput = callbacks.portInput;
        machine::AskInterruptVector = callbacks.askInterruptVector;
        machine::ShowInterrupt = callbacks.showInterrupt;
        machine::AcceptInterrupts = machine::AcceptPendingInterrupts;
        machine::TestStop = TestStopAtPc;
        runState.conditionsEnabled = AnyConditionEnabled(breakSettings);
        runState.stopRequested = false;
        runStatus.atStop = false;
        // A stale report from an earlier run must not come back when this command
        // runs nothing; a step on such an opcode sets it again.
        runStatus.undefinedOpcode = false;
    }
    ~HookScope() {
        machine::PortInput = machine::DefaultPortInput;
        machine::AskInterruptVector = machine::KeepInterruptVector;
        machine::ShowInterrupt = machine::ShowNothing;
        machine::AcceptInterrupts = machine::DefaultAcceptInterrupts;
        machine::TestStop = machine::DefaultTestStop;
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

StopReason ReasonFromStatus() {
    if (runStatus.undefinedOpcode) return StopReason::UndefinedOpcode;
    if (runStatus.atStop)
        return (runStatus.stopReason & 0x7F) ? StopReason::Condition : StopReason::Breakpoint;
    if (runState.stopRequested) return StopReason::UserStop;
    if (machineState.halted) return StopReason::Halted;
    return StopReason::Done;
}

}  // namespace

bool NeverStop() {
    return false;
}

StopReason StepOnce(const RunCallbacks& callbacks) {
    HookScope hooks(callbacks);
    machine::Step();
    return ReasonFromStatus();
}

StopReason StepOver(const RunCallbacks& callbacks, bool& callTaken) {
    HookScope hooks(callbacks);
    callTaken = false;
    const uint8_t op = machine::ReadByte(machineState.pc);
    if (op != 0xCD && (op & 0xC7) != 0xC4) {  // neither CALL nn nor CALL cc,nn
        machine::Step();
        return ReasonFromStatus();
    }
    const uint16_t callerSP = machineState.sp;
    const auto returnAddress = static_cast<uint16_t>(machineState.pc + 3);
    machine::Step();
    if (machineState.pc == returnAddress || runStatus.undefinedOpcode) return ReasonFromStatus();
    callTaken = true;
    machine::traceRing.recording = false;
    callbacks.longRunStarted();
    StopReason reason = StopReason::Done;
    unsigned countdown = KeyPollInterval;
    for (;;) {
        machine::Step();
        if (machineState.pc == returnAddress && machineState.sp == callerSP) break;
        if (runStatus.undefinedOpcode) {
            reason = StopReason::UndefinedOpcode;
            break;
        }
        if (runState.stopRequested) {
            reason = StopReason::UserStop;
            break;
        }
        if (--countdown == 0) {
            countdown = KeyPollInterval;
            if (callbacks.pollKeys()) {
                reason = StopReason::UserStop;
                break;
            }
        }
    }
    machine::traceRing.recording = true;
    // A breakpoint or condition at the return address is the command's stop.
    return reason == StopReason::Done ? ReasonFromStatus() : reason;
}

StopReason RunSteps(uint16_t count, const RunCallbacks& callbacks, bool (*afterStep)()) {
    HookScope hooks(callbacks);
    uint16_t done = 0;
    do {
        machine::Step();
        if (afterStep() || runState.stopRequested) return StopReason::UserStop;
        ++done;
    } while (!runStatus.atStop && done != count);
    return ReasonFromStatus();
}

StopReason RunFree(const RunCallbacks& callbacks) {
    HookScope hooks(callbacks);
    callbacks.longRunStarted();
    // One step, one combined test of the stop flags, and the keyboard every
    // KeyPollInterval steps. The flags are or-ed, not tested one by one, to keep
    // the loop to a single branch per step beside the executor's own.
    unsigned countdown = KeyPollInterval;
    for (;;) {
        machine::Step();
        if (--countdown == 0) [[unlikely]] {
            countdown = KeyPollInterval;
            if (callbacks.pollKeys()) return StopReason::UserStop;
        }
        if (runStatus.atStop | runStatus.undefinedOpcode | machineState.halted |
            runState.stopRequested) [[unlikely]]
            break;
    }
    return ReasonFromStatus();
}

StopReason RunTo(uint16_t address, const RunCallbacks& callbacks) {
    const bool hadBreakpoint = machine::IsBreakpoint(address);
    machine::SetBreakpoint(address, true);
    RunFree(callbacks);
    machine::SetBreakpoint(address, hadBreakpoint);
    if (machineState.pc == address) {
        runStatus.stopReason &= 0x7F;
        if (runStatus.stopReason == 0) runStatus.atStop = false;
    }
    return ReasonFromStatus();
}

void ResetProcessor() {
    machine::ClearControlState();
    machine::tStateCounter = 0;
    machine::traceRing.head = 0;
    machine::traceRing.count = 0;
}

}  // namespace debugger
