#include "debugger/profile.h"

#include <algorithm>

#include "machine/machine_state.h"

namespace debugger {


namespace {

uint32_t ArcKey(uint16_t site, uint16_t target) {
    return static_cast<uint32_t>(site) << 16 | target;
}

// Where a call returns to: behind the CALL or the RST.
uint16_t ReturnAddressOf(machine::Transfer kind, uint16_t pc) {
    return static_cast<uint16_t>(pc + (kind == machine::Transfer::Restart ? 1 : 3));
}

}  // namespace

Profile::Profile()
    : counters_(std::make_unique<machine::ProfileCounters>()), openAt_(65536, 0) {}

void Profile::Clear() {
    // Field by field: a whole ProfileCounters would pass through the stack.
    counters_->perAddress.fill({});
    counters_->noteCount = 0;
    total_ = {};
    origin_.reset();
    frames_.Clear();
    arcs_.clear();
    entered_.clear();
    std::fill(openAt_.begin(), openAt_.end(), 0u);
}

void Profile::Called(const CallFrame& frame) {
    const Mark now{frame.tStatesAtCall, frame.instructionsAtCall};
    frames_.Call(frame, [&](const CallFrame& ended, bool) { Ended(ended, now); });
    CallArc& arc = arcs_[ArcKey(frame.callSite, frame.target)];
    arc.site = frame.callSite;
    arc.target = frame.target;
    arc.kind = frame.kind;
    ++arc.calls;
    ++entered_[frame.target].calls;
    ++openAt_[frame.target];
}

void Profile::Returned(uint16_t spBefore, Mark now) {
    frames_.Return(spBefore, [&](const CallFrame& ended, bool) { Ended(ended, now); });
}

void Profile::Ended(const CallFrame& frame, Mark now) {
    const uint64_t states = now.tStates - frame.tStatesAtCall;
    const uint64_t instructions = now.instructions - frame.instructionsAtCall;
    CallArc& arc = arcs_[ArcKey(frame.callSite, frame.target)];
    arc.tStates += states;
    arc.instructions += instructions;
    if (--openAt_[frame.target] == 0) {
        Entered& e = entered_[frame.target];
        e.tStates += states;
        e.instructions += instructions;
    }
}

void Profile::BatchStarting() {
    if (!origin_) origin_ = machine::theMachine.machineState.pc;
    startClock_ = machine::theMachine.tStateCounter;
    counters_->noteCount = 0;
}

void Profile::BatchEnded(uint32_t steps) {
    for (uint32_t k = 0; k < counters_->noteCount; ++k) {
        const machine::TransferNote& note = counters_->notes[k];
        const Mark now{total_.tStates + (note.tStates - startClock_), total_.instructions + note.steps};
        if (note.kind == machine::Transfer::Return) {
            Returned(note.spBefore, now);
        } else {
            Called({.callSite = note.pc,
                    .target = note.newPc,
                    .returnAddress = ReturnAddressOf(note.kind, note.pc),
                    .sp = note.spAfter,
                    .kind = note.kind == machine::Transfer::Restart ? CallKind::Restart
                                                                    : CallKind::Call,
                    .tStatesAtCall = now.tStates,
                    .instructionsAtCall = now.instructions});
        }
    }
    counters_->noteCount = 0;
    total_.tStates += machine::theMachine.tStateCounter - startClock_;
    total_.instructions += steps;
}

void Profile::StepStarting() {
    if (!origin_) origin_ = machine::theMachine.machineState.pc;
    startClock_ = machine::theMachine.tStateCounter;
    stepPc_ = machine::theMachine.machineState.pc;
    stepSp_ = machine::theMachine.machineState.sp;
    stepOp_ = machine::ReadByte(stepPc_);
    stepOp2_ = machine::ReadByte(static_cast<uint16_t>(stepPc_ + 1));
    stepHalted_ = machine::theMachine.machineState.halted;
    instructionDone_ = false;
}

// The instruction part of a Step, up to an interrupt acceptance or its end.
void Profile::FinishInstruction() {
    if (instructionDone_) return;
    instructionDone_ = true;
    const bool ran = !stepHalted_ && !machine::theMachine.runStatus.undefinedOpcode;
    const uint64_t states = machine::theMachine.tStateCounter - startClock_;
    startClock_ = machine::theMachine.tStateCounter;
    // A halted processor's PC is already past its HALT.
    const uint16_t at = stepHalted_ ? static_cast<uint16_t>(stepPc_ - 1) : stepPc_;
    machine::AddressCost& cost = counters_->perAddress[at];
    cost.tStates += states;
    cost.instructions += ran;
    total_.tStates += states;
    total_.instructions += ran;
    if (!ran) return;
    const machine::Transfer kind =
        machine::ClassifyTransfer(stepOp_, stepOp2_, stepSp_, machine::theMachine.machineState.sp);
    const Mark now{total_.tStates, total_.instructions};
    if (kind == machine::Transfer::Return) {
        Returned(stepSp_, now);
    } else if (kind != machine::Transfer::None) {
        Called({.callSite = stepPc_,
                .target = machine::theMachine.machineState.pc,
                .returnAddress = ReturnAddressOf(kind, stepPc_),
                .sp = machine::theMachine.machineState.sp,
                .kind = kind == machine::Transfer::Restart ? CallKind::Restart : CallKind::Call,
                .tStatesAtCall = now.tStates,
                .instructionsAtCall = now.instructions});
    }
}

void Profile::StepEnded() {
    FinishInstruction();
}

void Profile::AcceptanceStarting() {
    FinishInstruction();
    acceptSp_ = machine::theMachine.machineState.sp;
    acceptNmi_ = machine::theMachine.machineState.nmiRequest;
}

void Profile::AcceptanceEnded() {
    const uint64_t states = machine::theMachine.tStateCounter - startClock_;
    startClock_ = machine::theMachine.tStateCounter;
    if (machine::theMachine.machineState.sp != static_cast<uint16_t>(acceptSp_ - 2)) return;  // withdrawn
    const uint16_t returnAddress = machine::ReadWord(machine::theMachine.machineState.sp);
    Called({.callSite = returnAddress,
            .target = machine::theMachine.machineState.pc,
            .returnAddress = returnAddress,
            .sp = machine::theMachine.machineState.sp,
            .kind = acceptNmi_ && !machine::theMachine.machineState.nmiRequest ? CallKind::Nmi : CallKind::Interrupt,
            .tStatesAtCall = total_.tStates,
            .instructionsAtCall = total_.instructions});
    counters_->perAddress[machine::theMachine.machineState.pc].tStates += states;
    total_.tStates += states;
}

std::vector<CallArc> Profile::Arcs() const {
    std::map<uint32_t, CallArc> arcs = arcs_;
    for (const CallFrame& f : frames_.All()) {
        CallArc& arc = arcs[ArcKey(f.callSite, f.target)];
        arc.tStates += total_.tStates - f.tStatesAtCall;
        arc.instructions += total_.instructions - f.instructionsAtCall;
    }
    std::vector<CallArc> list;
    list.reserve(arcs.size());
    for (const auto& [key, arc] : arcs) list.push_back(arc);
    return list;
}

Profile::Entered Profile::EnteredAt(uint16_t target) const {
    Entered e;
    if (const auto it = entered_.find(target); it != entered_.end()) e = it->second;
    // The outermost open frame of the routine counts up to now.
    for (const CallFrame& f : frames_.All()) {
        if (f.target != target) continue;
        e.tStates += total_.tStates - f.tStatesAtCall;
        e.instructions += total_.instructions - f.instructionsAtCall;
        break;
    }
    return e;
}

std::vector<uint16_t> Profile::CallTargets() const {
    std::vector<uint16_t> targets;
    targets.reserve(entered_.size());
    for (const auto& [target, e] : entered_) targets.push_back(target);
    return targets;
}

}  // namespace debugger
