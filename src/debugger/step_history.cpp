#include "debugger/step_history.h"

#include <cstring>
#include <deque>
#include <vector>

#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"

namespace debugger {

using machine::machineState;
using machine::traceRing;

namespace {

struct Change {
    uint16_t address;
    uint8_t old;
};

struct Entry {
    machine::MachineState state{};  // before the step
    machine::TStateCounter tStatesBefore = 0;
    machine::TStateCounter tStatesAfter = 0;
    uint16_t traceHead = 0;
    uint16_t traceCount = 0;
    uint16_t traceEntry = 0;  // the ring entry at traceHead, which the step overwrites
    uint32_t traceRecorded = 0;
    // Old values, in the order they were taken: undone newest first, so a byte
    // written twice ends with its oldest value.
    std::vector<Change> memory;
    std::vector<Change> ports;
    // A whole run may go round the trace ring: its entries as they were.
    std::vector<uint16_t> traceEntries;
};

struct History {
    bool enabled = true;
    // Between BeginCommand and EndCommand nothing but the steps touches memory,
    // so the steps of one command skip the fingerprint.
    bool inCommand = false;
    std::deque<Entry> entries;
    // The machine as the newest entry left it.
    machine::MachineState endState{};
    uint16_t endTraceHead = 0;
    uint16_t endTraceCount = 0;
};
// Memory and ports as the newest entry left them, taken when a command ends:
// the test that nothing edited them since, and what a whole run compares with.
machine::Memory endMemory;
machine::PortSpace endPorts;
History history;

// The processor and the trace as the newest entry left them. An F1 or F2
// between the steps of a run changes the processor and so ends the history too.
bool ProcessorUnchanged() {
    return !history.entries.empty() && machineState == history.endState &&
           traceRing.head == history.endTraceHead && traceRing.count == history.endTraceCount;
}

bool StillValid() {
    return ProcessorUnchanged() && machine::memory == endMemory && machine::portSpace == endPorts;
}

void TakeEndBytes() {
    endMemory = machine::memory;
    endPorts = machine::portSpace;
}

void NoteEnd() {
    history.endState = machineState;
    history.endTraceHead = traceRing.head;
    history.endTraceCount = traceRing.count;
    if (!history.inCommand) TakeEndBytes();
}

// The entry for the step about to run, with the processor and trace as they are.
Entry Opened() {
    if (history.inCommand ? !ProcessorUnchanged() : !StillValid()) history.entries.clear();
    Entry e;
    e.state = machineState;
    e.tStatesBefore = machine::tStateCounter;
    e.traceHead = traceRing.head;
    e.traceCount = traceRing.count;
    e.traceEntry = traceRing.entries[traceRing.head & (machine::TraceSize - 1)];
    e.traceRecorded = traceRing.recorded;
    return e;
}

void Close(Entry&& e) {
    e.tStatesAfter = machine::tStateCounter;
    history.entries.push_back(std::move(e));
    if (history.entries.size() > StepHistoryDepth) history.entries.pop_front();
    NoteEnd();
}

// While a recorded step runs: the entry its hooks add to, and the hooks they pass on to.
Entry* current = nullptr;
machine::PortInputHook innerPortInput = nullptr;
machine::PortOutputHook innerPortOutput = nullptr;
machine::AcceptInterruptsHook innerAcceptInterrupts = nullptr;

void LogByte(uint16_t a) {
    current->memory.push_back({a, machine::ReadByte(a)});
}
void LogRange(uint16_t from, int dir, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) LogByte(static_cast<uint16_t>(from + dir * int(k)));
}

// The port prompt stores its answer in the cell, as an OUT does.
uint8_t RecordingPortInput(uint16_t port) {
    current->ports.push_back({port, machine::ReadPort(port)});
    return innerPortInput(port);
}
void RecordingPortOutput(uint16_t port, uint8_t value) {
    current->ports.push_back({port, machine::ReadPort(port)});
    innerPortOutput(port, value);
}
// An acceptance pushes PC below the SP the instruction left.
void RecordingAcceptInterrupts(uint8_t lastOpcode) {
    const uint16_t sp = machineState.sp;
    LogByte(static_cast<uint16_t>(sp - 1));
    LogByte(static_cast<uint16_t>(sp - 2));
    innerAcceptInterrupts(lastOpcode);
}

// Every byte the instruction at PC can write, taken before it runs: the stack
// around SP (pushes, calls, EX (SP)), what HL, DE and BC point at, the 16-bit
// operand after an unprefixed or a prefixed opcode, IX+d and IY+d, and the whole
// destination of a repeating block transfer or input. A superset is harmless:
// an old value written back over an unchanged byte changes nothing.
void LogInstructionTargets() {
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

bool ChangedAnything(const Entry& e) {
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

Entry wholeRun;
bool wholeRunOpen = false;

// The bytes of now that differ from before, as changes back to before; whole
// blocks that compare equal are passed over at memcmp's speed.
void Differences(const uint8_t* now, const uint8_t* before, std::vector<Change>& changes) {
    constexpr std::size_t Block = 64;
    for (std::size_t a = 0; a < machine::AddressSpace; a += Block) {
        if (std::memcmp(now + a, before + a, Block) == 0) continue;
        for (std::size_t k = a; k < a + Block; ++k)
            if (now[k] != before[k]) changes.push_back({static_cast<uint16_t>(k), before[k]});
    }
}

}  // namespace

void SetStepRecording(bool on) {
    history.enabled = on;
    if (!on) ForgetSteps();
}

void RecordedStep() {
    if (!history.enabled) {
        machine::Step();
        return;
    }
    Entry e = Opened();
    current = &e;
    if (!machineState.halted) LogInstructionTargets();
    innerPortInput = machine::PortInput;
    innerPortOutput = machine::PortOutput;
    innerAcceptInterrupts = machine::AcceptInterrupts;
    machine::PortInput = RecordingPortInput;
    machine::PortOutput = RecordingPortOutput;
    machine::AcceptInterrupts = RecordingAcceptInterrupts;
    machine::Step();
    machine::PortInput = innerPortInput;
    machine::PortOutput = innerPortOutput;
    machine::AcceptInterrupts = innerAcceptInterrupts;
    current = nullptr;
    // A halted step with no interrupt, or a non-existent opcode, changed nothing:
    // no entry, and the history stays valid.
    if (ChangedAnything(e)) Close(std::move(e));
}

void BeginWholeRun() {
    wholeRunOpen = history.enabled;
    if (!wholeRunOpen) return;
    wholeRun = Opened();
    wholeRun.traceEntries.assign(traceRing.entries.begin(), traceRing.entries.end());
    // With a history the end bytes are memory as it is now; without, they are
    // free to take it.
    if (history.entries.empty()) TakeEndBytes();
}

void EndWholeRun() {
    if (!wholeRunOpen) return;
    wholeRunOpen = false;
    Differences(machine::memory.bytes.data(), endMemory.bytes.data(), wholeRun.memory);
    Differences(machine::portSpace.cells.data(), endPorts.cells.data(), wholeRun.ports);
    const bool changed = ChangedAnything(wholeRun) ||
                         !std::equal(wholeRun.traceEntries.begin(), wholeRun.traceEntries.end(),
                                     traceRing.entries.begin());
    if (changed) Close(std::move(wholeRun));
    wholeRun = {};
}

std::size_t StepsRecorded() {
    if (!StillValid()) history.entries.clear();
    return history.entries.size();
}

bool StepBack() {
    if (StepsRecorded() == 0) return false;
    const Entry& e = history.entries.back();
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
    history.entries.pop_back();
    if (!history.entries.empty()) NoteEnd();
    return true;
}

void BeginCommand() {
    if (!StillValid()) history.entries.clear();
    history.inCommand = true;
}

void EndCommand() {
    history.inCommand = false;
    if (!history.entries.empty()) TakeEndBytes();
}

void ForgetSteps() {
    history.entries.clear();
}

void ResetStepHistory() {
    history = History{};
}

}  // namespace debugger
