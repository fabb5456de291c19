// The debugger's run commands: the loops between the steps and the step hooks
// through which the machine asks its questions during a run.
#include "debugger/debugger.h"

#include <algorithm>

#include "machine/executor.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"

namespace debugger {

namespace {

// Marks a run's own stop addresses in the breakpoint map beside the user's
// breakpoints (bit 0), so the batch loop stops there at no extra cost.
constexpr uint8_t RunStopMark = 0x02;
// And the traps a front end answers (SetTraps).
constexpr uint8_t TrapMark = 0x04;

// The most clock states one step can take: a block instruction repeating
// 65,536 times (21 each, 16 for the last), plus an interrupt acceptance.
constexpr uint64_t MostStatesOfOneStep = 21 * 65536 + 16 + 19;

}  // namespace

z80text::CodeSource Debugger::Code(const z80text::SymbolTable* labels) const {
    return {.mode = ProcessorMode(),
            .readByte = [](const void* machine, uint16_t address) {
                return static_cast<const machine::Machine*>(machine)->memory.bytes[address];
            },
            .context = &machine_,
            .labels = labels};
}

// --- the step hooks of a run ------------------------------------------------

uint8_t Debugger::PortInputHook(void* self, uint16_t port) {
    Debugger& d = *static_cast<Debugger*>(self);
    d.history_.NotePort(port);
    PortAnswer answer{machine::ReadPort(port), false};
    if (d.callbacks_->portInput) answer = d.callbacks_->portInput(d.callbacks_->context, port);
    if (answer.stop) d.stopRequested_ = true;
    // The answer becomes the port's stored value, as a byte sent there would.
    machine::WritePort(port, answer.value);
    return answer.value;
}

uint8_t Debugger::PortReadHook(void* self, uint16_t port) {
    Debugger& d = *static_cast<Debugger*>(self);
    if (!d.callbacks_->portRead) return machine::ReadPort(port);
    d.history_.NotePort(port);
    const PortAnswer answer = d.callbacks_->portRead(d.callbacks_->context, port);
    if (answer.stop) d.stopRequested_ = true;
    machine::WritePort(port, answer.value);
    return answer.value;
}

void Debugger::PortOutputHook(void* self, uint16_t port, uint8_t value) {
    Debugger& d = *static_cast<Debugger*>(self);
    d.history_.NotePort(port);
    machine::WritePort(port, value);
    if (d.callbacks_->portOutput && d.callbacks_->portOutput(d.callbacks_->context, port, value))
        d.stopRequested_ = true;
}

void Debugger::AcceptInterruptsHook(void* self, uint8_t lastOpcode) {
    Debugger& d = *static_cast<Debugger*>(self);
    d.history_.NoteInterruptPush();
    if (!d.profiling_) {
        machine::AcceptPendingInterrupts(lastOpcode);
        return;
    }
    d.profile_->AcceptanceStarting();
    machine::AcceptPendingInterrupts(lastOpcode);
    d.profile_->AcceptanceEnded();
}

bool Debugger::InterruptVectorHook(void* self, uint16_t& vector) {
    Debugger& d = *static_cast<Debugger*>(self);
    if (!d.callbacks_->interruptVector) return true;
    const VectorAnswer answer = d.callbacks_->interruptVector(d.callbacks_->context, vector);
    if (answer.stop) d.stopRequested_ = true;
    return answer.keep;
}

bool Debugger::BusInstructionHook(void* self, uint32_t& bytes) {
    Debugger& d = *static_cast<Debugger*>(self);
    if (!d.callbacks_->busInstruction) return true;
    const VectorAnswer answer = d.callbacks_->busInstruction(d.callbacks_->context, bytes);
    if (answer.stop) d.stopRequested_ = true;
    return answer.keep;
}

void Debugger::InterruptShownHook(void* self) {
    Debugger& d = *static_cast<Debugger*>(self);
    if (d.callbacks_->interruptShown) d.callbacks_->interruptShown(d.callbacks_->context);
}

void Debugger::StopTestHook(void* self) {
    Debugger& d = *static_cast<Debugger*>(self);
    machine::TestStopAt(d.stopConditions_);
    if (d.hasTraps_) d.AnswerTrap();
}

void Debugger::AnswerTrap() {
    const uint16_t pc = machine::theMachine.machineState.pc;
    const uint8_t mark = machine_.breakpointMap.set[pc];
    if (!(mark & TrapMark) || !callbacks_->trap) return;
    if (callbacks_->trap(callbacks_->context, pc)) stopRequested_ = true;
    // Nothing else marks the place and no condition holds: the run goes on.
    if (machine::theMachine.runStatus.atStop && (mark & ~TrapMark) == 0 &&
        (machine::theMachine.runStatus.stopReason & 0x7F) == 0)
        machine::theMachine.runStatus.atStop = false;
}

void Debugger::SetTraps(std::span<const uint16_t> addresses) {
    for (uint8_t& mark : machine_.breakpointMap.set) mark &= static_cast<uint8_t>(~TrapMark);
    for (uint16_t a : addresses) machine_.breakpointMap.set[a] |= TrapMark;
    hasTraps_ = !addresses.empty();
}

machine::StepHooks Debugger::RunHooks(Debugger* self) {
    return {.context = self,
            .portInput = PortInputHook,
            .portRead = PortReadHook,
            .portOutput = PortOutputHook,
            .acceptInterrupts = AcceptInterruptsHook,
            .interruptVector = InterruptVectorHook,
            .busInstruction = BusInstructionHook,
            .interruptShown = InterruptShownHook,
            .stopTest = StopTestHook};
}

// One run command: the machine asks its questions through this debugger's hooks
// for the length of it and gets its neutral answers back afterwards, so nothing
// of a run outlives it; the history sees the command begin and end.
class Debugger::RunScope {
  public:
    RunScope(Debugger& d, const RunCallbacks& callbacks) : d_(d) {
        d.callbacks_ = &callbacks;
        d.stopConditions_ = StopConditionsOf(d.conditions);
        d.stopRequested_ = false;
        d.watchStop_ = false;
        d.instructions_ = 0;
        d.startStates_ = machine::theMachine.tStateCounter;
        machine::theMachine.runStatus.atStop = false;
        // A stale report from an earlier run must not come back when this command
        // runs nothing; a step on such an opcode sets it again.
        machine::theMachine.runStatus.undefinedOpcode = false;
        d.watched_.Take(d.watches);
        machine::stepHooks = RunHooks(&d);
        d.history_.BeginCommand();
    }
    ~RunScope() {
        d_.history_.EndCommand();
        machine::stepHooks = machine::NeutralHooks();
        d_.callbacks_ = nullptr;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

  private:
    Debugger& d_;
};

namespace {

// Records a run as one entry from its start to its end.
class WholeRun {
  public:
    explicit WholeRun(StepHistory& history) : history_(history) { history.BeginWholeRun(); }
    ~WholeRun() { history_.EndWholeRun(); }
    WholeRun(const WholeRun&) = delete;
    WholeRun& operator=(const WholeRun&) = delete;

  private:
    StepHistory& history_;
};

// The run's own stop addresses, marked for its length.
class StopMarks {
  public:
    StopMarks(machine::BreakpointMap& map, std::span<const uint16_t> addresses)
        : map_(map), addresses_(addresses) {
        for (uint16_t a : addresses) map.set[a] |= RunStopMark;
    }
    ~StopMarks() {
        for (uint16_t a : addresses_) map_.set[a] &= static_cast<uint8_t>(~RunStopMark);
    }
    StopMarks(const StopMarks&) = delete;
    StopMarks& operator=(const StopMarks&) = delete;

  private:
    machine::BreakpointMap& map_;
    std::span<const uint16_t> addresses_;
};

}  // namespace

StopReason Debugger::ReasonFromStatus() const {
    if (machine::theMachine.runStatus.undefinedOpcode) return StopReason::UndefinedOpcode;
    if (watchStop_) return StopReason::Watch;
    if (machine::theMachine.runStatus.atStop) {
        if (machine::theMachine.runStatus.stopReason & 0x7F) return StopReason::Condition;
        // The run's own stop address comes first: arriving where it was sent is
        // no breakpoint stop, whatever is set there.
        return (machine_.breakpointMap.set[machine::theMachine.machineState.pc] & RunStopMark)
                   ? StopReason::StopAddress
                   : StopReason::Breakpoint;
    }
    if (stopRequested_) return StopReason::UserStop;
    if (machine::theMachine.machineState.halted) return StopReason::Halted;
    return StopReason::Done;
}

StopReport Debugger::Finish(StopReason reason) {
    StopReport report;
    report.reason = reason;
    report.pc = machine::theMachine.machineState.pc;
    report.halted = machine::theMachine.machineState.halted;
    report.breakpoint = (machine_.breakpointMap.set[report.pc] & 1) != 0;
    if (reason == StopReason::Condition) {
        report.condition = machine::theMachine.runStatus.matchedCondition;
        report.conditionValue = machine::ConditionRegisterValue(report.condition);
    }
    if (reason == StopReason::Watch) report.watch = watchHit_;
    report.tStates = machine::theMachine.tStateCounter - startStates_;
    report.instructions = instructions_;
    lastCost_ = {report.tStates, report.instructions, true};
    return report;
}

// Without a poll the free run needs no stop between batches but its limits.
unsigned Debugger::FreeRunPollInterval() const {
    if (!callbacks_->pollKeys) return 1u << 30;
    return stepOut_.on ? KeyPollInterval : std::max(callbacks_->pollInterval, 1u);
}

bool Debugger::Poll() {
    return callbacks_->pollKeys && callbacks_->pollKeys(callbacks_->context);
}

// machine::Step, with the profile told what it ran.
void Debugger::ExecuteStep() {
    if (!profiling_) {
        machine::Step();
        return;
    }
    profile_->StepStarting();
    machine::Step();
    profile_->StepEnded();
}

// One batch of the free run, profiled while the profile is on.
machine::BatchResult Debugger::FreeBatch(uint32_t limit) {
    if (!profiling_) {
        if (!batchWatches_.Empty() || stepOut_.on)
            return machine::RunCheckedBatch(limit, stopConditions_, &batchWatches_, stepOut_);
        return machine::RunBatch(limit, stopConditions_);
    }
    profile_->BatchStarting();
    const machine::BatchResult batch =
        machine::RunProfiledBatch(limit, stopConditions_, profile_->Counters());
    profile_->BatchEnded(batch.steps);
    return batch;
}

void Debugger::SetProfiling(bool on) {
    if (on && !profile_) profile_ = std::make_unique<Profile>();
    profiling_ = on;
}

Profile& Debugger::CurrentProfile() {
    if (!profile_) profile_ = std::make_unique<Profile>();
    return *profile_;
}

// One recorded step, counted, with the watches compared after it when any is
// set; true when a watched byte changed. A step the halted processor spends
// waiting still writes a trace line, of the instruction after the HALT, so the
// shown steps stay one line each.
bool Debugger::RecordedStep() {
    const bool ran = !machine::theMachine.machineState.halted;
    history_.BeginStep();
    ExecuteStep();
    if (!ran && machine::theMachine.machineState.halted)
        machine::RecordTrace(
            machine::InstructionAt(machine::theMachine.machineState.pc, machine::processorMode));
    history_.EndStep();
    instructions_ += ran && !machine::theMachine.runStatus.undefinedOpcode;
    return watches.Any() && watched_.Changed(watchHit_);
}

// A step of a run that records as a whole: the same count and watch test.
template <bool Watching>
bool Debugger::CountedStep() {
    const bool ran = !machine::theMachine.machineState.halted;
    ExecuteStep();
    instructions_ += ran && !machine::theMachine.runStatus.undefinedOpcode;
    if constexpr (Watching) return watched_.Changed(watchHit_);
    return false;
}

StopReport Debugger::Step(const RunCallbacks& callbacks) {
    RunScope run(*this, callbacks);
    watchStop_ = RecordedStep();
    return Finish(ReasonFromStatus());
}

// Over's routine step by step, for a profiled run (the profile sees each step)
// and one that may reach a trap (the Over batch passes them by).
StopReport Debugger::WatchedRoutine(uint16_t returnAddress, uint16_t callerSP) {
    unsigned countdown = KeyPollInterval;
    for (;;) {
        if (CountedStep<true>()) {
            watchStop_ = true;
            return Finish(StopReason::Watch);
        }
        if (machine::theMachine.machineState.pc == returnAddress &&
            machine::theMachine.machineState.sp == callerSP)
            return Finish(StopReason::Done);
        if (machine::theMachine.runStatus.undefinedOpcode)
            return Finish(StopReason::UndefinedOpcode);
        if (stopRequested_) return Finish(StopReason::UserStop);
        if (--countdown == 0) {
            countdown = KeyPollInterval;
            if (Poll()) return Finish(StopReason::UserStop);
        }
    }
}

// Over's routine in batches without trace or stop test, up to the next look at
// the keyboard; what a batch hands back runs as a Step, counted like one. With
// a watch set, a batch stops after the instruction that changed a watched byte.
StopReport Debugger::BatchedRoutine(uint16_t returnAddress, uint16_t callerSP) {
    const machine::BatchWatches batchWatches = watched_.ForBatch();
    const bool watching = watches.Any();
    unsigned countdown = KeyPollInterval;
    for (;;) {
        const machine::BatchResult batch =
            watching
                ? machine::RunWatchedOverBatch(countdown, returnAddress, callerSP, batchWatches)
                : machine::RunOverBatch(countdown, returnAddress, callerSP);
        instructions_ += batch.steps;
        if (batch.stop == machine::BatchStop::Returned) return Finish(StopReason::Done);
        if (batch.stop == machine::BatchStop::Watch) {
            watched_.Changed(watchHit_);
            watchStop_ = true;
            return Finish(StopReason::Watch);
        }
        unsigned steps = batch.steps;
        if (batch.stop == machine::BatchStop::SlowPath) {
            if (watching ? CountedStep<true>() : CountedStep<false>()) {
                watchStop_ = true;
                return Finish(StopReason::Watch);
            }
            ++steps;
            if (machine::theMachine.machineState.pc == returnAddress &&
                machine::theMachine.machineState.sp == callerSP)
                return Finish(StopReason::Done);
        }
        if (machine::theMachine.runStatus.undefinedOpcode)
            return Finish(StopReason::UndefinedOpcode);
        if (stopRequested_) return Finish(StopReason::UserStop);
        countdown -= steps;
        if (countdown == 0) {
            countdown = KeyPollInterval;
            if (Poll()) return Finish(StopReason::UserStop);
        }
    }
}

StopReport Debugger::StepOver(const RunCallbacks& callbacks) {
    RunScope run(*this, callbacks);
    const uint16_t pc = machine::theMachine.machineState.pc;
    const uint8_t op = machine::ReadByte(pc);
    const bool call = op == 0xCD || (op & 0xC7) == 0xC4;  // CALL nn, CALL cc,nn
    // The silicon processor steps a repeating block instruction (LDIR, CPIR,
    // INIR, OTIR and their downward forms) one repetition at a time: Over runs
    // the rest of it, as it runs a called routine, up to the next instruction.
    const uint8_t op2 = machine::ReadByte(static_cast<uint16_t>(pc + 1));
    const bool repeatingBlock = machine::processorMode == machine::Mode::Silicon && op == 0xED &&
                                (op2 & 0xF4) == 0xB0;
    if (!call && !repeatingBlock) {
        watchStop_ = RecordedStep();
        return Finish(ReasonFromStatus());
    }
    WholeRun record(history_);
    const uint16_t callerSP = machine::theMachine.machineState.sp;
    const auto returnAddress = static_cast<uint16_t>(pc + (call ? 3 : 2));
    if (CountedStep<true>()) {
        watchStop_ = true;
        return Finish(ReasonFromStatus());
    }
    if (machine::theMachine.machineState.pc == returnAddress ||
        machine::theMachine.runStatus.undefinedOpcode)
        return Finish(ReasonFromStatus());
    machine::theMachine.traceRing.recording = false;
    if (callbacks.longRunStarted) callbacks.longRunStarted(callbacks.context);
    // The Over batch notes no calls and passes traps by: a profiled routine,
    // and one that may reach a trap, go step by step.
    StopReport report = profiling_ || (hasTraps_ && callbacks.trap)
                            ? WatchedRoutine(returnAddress, callerSP)
                            : BatchedRoutine(returnAddress, callerSP);
    machine::theMachine.traceRing.recording = true;
    if (report.reason == StopReason::Done) {
        // A breakpoint or condition at the return address is the command's stop; the
        // batch leaves that test to here, and it gives the same after a Step.
        machine::TestStopAt(stopConditions_);
        report = Finish(ReasonFromStatus());
    }
    report.callTaken = true;
    return report;
}

StopReport Debugger::RunSteps(uint16_t count, const RunCallbacks& callbacks) {
    RunScope run(*this, callbacks);
    uint16_t done = 0;
    do {
        watchStop_ = RecordedStep();
        if ((callbacks.afterStep && callbacks.afterStep(callbacks.context)) || stopRequested_)
            return Finish(StopReason::UserStop);
        ++done;
    } while (!machine::theMachine.runStatus.atStop && !watchStop_ && done != count);
    return Finish(ReasonFromStatus());
}

bool Debugger::MachineStopped() const {
    const machine::Machine& m = machine::theMachine;
    return m.runStatus.atStop | m.runStatus.undefinedOpcode | m.machineState.halted |
           stopRequested_;
}

std::optional<StopReason> Debugger::LimitReached(const RunLimits& limits) const {
    if (instructions_ >= limits.steps) return StopReason::StepLimit;
    if (machine::theMachine.tStateCounter >= limits.tStates) return StopReason::TStateLimit;
    return std::nullopt;
}

// The free run and step out in batches up to the next look at the keyboard,
// which comes every KeyPollInterval instructions, and never past a limit; with
// watches set or for step out the batch stops after an instruction that
// changed a watched byte or the return step out waits for; an instruction a
// batch hands back runs as a Step, and the step that meets an undefined opcode
// counts as Step counts it. Near a clock-state limit the batches shrink until
// the last stretch runs step by step, as the limit is tested after each step.
StopReport Debugger::FreeLoop(const RunLimits& limits) {
    const unsigned interval = FreeRunPollInterval();
    unsigned countdown = interval;
    for (;;) {
        uint64_t room = std::min<uint64_t>(countdown, limits.steps - instructions_);
        if (limits.tStates != UINT64_MAX)
            room = std::min(
                room, (limits.tStates - machine::theMachine.tStateCounter) / MostStatesOfOneStep);
        unsigned steps = 0;
        if (room > 0) {
            const machine::BatchResult batch = FreeBatch(static_cast<uint32_t>(room));
            instructions_ += batch.steps;
            steps = batch.steps;
            // The batch stops at a trap as at a breakpoint, without the step hook;
            // a watched byte or step out's return may end it there too.
            if (hasTraps_ && (batch.stop == machine::BatchStop::Breakpoint ||
                              batch.stop == machine::BatchStop::Condition ||
                              batch.stop == machine::BatchStop::Watch ||
                              batch.stop == machine::BatchStop::Returned))
                AnswerTrap();
            if (batch.stop == machine::BatchStop::Watch) {
                watched_.Changed(watchHit_);
                watchStop_ = true;
                break;
            }
            if (batch.stop == machine::BatchStop::Returned) break;
            if (batch.stop == machine::BatchStop::SlowPath) {
                if (LongRunStep()) break;
                ++steps;
            } else if (batch.stop == machine::BatchStop::Undefined) {
                ++steps;
            }
        } else {
            if (LongRunStep()) break;
            ++steps;
        }
        countdown -= std::min(steps, countdown);
        if (countdown == 0) [[unlikely]] {
            countdown = interval;
            if (Poll()) return Finish(StopReason::UserStop);
        }
        if (MachineStopped()) [[unlikely]]
            break;
        if (const auto limit = LimitReached(limits)) [[unlikely]]
            return Finish(*limit);
    }
    return Finish(ReasonFromStatus());
}

// The profiled free run with a watch set: a Step and the compare after each
// instruction (the profiled batch has no watches).
StopReport Debugger::WatchedFreeLoop(const RunLimits& limits) {
    const unsigned interval = FreeRunPollInterval();
    unsigned countdown = interval;
    for (;;) {
        if (CountedStep<true>()) {
            watchStop_ = true;
            break;
        }
        if (--countdown == 0) [[unlikely]] {
            countdown = interval;
            if (Poll()) return Finish(StopReason::UserStop);
        }
        if (MachineStopped()) [[unlikely]]
            break;
        if (const auto limit = LimitReached(limits)) [[unlikely]]
            return Finish(*limit);
    }
    return Finish(ReasonFromStatus());
}

namespace {

bool IsReturn(uint16_t pc) {
    const uint8_t op = machine::ReadByte(pc);
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;  // RET, RET cc
    // RETN and RETI; the other ED x5 forms are their mirrors only on the chip,
    // and a routine left by one of those is not a case worth stopping for.
    const uint8_t op2 = machine::ReadByte(static_cast<uint16_t>(pc + 1));
    return op == 0xED && (op2 == 0x45 || op2 == 0x4D);
}

}  // namespace

// A step of the free run or step out that a batch handed back: true when it
// changed a watched byte, or was the return step out waits for (a RET taken
// pops its address; one not taken leaves SP alone).
bool Debugger::LongRunStep() {
    const uint16_t sp = machine::theMachine.machineState.sp;
    const bool ret = stepOut_.on && !machine::theMachine.machineState.halted &&
                     IsReturn(machine::theMachine.machineState.pc);
    if (batchWatches_.Empty() ? CountedStep<false>() : CountedStep<true>()) {
        watchStop_ = true;
        return true;
    }
    return ret && machine::theMachine.machineState.sp == static_cast<uint16_t>(sp + 2) &&
           machine::theMachine.machineState.sp > stepOut_.startSP;
}

// The profiled step out, step by step: every RET has to be looked at.
template <bool Watching>
StopReport Debugger::StepOutLoop(const RunLimits&) {
    const uint16_t startSP = machine::theMachine.machineState.sp;
    unsigned countdown = KeyPollInterval;
    for (;;) {
        const uint16_t sp = machine::theMachine.machineState.sp;
        const bool ret = !machine::theMachine.machineState.halted &&
                         IsReturn(machine::theMachine.machineState.pc);
        if (CountedStep<Watching>()) {
            watchStop_ = true;
            break;
        }
        // A RET taken pops its address; one not taken leaves SP alone.
        if (ret && machine::theMachine.machineState.sp == static_cast<uint16_t>(sp + 2) &&
            machine::theMachine.machineState.sp > startSP)
            break;
        if (MachineStopped()) break;
        if (--countdown == 0) {
            countdown = KeyPollInterval;
            if (Poll()) return Finish(StopReason::UserStop);
        }
    }
    return Finish(ReasonFromStatus());
}

// A run that goes on by itself, recorded as one entry: on the batch loop, or
// step by step when profiled with a watch set or for step out.
StopReport Debugger::RunLong(bool stepOut, const RunLimits& limits) {
    WholeRun record(history_);
    const StopMarks marks(machine_.breakpointMap, limits.stopAt);
    if (callbacks_->longRunStarted) callbacks_->longRunStarted(callbacks_->context);
    if (profiling_ && stepOut)
        return watches.Any() ? StepOutLoop<true>(limits) : StepOutLoop<false>(limits);
    if (profiling_ && watches.Any()) return WatchedFreeLoop(limits);
    batchWatches_ = watched_.ForBatch();
    stepOut_ = {stepOut, machine::theMachine.machineState.sp};
    const StopReport report = FreeLoop(limits);
    batchWatches_ = {};
    stepOut_ = {};
    return report;
}

StopReport Debugger::RunFree(const RunCallbacks& callbacks, const RunLimits& limits) {
    RunScope run(*this, callbacks);
    return RunLong(false, limits);
}

StopReport Debugger::StepOut(const RunCallbacks& callbacks) {
    RunScope run(*this, callbacks);
    return RunLong(true, {});
}

StopReport Debugger::RunTo(uint16_t address, const RunCallbacks& callbacks) {
    const uint16_t stop[] = {address};
    StopReport report = RunFree(callbacks, {.stopAt = stop});
    if (report.reason == StopReason::StopAddress) report.reason = StopReason::Done;
    return report;
}

void Debugger::ResetProcessor() {
    history_.Forget();
    machine::ClearControlState();
    machine::theMachine.tStateCounter = 0;
    machine::theMachine.traceRing.head = 0;
    machine::theMachine.traceRing.count = 0;
    // The profile goes with the count it adds up to.
    if (profile_) profile_->Clear();
}

void Debugger::Reset() {
    labels_.Clear();
    conditions = {};
    watches = {};
    history_.Reset();
    lastCost_ = {};
    watchHit_ = {};
    watchStop_ = false;
    stopRequested_ = false;
    hasTraps_ = false;
    profiling_ = false;
    if (profile_) profile_->Clear();
}

}  // namespace debugger
