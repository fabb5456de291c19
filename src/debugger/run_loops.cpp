#include "debugger/run_loops.h"

#include "debugger/break_settings.h"
#include "debugger/memory_watches.h"
#include "debugger/step_history.h"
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
        runState.watchStop = false;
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
    if (runState.watchStop) return StopReason::Watch;
    if (runStatus.atStop)
        return (runStatus.stopReason & 0x7F) ? StopReason::Condition : StopReason::Breakpoint;
    if (runState.stopRequested) return StopReason::UserStop;
    if (machineState.halted) return StopReason::Halted;
    return StopReason::Done;
}

// Sets lastCommandCost when the command ends; the loops count the instructions.
class CostScope {
  public:
    CostScope() : startStates_(machine::tStateCounter) {}
    ~CostScope() { lastCommandCost = {machine::tStateCounter - startStates_, instructions, true}; }
    CostScope(const CostScope&) = delete;
    CostScope& operator=(const CostScope&) = delete;
    uint64_t instructions = 0;

  private:
    machine::TStateCounter startStates_;
};

// One recorded step, counted, with the watches compared after it when any is
// set; true when a watched byte changed.
bool ShownStep(CostScope& cost, WatchedBytes& watched) {
    const bool ran = !machineState.halted;
    RecordedStep();
    cost.instructions += ran && !runStatus.undefinedOpcode;
    return AnyWatch() && watched.Changed();
}

// A step of a run that records as a whole: the same count and watch test.
template <bool Watching>
bool CountedStep(CostScope& cost, const WatchedBytes& watched) {
    const bool ran = !machineState.halted;
    machine::Step();
    cost.instructions += ran && !runStatus.undefinedOpcode;
    if constexpr (Watching) return watched.Changed();
    return false;
}

// The watched bytes as the command found them.
WatchedBytes WatchedAtStart() {
    WatchedBytes watched;
    if (AnyWatch()) watched.Take();
    return watched;
}

// Records a run as one entry from its start to its end.
class WholeRunScope {
  public:
    WholeRunScope() { BeginWholeRun(); }
    ~WholeRunScope() { EndWholeRun(); }
    WholeRunScope(const WholeRunScope&) = delete;
    WholeRunScope& operator=(const WholeRunScope&) = delete;
};

}  // namespace

bool NeverStop() {
    return false;
}

StopReason StepOnce(const RunCallbacks& callbacks) {
    HookScope hooks(callbacks);
    CommandRecording recording;
    CostScope cost;
    WatchedBytes watched = WatchedAtStart();
    runState.watchStop = ShownStep(cost, watched);
    return ReasonFromStatus();
}

namespace {

// A step of a run that watches only when a watch is set: true when it changed
// a watched byte.
bool CountedStep(CostScope& cost, const WatchedBytes& watched, bool watching) {
    return watching ? CountedStep<true>(cost, watched) : CountedStep<false>(cost, watched);
}

// The end of a batch that a watched byte stopped: watchHit names the byte.
void NoteWatchHit(const WatchedBytes& watched) {
    watched.Changed();
    runState.watchStop = true;
}

// Over's routine in batches without trace or stop test, up to the next look at
// the keyboard; what a batch hands back runs as a Step, counted like one. With
// a watch set, the batch stops after the instruction that changed a watched byte.
StopReason BatchedRoutine(const RunCallbacks& callbacks, CostScope& cost,
                          const WatchedBytes& watched, uint16_t returnAddress, uint16_t callerSP) {
    const machine::BatchWatches watches = watched.ForBatch();
    const bool watching = !watches.Empty();
    unsigned countdown = KeyPollInterval;
    for (;;) {
        const machine::BatchResult batch =
            watching ? machine::RunWatchedOverBatch(countdown, returnAddress, callerSP, watches)
                     : machine::RunOverBatch(countdown, returnAddress, callerSP);
        cost.instructions += batch.steps;
        if (batch.stop == machine::BatchStop::Returned) return StopReason::Done;
        if (batch.stop == machine::BatchStop::Watch) {
            NoteWatchHit(watched);
            return StopReason::Watch;
        }
        unsigned steps = batch.steps;
        if (batch.stop == machine::BatchStop::SlowPath) {
            if (CountedStep(cost, watched, watching)) {
                runState.watchStop = true;
                return StopReason::Watch;
            }
            ++steps;
            if (machineState.pc == returnAddress && machineState.sp == callerSP)
                return StopReason::Done;
        }
        if (runStatus.undefinedOpcode) return StopReason::UndefinedOpcode;
        if (runState.stopRequested) return StopReason::UserStop;
        countdown -= steps;
        if (countdown == 0) {
            countdown = KeyPollInterval;
            if (callbacks.pollKeys()) return StopReason::UserStop;
        }
    }
}

}  // namespace

StopReason StepOver(const RunCallbacks& callbacks, bool& callTaken) {
    HookScope hooks(callbacks);
    CommandRecording recording;
    CostScope cost;
    WatchedBytes watched = WatchedAtStart();
    callTaken = false;
    const uint8_t op = machine::ReadByte(machineState.pc);
    if (op != 0xCD && (op & 0xC7) != 0xC4) {  // neither CALL nn nor CALL cc,nn
        runState.watchStop = ShownStep(cost, watched);
        return ReasonFromStatus();
    }
    WholeRunScope record;
    const uint16_t callerSP = machineState.sp;
    const auto returnAddress = static_cast<uint16_t>(machineState.pc + 3);
    if (CountedStep<true>(cost, watched)) {
        runState.watchStop = true;
        return ReasonFromStatus();
    }
    if (machineState.pc == returnAddress || runStatus.undefinedOpcode) return ReasonFromStatus();
    callTaken = true;
    machine::traceRing.recording = false;
    callbacks.longRunStarted();
    const StopReason reason = BatchedRoutine(callbacks, cost, watched, returnAddress, callerSP);
    machine::traceRing.recording = true;
    if (reason != StopReason::Done) return reason;
    // A breakpoint or condition at the return address is the command's stop; the
    // batch leaves that test to here, and it gives the same after a Step.
    TestStopAtPc();
    return ReasonFromStatus();
}

StopReason RunSteps(uint16_t count, const RunCallbacks& callbacks, bool (*afterStep)()) {
    HookScope hooks(callbacks);
    CommandRecording recording;
    CostScope cost;
    WatchedBytes watched = WatchedAtStart();
    uint16_t done = 0;
    do {
        runState.watchStop = ShownStep(cost, watched);
        if (afterStep() || runState.stopRequested) return StopReason::UserStop;
        ++done;
    } while (!runStatus.atStop && !runState.watchStop && done != count);
    return ReasonFromStatus();
}

namespace {

bool IsReturn(uint16_t pc) {
    const uint8_t op = machine::ReadByte(pc);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;  // RET, RET cc
    // RETN and RETI; the executor refuses the other ED x5 forms.
    const uint8_t op2 = machine::ReadByte(static_cast<uint16_t>(pc + 1));
    return op == 0xED && (op2 == 0x45 || op2 == 0x4D);
}

// The free run and step out in batches up to the next look at the keyboard,
// which comes every KeyPollInterval instructions; an instruction a batch hands
// back runs as a Step, and the step that meets an undefined opcode counts as
// Step counts it. A run with no watch and no step out takes the plain batch.
// Step out stops after the first return that takes SP above where it began:
// calls and pushes inside the routine do not end it.
StopReason BatchedLongLoop(const RunCallbacks& callbacks, CostScope& cost,
                           const WatchedBytes& watched, bool stepOut) {
    const machine::BatchWatches watches = watched.ForBatch();
    const bool watching = !watches.Empty();
    const machine::StepOutCheck returns{stepOut, machineState.sp};
    unsigned countdown = KeyPollInterval;
    for (;;) {
        const machine::BatchResult batch =
            watching || stepOut
                ? machine::RunCheckedBatch(countdown, runState.conditions, &watches, returns)
                : machine::RunBatch(countdown, runState.conditions);
        cost.instructions += batch.steps;
        if (batch.stop == machine::BatchStop::Watch) {
            NoteWatchHit(watched);
            break;
        }
        if (batch.stop == machine::BatchStop::Returned) break;
        unsigned steps = batch.steps;
        if (batch.stop == machine::BatchStop::SlowPath) {
            const uint16_t sp = machineState.sp;
            const bool ret = stepOut && !machineState.halted && IsReturn(machineState.pc);
            if (CountedStep(cost, watched, watching)) {
                runState.watchStop = true;
                break;
            }
            ++steps;
            // A RET taken pops its address; one not taken leaves SP alone.
            if (ret && machineState.sp == static_cast<uint16_t>(sp + 2) &&
                machineState.sp > returns.startSP)
                break;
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

StopReason BatchedFreeLoop(const RunCallbacks& callbacks, CostScope& cost,
                           const WatchedBytes& watched) {
    return BatchedLongLoop(callbacks, cost, watched, false);
}
StopReason BatchedStepOut(const RunCallbacks& callbacks, CostScope& cost,
                          const WatchedBytes& watched) {
    return BatchedLongLoop(callbacks, cost, watched, true);
}

using LongLoop = StopReason (*)(const RunCallbacks&, CostScope&, const WatchedBytes&);

// A run that goes on by itself, recorded as one entry.
StopReason RunLong(const RunCallbacks& callbacks, LongLoop loop) {
    HookScope hooks(callbacks);
    CommandRecording recording;
    CostScope cost;
    WholeRunScope record;
    const WatchedBytes watched = WatchedAtStart();
    callbacks.longRunStarted();
    return loop(callbacks, cost, watched);
}

}  // namespace

StopReason RunFree(const RunCallbacks& callbacks) {
    return RunLong(callbacks, BatchedFreeLoop);
}

StopReason StepOut(const RunCallbacks& callbacks) {
    return RunLong(callbacks, BatchedStepOut);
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
    ForgetSteps();
    machine::ClearControlState();
    machine::tStateCounter = 0;
    machine::traceRing.head = 0;
    machine::traceRing.count = 0;
}

}  // namespace debugger
