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
#pragma once

#include <cstddef>
#include <cstdint>

namespace debugger {

// The newest entries kept; older ones are forgotten.
constexpr std::size_t StepHistoryDepth = 1024;

// False turns the recording off (the headless run needs none); the history is
// then forgotten.
void SetStepRecording(bool on);

// Around every run command: only the command's own steps change memory
// between the two, so they are checked for edits once, not at every step.
void BeginCommand();
void EndCommand();
class CommandRecording {
  public:
    CommandRecording() { BeginCommand(); }
    ~CommandRecording() { EndCommand(); }
    CommandRecording(const CommandRecording&) = delete;
    CommandRecording& operator=(const CommandRecording&) = delete;
};

// One machine::Step with its changes recorded, through the hooks in place.
void RecordedStep();

// Around a run that records as one entry.
void BeginWholeRun();
void EndWholeRun();

// Entries that a step back can undo now (0 after a load, a reset or an edit).
std::size_t StepsRecorded();
// Undoes the newest entry: registers, flags, memory, ports, the clock count and
// the trace as they were before it. False when there is none.
bool StepBack();
void ForgetSteps();
// The history as at start-up: empty, recording on, outside any command.
void ResetStepHistory();

}  // namespace debugger
