// Step back: what each recorded step changed, so that it can be undone. An
// entry holds the processor as it was before the step and the old value of
// every memory byte and port cell the step may have written, never a copy of
// memory. The runs that show each step (Step, Nstep, Over on anything but a
// taken CALL) record instruction by instruction; the runs that go on by
// themselves (Go, the run to an address, Over's routine, step out) record the
// whole run as one entry, by comparing memory and ports with the state at
// their start, so their loops stay as fast as without it.
//
// Besides the entries the history keeps one copy of memory and ports as its
// newest entry left them, taken when a command ends: a run command compares
// memory with it once at its start, to find an edit, and a whole run once at its
// end, to find what it changed.
//
// The history holds only while the machine is exactly as its newest entry left
// it: a load, a reset or any edit of registers, memory or ports in between
// starts it afresh, so a step back never goes past one of them.
//
// It is bounded twice: at most StepHistoryDepth entries, and at most
// ChangeLogBytes of old values for all of them together (a block move over the
// whole memory logs 64 K of them); the oldest entries go first. Nothing is
// allocated per step: the entries sit in a fixed ring, the old values in one
// log allocated at the first recorded step.
//
// The debugger owns one and drives it from its run loops: it opens and closes
// each step, and its step hooks report the port cells and the interrupt pushes
// a step is about to change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/machine_state.h"

namespace debugger {

// The newest entries kept; older ones are forgotten.
constexpr std::size_t StepHistoryDepth = 1024;
// The room for old values, 4 bytes each.
constexpr std::size_t ChangeLogBytes = std::size_t{16} << 20;

class StepHistory {
  public:
    // False turns the recording off (the headless run needs none); the history is
    // then forgotten.
    void SetRecording(bool on);

    // Around every run command: only the command's own steps change memory
    // between the two, so they are checked for edits once, not at every step.
    void BeginCommand();
    void EndCommand();

    // Around one machine::Step.
    void BeginStep();
    void EndStep();
    // While a step is open, before its hooks change them: the port cell the step
    // writes (an OUT, or an IN's answer stored in the cell), and the two stack
    // bytes an interrupt acceptance is about to push.
    void NotePort(uint16_t port) {
        if (stepOpen_) Log(Change::Port, port, machine::ReadPort(port));
    }
    void NoteInterruptPush();

    // Around a run that records as one entry.
    void BeginWholeRun();
    void EndWholeRun();

    // Entries that a step back can undo now (0 after a load, a reset or an edit).
    std::size_t Count();
    // Undoes the newest entry: registers, flags, memory, ports, the clock count and
    // the trace as they were before it. False when there is none.
    bool StepBack();
    // Older entries were dropped for room since the history began: when no entry
    // is left, a limit ended it, not a load, a reset or an edit.
    bool OlderStepsDropped() const { return olderDropped_; }
    void Forget() { Clear(); }
    // As at start-up: empty, recording on, outside any command.
    void Reset();

  private:
    // One old value: a memory byte, a port cell, or one byte of a trace ring
    // entry (a whole run may go round the ring), whose address is then its
    // offset in the ring's entries.
    struct Change {
        enum Kind : uint8_t { Memory, Port, Trace };
        uint16_t address;
        uint8_t old;
        Kind kind;
    };
    static constexpr std::size_t LogCapacity = ChangeLogBytes / sizeof(Change);

    struct Entry {
        machine::MachineState state{};  // before the step
        machine::TStateCounter tStatesBefore = 0;
        machine::TStateCounter tStatesAfter = 0;
        uint16_t traceHead = 0;
        uint16_t traceCount = 0;
        machine::TraceEntry traceEntry{};  // the ring entry at traceHead, which the step overwrites
        uint32_t traceRecorded = 0;
        // Its old values: log positions [logBegin, logEnd), in the order they were
        // taken. Undone newest first, so a byte written twice ends with its oldest value.
        uint64_t logBegin = 0;
        uint64_t logEnd = 0;
    };

    void Clear();
    bool ProcessorAsLeft() const;
    void ForgetIfEdited(bool processorOnly);
    void TakeEndBytes();
    void NoteEnd();
    void Open(Entry& e);
    void Close(const Entry& e);
    void DropOldest();
    void Log(Change::Kind kind, uint16_t address, uint8_t old);
    void LogByte(uint16_t a) { Log(Change::Memory, a, machine::ReadByte(a)); }
    void LogRange(uint16_t from, int dir, uint32_t count);
    void LogInstructionTargets();
    void LogDifferences(Change::Kind kind, const uint8_t* now, const uint8_t* before);
    bool ChangedAnything(const Entry& e) const;
    const Change& At(uint64_t position) const { return log_[position % LogCapacity]; }
    Entry& Newest() { return entries_[(first_ + count_ - 1) % StepHistoryDepth]; }

    bool enabled_ = true;
    // Between BeginCommand and EndCommand nothing but the steps touches memory,
    // so the steps of one command skip the comparison with the end bytes.
    bool inCommand_ = false;
    // The entries, oldest at first_.
    std::array<Entry, StepHistoryDepth> entries_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    bool olderDropped_ = false;
    // The old values of every entry, a ring: positions count up for ever, the
    // live ones are [logTail_, logHead_).
    std::unique_ptr<Change[]> log_;
    uint64_t logTail_ = 0;
    uint64_t logHead_ = 0;
    // The machine as the newest entry left it.
    machine::MachineState endState_{};
    uint16_t endTraceHead_ = 0;
    uint16_t endTraceCount_ = 0;
    // Memory and ports as the newest entry left them, taken when a command ends:
    // the test that nothing edited them since, and what a whole run compares with.
    machine::Memory endMemory_;
    machine::PortSpace endPorts_;
    // The step or the whole run open now, and the trace ring as the whole run
    // found it.
    Entry open_{};
    bool stepOpen_ = false;
    bool wholeRunOpen_ = false;
    std::array<machine::TraceEntry, machine::TraceSize> traceAtStart_{};
};

}  // namespace debugger
