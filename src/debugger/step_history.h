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
// The debugger owns one and drives it from its run loops: it opens and closes
// each step, and its step hooks report the port cells and the interrupt pushes
// a step is about to change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/machine_state.h"

namespace debugger {

// The newest entries kept; older ones are forgotten.
constexpr std::size_t StepHistoryDepth = 1024;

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
        if (current_) current_->ports.push_back({port, machine::ReadPort(port)});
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
    void Forget() { entries_.clear(); }
    // As at start-up: empty, recording on, outside any command.
    void Reset();

  private:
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

    bool ProcessorUnchanged() const;
    bool StillValid() const;
    void TakeEndBytes();
    void NoteEnd();
    Entry Opened();
    void Close(Entry&& e);
    void LogByte(uint16_t a);
    void LogRange(uint16_t from, int dir, uint32_t count);
    void LogInstructionTargets();
    bool ChangedAnything(const Entry& e) const;

    bool enabled_ = true;
    // Between BeginCommand and EndCommand nothing but the steps touches memory,
    // so the steps of one command skip the comparison with the end bytes.
    bool inCommand_ = false;
    std::deque<Entry> entries_;
    // The machine as the newest entry left it.
    machine::MachineState endState_{};
    uint16_t endTraceHead_ = 0;
    uint16_t endTraceCount_ = 0;
    // Memory and ports as the newest entry left them, taken when a command ends:
    // the test that nothing edited them since, and what a whole run compares with.
    machine::Memory endMemory_;
    machine::PortSpace endPorts_;
    // The step open now, and the whole run.
    Entry step_;
    Entry* current_ = nullptr;
    Entry wholeRun_;
    bool wholeRunOpen_ = false;
};

}  // namespace debugger
