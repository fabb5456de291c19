#include "debugger/step_history.h"

#include <algorithm>
#include <cstring>

#include "machine/executor.h"
#include "machine/machine_state.h"

namespace debugger {

using machine::machineState;
using machine::traceRing;

// The processor and the trace as the newest entry left them. An F1 or F2
// between the steps of a run changes the processor and so ends the history too.
bool StepHistory::ProcessorUnchanged() const {
    return !entries_.empty() && machineState == endState_ && traceRing.head == endTraceHead_ &&
           traceRing.count == endTraceCount_;
}

bool StepHistory::StillValid() const {
    return ProcessorUnchanged() && machine::memory == endMemory_ && machine::portSpace == endPorts_;
}

void StepHistory::TakeEndBytes() {
    endMemory_ = machine::memory;
    endPorts_ = machine::portSpace;
}

void StepHistory::NoteEnd() {
    endState_ = machineState;
    endTraceHead_ = traceRing.head;
    endTraceCount_ = traceRing.count;
    if (!inCommand_) TakeEndBytes();
}

// The entry for the step about to run, with the processor and trace as they are.
StepHistory::Entry StepHistory::Opened() {
    if (inCommand_ ? !ProcessorUnchanged() : !StillValid()) entries_.clear();
    Entry e;
    e.state = machineState;
    e.tStatesBefore = machine::tStateCounter;
    e.traceHead = traceRing.head;
    e.traceCount = traceRing.count;
    e.traceEntry = traceRing.entries[traceRing.head & (machine::TraceSize - 1)];
    e.traceRecorded = traceRing.recorded;
    return e;
}

void StepHistory::Close(Entry&& e) {
    e.tStatesAfter = machine::tStateCounter;
    entries_.push_back(std::move(e));
    if (entries_.size() > StepHistoryDepth) entries_.pop_front();
    NoteEnd();
}

void StepHistory::LogByte(uint16_t a) {
    current_->memory.push_back({a, machine::ReadByte(a)});
}

void StepHistory::LogRange(uint16_t from, int dir, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) LogByte(static_cast<uint16_t>(from + dir * int(k)));
}

// An acceptance pushes PC below the SP the instruction left.
void StepHistory::NoteInterruptPush() {
    if (!current_) return;
    const uint16_t sp = machineState.sp;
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
    const uint16_t pc = machineState.pc;
    const uint16_t sp = machineState.sp;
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
    LogByte(static_cast<uint16_t>(machineState.ix + d));
    LogByte(static_cast<uint16_t>(machineState.iy + d));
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
    if (!(machineState == e.state) || machine::tStateCounter != e.tStatesBefore ||
        traceRing.head != e.traceHead || traceRing.count != e.traceCount ||
        traceRing.recorded != e.traceRecorded)
        return true;
    for (const Change& c : e.memory)
        if (machine::ReadByte(c.address) != c.old) return true;
    for (const Change& c : e.ports)
        if (machine::ReadPort(c.address) != c.old) return true;
    return false;
}

namespace {

// The bytes of now that differ from before, as changes back to before; whole
// blocks that compare equal are passed over at memcmp's speed.
template <typename Change>
void Differences(const uint8_t* now, const uint8_t* before, std::vector<Change>& changes) {
    constexpr std::size_t Block = 64;
    for (std::size_t a = 0; a < machine::AddressSpace; a += Block) {
        if (std::memcmp(now + a, before + a, Block) == 0) continue;
        for (std::size_t k = a; k < a + Block; ++k)
            if (now[k] != before[k]) changes.push_back({static_cast<uint16_t>(k), before[k]});
    }
}

}  // namespace

void StepHistory::SetRecording(bool on) {
    enabled_ = on;
    if (!on) Forget();
}

void StepHistory::BeginStep() {
    if (!enabled_) return;
    step_ = Opened();
    current_ = &step_;
    if (!machineState.halted) LogInstructionTargets();
}

void StepHistory::EndStep() {
    if (!current_) return;
    current_ = nullptr;
    // A halted step with no interrupt, or a non-existent opcode, changed nothing:
    // no entry, and the history stays valid.
    if (ChangedAnything(step_)) Close(std::move(step_));
    step_ = {};
}

void StepHistory::BeginWholeRun() {
    wholeRunOpen_ = enabled_;
    if (!wholeRunOpen_) return;
    wholeRun_ = Opened();
    wholeRun_.traceEntries.assign(traceRing.entries.begin(), traceRing.entries.end());
    // With a history the end bytes are memory as it is now; without, they are
    // free to take it.
    if (entries_.empty()) TakeEndBytes();
}

void StepHistory::EndWholeRun() {
    if (!wholeRunOpen_) return;
    wholeRunOpen_ = false;
    Differences(machine::memory.bytes.data(), endMemory_.bytes.data(), wholeRun_.memory);
    Differences(machine::portSpace.cells.data(), endPorts_.cells.data(), wholeRun_.ports);
    const bool changed = ChangedAnything(wholeRun_) ||
                         !std::equal(wholeRun_.traceEntries.begin(), wholeRun_.traceEntries.end(),
                                     traceRing.entries.begin());
    if (changed) Close(std::move(wholeRun_));
    wholeRun_ = {};
}

std::size_t StepHistory::Count() {
    if (!StillValid()) entries_.clear();
    return entries_.size();
}

bool StepHistory::StepBack() {
    if (Count() == 0) return false;
    const Entry& e = entries_.back();
    for (auto c = e.memory.rbegin(); c != e.memory.rend(); ++c) machine::WriteByte(c->address, c->old);
    for (auto c = e.ports.rbegin(); c != e.ports.rend(); ++c) machine::WritePort(c->address, c->old);
    machineState = e.state;
    // The count goes back by the step's cost; after F10 it cannot go below 0.
    const machine::TStateCounter cost = e.tStatesAfter - e.tStatesBefore;
    if (machine::tStateCounter == e.tStatesAfter)
        machine::tStateCounter = e.tStatesBefore;
    else
        machine::tStateCounter = machine::tStateCounter >= cost ? machine::tStateCounter - cost : 0;
    if (!e.traceEntries.empty())
        std::copy(e.traceEntries.begin(), e.traceEntries.end(), traceRing.entries.begin());
    else
        traceRing.entries[e.traceHead & (machine::TraceSize - 1)] = e.traceEntry;
    traceRing.head = e.traceHead;
    traceRing.count = e.traceCount;
    traceRing.recorded = e.traceRecorded;
    machine::runStatus = {};
    entries_.pop_back();
    if (!entries_.empty()) NoteEnd();
    return true;
}

void StepHistory::BeginCommand() {
    if (!StillValid()) entries_.clear();
    inCommand_ = true;
}

void StepHistory::EndCommand() {
    inCommand_ = false;
    if (!entries_.empty()) TakeEndBytes();
}

void StepHistory::Reset() {
    enabled_ = true;
    inCommand_ = false;
    entries_.clear();
    endState_ = {};
    endTraceHead_ = 0;
    endTraceCount_ = 0;
    step_ = {};
    current_ = nullptr;
    wholeRun_ = {};
    wholeRunOpen_ = false;
}

}  // namespace debugger
