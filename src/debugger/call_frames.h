// The calls a run has actually made and not yet returned from: one frame per
// CALL, CALL cc, RST or accepted interrupt, ended by the RET, RET cc, RETI or
// RETN that pops its return address. The profile's call graph and a front
// end's stack trace both read them from here.
//
// A Z80 program owes its stack nothing, so frames are matched by where their
// return address lies, not by the address a return goes to:
//   - a return taken with SP = s ends the frame whose return address is at s,
//     whatever it pops (a routine that steps over inline data behind its CALL
//     still returns from it); frames above s in the stack's growth (at a lower
//     address) were left without a return (a routine that dropped its return
//     address and jumped away) and end with it;
//   - a return at an s no frame holds (PUSH HL; RET as a jump) ends nothing;
//   - a new call's push overwrites any frame at or below its SP, which ends them.
// So the frames always lie at strictly falling stack addresses, oldest first.
//
//   debugger::CallFrames frames;
//   // after each instruction that ran, with the state before and after it:
//   switch (machine::ClassifyTransfer(op, op2, spBefore, spAfter)) { ... }
//   frames.Call({.callSite = pc, .target = newPc, .returnAddress = ..., .sp = spAfter}, onEnd);
//   frames.Return(spBefore, onEnd);   // onEnd(frame, returned) for each frame it ends
//   for (const CallFrame& f : frames.Live(currentSp)) ...   // outermost first
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/transfers.h"

namespace debugger {

enum class CallKind : uint8_t {
    Call,       // CALL nn or a taken CALL cc,nn
    Restart,    // RST p
    Interrupt,  // a maskable interrupt accepted
    Nmi,        // a non-maskable interrupt accepted
};

struct CallFrame {
    uint16_t callSite = 0;       // the CALL or RST; for an interrupt, where PC was
    uint16_t target = 0;         // the routine entered
    uint16_t returnAddress = 0;  // what the call pushed
    uint16_t sp = 0;             // SP after the push: where the return address lies
    CallKind kind = CallKind::Call;
    // What the run had counted when the call was made (clock states and
    // instructions, its own or the machine's): the cost of a frame is the count
    // at its end less these.
    uint64_t tStatesAtCall = 0;
    uint64_t instructionsAtCall = 0;
};

class CallFrames {
  public:
    // Every stack address can hold one frame: more cannot be live at once.
    static constexpr std::size_t Capacity = 65536;

    CallFrames() { frames_.reserve(Capacity); }

    void Clear() { frames_.clear(); }
    // A call made: frames at or below its SP end unreturned, innermost first,
    // each handed to onEnd(frame, false) before the new one is pushed.
    template <typename OnEnd>
    void Call(const CallFrame& frame, OnEnd&& onEnd) {
        while (!frames_.empty() && frames_.back().sp <= frame.sp) {
            onEnd(frames_.back(), false);
            frames_.pop_back();
        }
        frames_.push_back(frame);
    }
    void Call(const CallFrame& frame) {
        Call(frame, [](const CallFrame&, bool) {});
    }
    // A return taken with SP = spBefore: the frames further in end unreturned
    // (onEnd(frame, false)), then the one whose return address lies at
    // spBefore, if any, returns (onEnd(frame, true)). True when one returned.
    template <typename OnEnd>
    bool Return(uint16_t spBefore, OnEnd&& onEnd) {
        while (!frames_.empty() && frames_.back().sp < spBefore) {
            onEnd(frames_.back(), false);
            frames_.pop_back();
        }
        if (frames_.empty() || frames_.back().sp != spBefore) return false;
        onEnd(frames_.back(), true);
        frames_.pop_back();
        return true;
    }
    bool Return(uint16_t spBefore) {
        return Return(spBefore, [](const CallFrame&, bool) {});
    }

    // Every frame recorded, outermost first, also ones a program has since
    // left by moving SP above them without a return.
    std::span<const CallFrame> All() const { return frames_; }
    // The frames whose return address still lies on the stack with SP = sp,
    // outermost first: what a stack trace shows.
    std::span<const CallFrame> Live(uint16_t sp) const;
    std::size_t Depth() const { return frames_.size(); }

  private:
    std::vector<CallFrame> frames_;
};

}  // namespace debugger
