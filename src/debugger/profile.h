// Where a run spent its clock states: the cost of every instruction at the
// address it ran at, and the calls it made with what each cost inclusively
// (the routine and everything it called, up to its return). Its totals are the
// run's totals exactly: every instruction's clock states go to its address, a
// halted processor's to its HALT, an interrupt acceptance's to the first
// address of the service routine it enters.
//
// The debugger feeds it from its run loops while it is on: the batches through
// machine::RunProfiledBatch and Counters(), each single Step between
// StepStarting and StepEnded (the interrupt hook brackets an acceptance with
// AcceptanceStarting / AcceptanceEnded).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "debugger/call_frames.h"
#include "machine/batch.h"

namespace debugger {

// One call site's calls of one routine: how often, and their inclusive cost
// (clock states and instructions from the call's end to its return; a frame
// still open counts up to now, one left without a return up to where it was
// noticed gone).
struct CallArc {
    uint16_t site = 0;
    uint16_t target = 0;
    CallKind kind = CallKind::Call;
    uint64_t calls = 0;
    uint64_t tStates = 0;
    uint64_t instructions = 0;
};

class Profile {
  public:
    Profile();

    // Everything counted goes.
    void Clear();
    bool Empty() const { return total_.instructions == 0 && total_.tStates == 0; }

    // --- fed by the run loops -------------------------------------------------
    machine::ProfileCounters& Counters() { return *counters_; }
    // Around one machine::RunProfiledBatch.
    void BatchStarting();
    void BatchEnded(uint32_t steps);
    // Around one machine::Step.
    void StepStarting();
    void StepEnded();
    // Around an interrupt acceptance inside that Step.
    void AcceptanceStarting();
    void AcceptanceEnded();

    // --- what it counted ------------------------------------------------------
    machine::AddressCost Total() const { return total_; }
    const machine::AddressCost& At(uint16_t address) const { return counters_->perAddress[address]; }
    // The call arcs, open frames included, ordered by site and target.
    std::vector<CallArc> Arcs() const;
    // How often routine target was entered, and its inclusive cost counted once
    // however deep it recursed (the outermost of its frames only).
    struct Entered {
        uint64_t calls = 0;
        uint64_t tStates = 0;
        uint64_t instructions = 0;
    };
    Entered EnteredAt(uint16_t target) const;
    // Where the first run it counted started, if any did.
    std::optional<uint16_t> Origin() const { return origin_; }
    // Every address some call entered.
    std::vector<uint16_t> CallTargets() const;
    const CallFrames& Frames() const { return frames_; }

  private:
    struct Mark {
        uint64_t tStates;
        uint64_t instructions;
    };
    void Called(const CallFrame& frame);
    void Returned(uint16_t spBefore, Mark now);
    void Ended(const CallFrame& frame, Mark now);
    void FinishInstruction();

    std::unique_ptr<machine::ProfileCounters> counters_;
    machine::AddressCost total_;
    std::optional<uint16_t> origin_;
    CallFrames frames_;
    std::map<uint32_t, CallArc> arcs_;  // by site << 16 | target
    std::map<uint16_t, Entered> entered_;
    // Open frames per target, so a recursion counts its outermost call only.
    std::vector<uint32_t> openAt_;

    // The batch or step in progress.
    machine::TStateCounter startClock_ = 0;
    uint16_t stepPc_ = 0;
    uint16_t stepSp_ = 0;
    uint8_t stepOp_ = 0;
    uint8_t stepOp2_ = 0;
    bool stepHalted_ = false;
    bool instructionDone_ = false;
    uint16_t acceptSp_ = 0;
    bool acceptNmi_ = false;
};

}  // namespace debugger
