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
        runState.conditions = StopConditionsOf(breakSettings);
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
    // Batches without trace or stop test, up to the next look at the keyboard;
    // what a batch hands back runs as a Step, counted like one.
    StopReason reason = StopReason::Done;
    unsigned countdown = KeyPollInterval;
    for (;;) {
        const machine::BatchResult batch =
            machine::RunOverBatch(countdown, returnAddress, callerSP);
        if (batch.stop == machine::BatchStop::Returned) break;
        unsigned steps = batch.steps;
        if (batch.stop == machine::BatchStop::SlowPath) {
            machine::Step();
            ++steps;
            if (machineState.pc == returnAddress && machineState.sp == callerSP) break;
        }
        if (runStatus.undefinedOpcode) {
            reason = StopReason::UndefinedOpcode;
            break;
        }
        if (runState.stopRequested) {
            reason = StopReason::UserStop;
            break;
        }
        countdown -= steps;
        if (countdown == 0) {
            countdown = KeyPollInterval;
            if (callbacks.pollKeys()) {
                reason = StopReason::UserStop;
                break;
            }
        }
    }
    machine::traceRing.recording = true;
    if (reason != StopReason::Done) return reason;
    // A breakpoint or condition at the return address is the command's stop; the
    // batch leaves that test to here, and it gives the same after a Step.
    TestStopAtPc();
    return ReasonFromStatus();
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
    // Batches up to the next look at the keyboard, which comes every
    // KeyPollInterval instructions; an instruction a batch hands back runs as a
    // Step, and the step that meets an undefined opcode counts as Step counts it.
    unsigned countdown = KeyPollInterval;
    for (;;) {
        const machine::BatchResult batch = machine::RunBatch(countdown, runState.conditions);
        unsigned steps = batch.steps;
        if (batch.stop == machine::BatchStop::SlowPath) {
            machine::Step();
            ++steps;
        } else if (batch.stop == machine::BatchStop::Undefined) {
            ++steps;
        }
        countdown -= steps;
        if (countdown == 0) [[unlikely]] {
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
