#include "debugger/step_history.h"

#include <algorithm>
#include <cstring>

#include "machine/executor.h"
#include "machine/machine_state.h"

namespace debugger {


void StepHistory::Clear() {
    first_ = 0;
    count_ = 0;
    logTail_ = logHead_;
    olderDropped_ = false;
}

// The processor and the trace as the newest entry left them. An F1 or F2
// between the steps of a run changes the processor and so ends the history too.
bool StepHistory::ProcessorAsLeft() const {
    return machine::theMachine.machineState == endState_ && machine::theMachine.traceRing.head == endTraceHead_ &&
           machine::theMachine.traceRing.count == endTraceCount_;
}

// A load, a reset or an edit since the newest entry (or, with every entry
// undone, since the last step back) starts the history afresh. Inside a command
// only the command's steps touch memory, so the processor tells it.
void StepHistory::ForgetIfEdited(bool processorOnly) {
    if (count_ == 0 && !olderDropped_) return;
    const bool same = ProcessorAsLeft() && (processorOnly || (machine::theMachine.memory == endMemory_ &&
                                                              machine::theMachine.portSpace == endPorts_));
    if (!same) Clear();
}

void StepHistory::TakeEndBytes() {
    endMemory_ = machine::theMachine.memory;
    endPorts_ = machine::theMachine.portSpace;
}

void StepHistory::NoteEnd() {
    endState_ = machine::theMachine.machineState;
    endTraceHead_ = machine::theMachine.traceRing.head;
    endTraceCount_ = machine::theMachine.traceRing.count;
    if (!inCommand_) TakeEndBytes();
}

// The entry for the step about to run, with the processor and trace as they are.
void StepHistory::Open(Entry& e) {
    ForgetIfEdited(inCommand_);
    // Left uninitialised, so that only the part in use takes memory.
    if (!log_) log_.reset(new Change[LogCapacity]);
    e.state = machine::theMachine.machineState;
    e.tStatesBefore = machine::theMachine.tStateCounter;
    e.traceHead = machine::theMachine.traceRing.head;
    e.traceCount = machine::theMachine.traceRing.count;
    e.traceEntry = machine::theMachine.traceRing.entries[machine::theMachine.traceRing.head & (machine::TraceSize - 1)];
    e.traceRecorded = machine::theMachine.traceRing.recorded;
    e.logBegin = logHead_;
}

void StepHistory::DropOldest() {
    logTail_ = entries_[first_].logEnd;
    first_ = (first_ + 1) % StepHistoryDepth;
    --count_;
    olderDropped_ = true;
}

void StepHistory::Close(const Entry& e) {
    if (count_ == StepHistoryDepth) DropOldest();
    Entry& slot = entries_[(first_ + count_) % StepHistoryDepth];
    slot = e;
    slot.tStatesAfter = machine::theMachine.tStateCounter;
    slot.logEnd = logHead_;
    ++count_;
    NoteEnd();
}

// The log makes room by forgetting the oldest entries; one entry alone never
// fills it (a whole run logs at most both address spaces and the trace ring).
void StepHistory::Log(Change::Kind kind, uint16_t address, uint8_t old) {
    static_assert(LogCapacity > 2 * machine::AddressSpace + sizeof(machine::TraceRing::entries));
    while (logHead_ - logTail_ == LogCapacity && count_ > 0) DropOldest();
    log_[logHead_ % LogCapacity] = {address, old, kind};
    ++logHead_;
}

void StepHistory::LogRange(uint16_t from, int dir, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) LogByte(static_cast<uint16_t>(from + dir * int(k)));
}

// An acceptance pushes PC below the SP the instruction left.
void StepHistory::NoteInterruptPush() {
    if (!stepOpen_) return;
    const uint16_t sp = machine::theMachine.machineState.sp;
    LogByte(static_cast<uint16_t>(sp - 1));
    LogByte(static_cast<uint16_t>(sp - 2));
}

// Every byte the instruction at PC can write, taken before it runs: the stack
// around SP (pushes, calls, EX (SP)), what HL, DE and BC point at, the 16-bit
// operand after an unprefixed or a prefixed opcode, IX+d and IY+d, and the whole
// destination of a repeating block transfer or input. A superset is harmless:
// an old value written back over an unchanged byte changes nothing.
void StepHistory::LogInstructionTargets() {
    using machine::ReadByte;
    using machine::ReadWord;
    const uint16_t pc = machine::theMachine.machineState.pc;
    const uint16_t sp = machine::theMachine.machineState.sp;
    for (int d = -2; d <= 1; ++d) LogByte(static_cast<uint16_t>(sp + d));
    LogByte(machine::PairHL());
    LogByte(machine::PairDE());
    LogByte(machine::PairBC());
    for (int offset = 1; offset <= 2; ++offset) {
        const uint16_t nn = ReadWord(static_cast<uint16_t>(pc + offset));
        LogByte(nn);
        LogByte(static_cast<uint16_t>(nn + 1));
    }
    const auto d = static_cast<int8_t>(ReadByte(static_cast<uint16_t>(pc + 2)));
    LogByte(static_cast<uint16_t>(machine::theMachine.machineState.ix + d));
    LogByte(static_cast<uint16_t>(machine::theMachine.machineState.iy + d));
    if (ReadByte(pc) != 0xED) return;
    const uint8_t op2 = ReadByte(static_cast<uint16_t>(pc + 1));
    const int dir = (op2 & 0x08) ? -1 : 1;
    if (op2 == 0xB0 || op2 == 0xB8) {  // LDIR, LDDR: BC bytes from DE; BC = 0 is 65,536
        const uint16_t bc = machine::PairBC();
        LogRange(machine::PairDE(), dir, bc == 0 ? 0x10000u : bc);
    } else if (op2 == 0xB2 || op2 == 0xBA) {  // INIR, INDR: B bytes from HL; B = 0 is 256
        const uint8_t b = machine::Regs().b;
        LogRange(machine::PairHL(), dir, b == 0 ? 0x100u : b);
    }
}

bool StepHistory::ChangedAnything(const Entry& e) const {
    if (!(machine::theMachine.machineState == e.state) || machine::theMachine.tStateCounter != e.tStatesBefore ||
        machine::theMachine.traceRing.head != e.traceHead || machine::theMachine.traceRing.count != e.traceCount ||
        machine::theMachine.traceRing.recorded != e.traceRecorded)
        return true;
    for (uint64_t p = e.logBegin; p != logHead_; ++p) {
        const Change& c = At(p);
        switch (c.kind) {
            case Change::Memory:
                if (machine::ReadByte(c.address) != c.old) return true;
                break;
            case Change::Port:
                if (machine::ReadPort(c.address) != c.old) return true;
                break;
            case Change::Trace: return true;  // logged only where the ring changed
        }
    }
    return false;
}

// The bytes of now that differ from before, logged with their old values; whole
// blocks that compare equal are passed over at memcmp's speed.
void StepHistory::LogDifferences(Change::Kind kind, const uint8_t* now, const uint8_t* before) {
    constexpr std::size_t Block = 64;
    for (std::size_t a = 0; a < machine::AddressSpace; a += Block) {
        if (std::memcmp(now + a, before + a, Block) == 0) continue;
        for (std::size_t k = a; k < a + Block; ++k)
            if (now[k] != before[k]) Log(kind, static_cast<uint16_t>(k), before[k]);
    }
}

void StepHistory::SetRecording(bool on) {
    enabled_ = on;
    if (!on) Forget();
}

void StepHistory::BeginStep() {
    if (!enabled_) return;
    Open(open_);
    stepOpen_ = true;
    if (!machine::theMachine.machineState.halted) LogInstructionTargets();
}

void StepHistory::EndStep() {
    if (!stepOpen_) return;
    stepOpen_ = false;
    // A halted step with no interrupt and no trace line, or a non-existent
    // opcode, changed nothing: no entry, and the history stays valid.
    if (ChangedAnything(open_))
        Close(open_);
    else
        logHead_ = open_.logBegin;
}

void StepHistory::BeginWholeRun() {
    wholeRunOpen_ = enabled_;
    if (!wholeRunOpen_) return;
    Open(open_);
    traceAtStart_ = machine::theMachine.traceRing.entries;
    // With a history the end bytes are memory as it is now; without, they are
    // free to take it.
    if (count_ == 0) TakeEndBytes();
}

void StepHistory::EndWholeRun() {
    if (!wholeRunOpen_) return;
    wholeRunOpen_ = false;
    LogDifferences(Change::Memory, machine::theMachine.memory.bytes.data(), endMemory_.bytes.data());
    LogDifferences(Change::Port, machine::theMachine.portSpace.cells.data(), endPorts_.cells.data());
    const auto* traceNow = reinterpret_cast<const uint8_t*>(machine::theMachine.traceRing.entries.data());
    const auto* traceBefore = reinterpret_cast<const uint8_t*>(traceAtStart_.data());
    for (std::size_t k = 0; k < sizeof(machine::TraceRing::entries); ++k)
        if (traceNow[k] != traceBefore[k]) Log(Change::Trace, static_cast<uint16_t>(k), traceBefore[k]);
    if (ChangedAnything(open_))
        Close(open_);
    else
        logHead_ = open_.logBegin;
}

std::size_t StepHistory::Count() {
    ForgetIfEdited(false);
    return count_;
}

bool StepHistory::StepBack() {
    if (Count() == 0) return false;
    const Entry e = Newest();
    auto* traced = reinterpret_cast<uint8_t*>(machine::theMachine.traceRing.entries.data());
    for (uint64_t p = e.logEnd; p != e.logBegin;) {
        const Change& c = At(--p);
        switch (c.kind) {
            case Change::Memory: machine::WriteByte(c.address, c.old); break;
            case Change::Port: machine::WritePort(c.address, c.old); break;
            case Change::Trace: traced[c.address % sizeof(machine::TraceRing::entries)] = c.old; break;
        }
    }
    machine::theMachine.machineState = e.state;
    // The count goes back by the step's cost; after F10 it cannot go below 0.
    const machine::TStateCounter cost = e.tStatesAfter - e.tStatesBefore;
    if (machine::theMachine.tStateCounter == e.tStatesAfter)
        machine::theMachine.tStateCounter = e.tStatesBefore;
    else
        machine::theMachine.tStateCounter = machine::theMachine.tStateCounter >= cost ? machine::theMachine.tStateCounter - cost : 0;
    // A step overwrote at most the ring entry at its head; a whole run logged
    // every entry it changed, that one included.
    machine::theMachine.traceRing.entries[e.traceHead & (machine::TraceSize - 1)] = e.traceEntry;
    machine::theMachine.traceRing.head = e.traceHead;
    machine::theMachine.traceRing.count = e.traceCount;
    machine::theMachine.traceRing.recorded = e.traceRecorded;
    machine::theMachine.runStatus = {};
    --count_;
    logHead_ = e.logBegin;
    NoteEnd();
    return true;
}

void StepHistory::BeginCommand() {
    ForgetIfEdited(false);
    inCommand_ = true;
}

void StepHistory::EndCommand() {
    inCommand_ = false;
    if (count_ > 0) TakeEndBytes();
}

void StepHistory::Reset() {
    enabled_ = true;
    inCommand_ = false;
    Clear();
    endState_ = {};
    endTraceHead_ = 0;
    endTraceCount_ = 0;
    open_ = {};
    stepOpen_ = false;
    wholeRunOpen_ = false;
}

}  // namespace debugger
