// The batch run: many instructions per call, with the checks a run needs
// (breakpoints, break conditions, the trace, the end of a stepped-over call)
// folded into the end of each instruction instead of a call per step. Step
// stays the one-instruction path; the batch runs the same instruction bodies
// and hands every instruction whose effects reach beyond the processor (an
// input that may ask the user, EI and RETN that may let an interrupt in) back
// to it, so a run that alternates the two behaves exactly as one of Steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/machine_state.h"
#include "machine/transfers.h"

namespace machine {

// Why a batch ended. Where several hold, the first of Breakpoint, Condition,
// Halt is reported; runStatus and the processor state tell the rest.
enum class BatchStop : uint8_t {
    Count,       // ran as many instructions as asked
    Breakpoint,  // the new PC has a breakpoint (a condition may hold as well)
    Condition,   // a break condition holds after the last instruction
    Halt,        // the last instruction was HALT
    Undefined,   // the next opcode does not exist; nothing of it ran
    SlowPath,    // the next instruction must run through Step: an input, EI,
                 // RETN, or the processor is halted or may accept an interrupt
    Returned,    // (the Over batch) back at the return address with the caller's SP;
                 // (step out) a return took SP above where the run began
    Watch,       // the last instruction changed a watched byte of memory
};

struct BatchResult {
    BatchStop stop;
    uint32_t steps;  // instructions completed
};

// The registers a break condition can name, in the condition window's order.
constexpr int ConditionRegisterCount = 11;

// Where each of them lies in MachineState (F A C B E D L H of the current set,
// then SP IX IY), and whether it is a byte.
namespace detail {
struct RegisterPlace {
    uint8_t offset;
    bool byte;
};
inline constexpr std::array<RegisterPlace, ConditionRegisterCount> ConditionRegisters = {{
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, f), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, a), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, c), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, b), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, e), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, d), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, l), true},
    {offsetof(MachineState, registerSets) + offsetof(RegisterSet, h), true},
    {offsetof(MachineState, sp), false},
    {offsetof(MachineState, ix), false},
    {offsetof(MachineState, iy), false},
}};
// Two bytes from the given offset: a byte register takes its neighbour along,
// which the condition's mask then drops.
inline uint16_t WordAtOffset(uint8_t offset) {
    uint16_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(&theMachine.machineState) + offset, sizeof w);
    return w;
}
}  // namespace detail

// The current value of condition register index (0-10).
inline uint16_t ConditionRegisterValue(int index) {
    const detail::RegisterPlace place = detail::ConditionRegisters[static_cast<size_t>(index)];
    return static_cast<uint16_t>(detail::WordAtOffset(place.offset) & (place.byte ? 0xFF : 0xFFFF));
}

// The break conditions that are on, reduced to what a test after every
// instruction needs: for each, two bytes of the processor state, a mask and
// the value the masked bytes must have. Only the registers named are read.
class StopConditions {
  public:
    void Clear() { count_ = 0; }
    // Adds the condition with this window index; a byte condition compares the
    // low byte only, whatever register it names. Add them in index order: the
    // first that holds is the one reported.
    void Add(int index, bool word, uint16_t value);
    bool Empty() const { return count_ == 0; }
    // The index of the first condition that holds, or -1.
    int FirstHolding() const {
        for (int k = 0; k < count_; ++k) {
            const Entry& e = entries_[static_cast<size_t>(k)];
            if ((detail::WordAtOffset(e.offset) & e.mask) == e.value) return e.index;
        }
        return -1;
    }

  private:
    struct Entry {
        uint16_t mask;
        uint16_t value;
        uint8_t offset;
        uint8_t index;
    };
    std::array<Entry, ConditionRegisterCount> entries_{};
    int count_ = 0;
};

// Memory a run watches, as the batch compares it: blocks of memory and the
// bytes each held when the run began (kept by the caller). The batch compares
// after every instruction that can write memory, and only then; a block of up
// to eight bytes is one masked 8-byte compare.
class BatchWatches {
  public:
    static constexpr int MaxBlocks = 8;
    // Adds first .. first + size - 1 (size >= 1, within the 64 KB), seen as the
    // bytes at before; false when MaxBlocks are in use.
    bool Add(uint16_t first, uint32_t size, const uint8_t* before);
    bool Empty() const { return count_ == 0; }
    // The first block's short form inline, everything else in one call: the
    // batch loop has a copy of this after every opcode that can write memory.
    // An empty set's first block compares no byte.
#ifdef __OPTIMIZE__
    [[gnu::always_inline]]
#endif
    bool
    Changed() const {
        uint64_t now;
        std::memcpy(&now, MemoryBytes() + firstAt_, sizeof now);
        if ((now & firstMask_) != firstWord_) return true;
        return more_ && ChangedInAny();
    }

  private:
    struct Block {
        uint16_t at;            // the first byte compared
        uint32_t size;          // the long form's length
        const uint8_t* before;  // the long form's bytes; null for the short form
        uint64_t mask;          // the short form: the watched bytes of the 8 from at
        uint64_t word;          // and their values
    };
    // Out of line: inlined, its loop over the blocks went into the batch
    // loop's copy after every opcode that can write memory, doubling the
    // loop's code and pushing its hot values out of registers.
#ifdef __GNUC__
    [[gnu::noinline]]
#endif
    bool ChangedInAny() const;
    std::array<Block, MaxBlocks> blocks_{};
    int count_ = 0;
    // The first block's short form again, where Changed reads it without
    // looking at the block (an empty set or a long first block compares no
    // byte here), and whether any other compare is left for ChangedInAny.
    uint16_t firstAt_ = 0;
    uint64_t firstMask_ = 0;
    uint64_t firstWord_ = 0;
    bool more_ = false;
};

// The stop test after a step: a breakpoint at PC, the first condition that
// holds. Sets runStatus.atStop, stopReason (bit 7 breakpoint, +1 for a
// condition) and matchedCondition; true when the run stops.
bool TestStopAt(const StopConditions& conditions);

// Runs up to limit (> 0) instructions of a run that records the trace (when
// traceRing.recording), stops at breakpoints and at the given conditions. The
// state afterwards, runStatus included, is what as many Steps with TestStopAt
// as the stop test would leave.
BatchResult RunBatch(uint32_t limit, const StopConditions& conditions);

// The inner run of Over: up to limit instructions, no trace, no stop test,
// ending with Returned after the instruction that reaches returnAddress with
// SP = callerSP. runStatus.atStop is left as it was (the caller tests the
// place the routine returned to once, at the end).
BatchResult RunOverBatch(uint32_t limit, uint16_t returnAddress, uint16_t callerSP);

// The free run's batch with the checks of the other long runs: watches (null
// or empty for none), and for step out the return that takes SP above startSP
// (a taken RET, RET cc, RETI; RETN goes to Step), ending with Returned after
// it. Breakpoints, conditions, the trace and runStatus as RunBatch has them.
struct StepOutCheck {
    bool on = false;
    uint16_t startSP = 0;
};
BatchResult RunCheckedBatch(uint32_t limit, const StopConditions& conditions,
                            const BatchWatches* watches, StepOutCheck stepOut);

// Over's inner run with watches: RunOverBatch that also ends with Watch.
BatchResult RunWatchedOverBatch(uint32_t limit, uint16_t returnAddress, uint16_t callerSP,
                                const BatchWatches& watches);

// What a profiled batch adds up: per address, the clock states and the
// instructions that ran there; and the calls and returns taken, in order, for
// the debugger to match into call frames (it takes them after each batch).
struct AddressCost {
    uint64_t tStates = 0;
    uint64_t instructions = 0;
};
struct TransferNote {
    Transfer kind = Transfer::None;
    uint16_t pc = 0;        // the CALL, RST or return
    uint16_t newPc = 0;     // where it went
    uint16_t spBefore = 0;  // SP before it ran
    uint16_t spAfter = 0;
    uint32_t steps = 0;            // instructions of the batch up to and including it
    TStateCounter tStates = 0;     // the clock count after it
};
struct ProfileCounters {
    // A profiled batch runs at most this many instructions, so each has room
    // for its note.
    static constexpr uint32_t NoteCapacity = 4096;
    std::array<AddressCost, 65536> perAddress{};
    std::array<TransferNote, NoteCapacity> notes{};
    uint32_t noteCount = 0;
};

// RunBatch (limit at most ProfileCounters::NoteCapacity) that also adds each
// instruction's cost to counters.perAddress at the address it ran at and
// notes the calls and returns it takes. The state afterwards is RunBatch's.
BatchResult RunProfiledBatch(uint32_t limit, const StopConditions& conditions,
                             ProfileCounters& counters);

// Whether the batch loop dispatches by computed goto (GCC and Clang) or by the
// portable switch.
bool ThreadedDispatch();

}  // namespace machine
