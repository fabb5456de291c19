// The debugger: one object that holds what a debugging session is (the machine,
// its breakpoints, the break conditions, the memory watches, the step history,
// the last command's cost) and runs the machine for every front end: the
// screen's windows, the headless run, and any other that drives it. A front end
// never runs the machine itself or installs step hooks: it asks the debugger to
// run, passing callbacks for what the run must ask or tell (port input and
// output, the interrupt vector, a look at the keyboard), and gets a stop report
// back.
//
//   debugger::Debugger& d = debugger::theDebugger;
//   d.Reset();
//   files::LoadResult loaded = files::ReadProgramFile("prog.hex");
//   d.SetPc(0x0100);
//   d.SetBreakpoint(0x0120, true);
//   debugger::StopReport stop = d.RunFree(callbacks);   // or Step, StepOver, ...
//   if (stop.reason == debugger::StopReason::Breakpoint) ... d.Registers().a ...
//   d.StepBack();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "debugger/break_settings.h"
#include "debugger/memory_watches.h"
#include "debugger/profile.h"
#include "debugger/step_history.h"
#include "machine/batch.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace debugger {

// The free run and Over look at the keyboard once per this many steps: often
// enough that Enter, Esc, F1 and F2 act within microseconds, rarely enough that
// the test costs nothing beside the executor.
constexpr unsigned KeyPollInterval = 256;

enum class StopReason : uint8_t {
    Done,             // the step, the N steps or the routine ran to its end
    Breakpoint,       // a breakpoint at the new PC
    Condition,        // a register condition holds (also together with a breakpoint)
    Halted,           // the processor executed HALT
    UndefinedOpcode,  // a non-existent opcode; nothing of it ran
    UserStop,         // a callback ended the run (a key, Esc at a prompt)
    Watch,            // a byte of a memory watch changed
    StopAddress,      // one of the run's own stop addresses (RunLimits::stopAt) was reached
    StepLimit,        // RunLimits::steps instructions ran
    TStateLimit,      // the clock count reached RunLimits::tStates
};

// Why a run command ended, with what fired.
struct StopReport {
    StopReason reason = StopReason::Done;
    // PC after the run, and whether the processor is halted there (also when
    // something else stopped the run at the same step).
    uint16_t pc = 0;
    bool halted = false;
    // A breakpoint is set at pc (Breakpoint, and also a Condition that holds there).
    bool breakpoint = false;
    // Condition: the index of the first condition that holds (break_settings.h)
    // and the value of the register it compares.
    int condition = -1;
    uint16_t conditionValue = 0;
    // Watch: the byte that changed.
    WatchHit watch{};
    // StepOver: a taken CALL ran whole.
    bool callTaken = false;
    // The command's cost: clock states and instructions run (a halted step runs none).
    uint64_t tStates = 0;
    uint64_t instructions = 0;
};

// What the port-input callback answers: the byte the IN reads (stored into the
// port cell too, as an OUT would), and whether the run ends after this step.
struct PortAnswer {
    uint8_t value = 0xFF;
    bool stop = false;
};
// The interrupt-vector callback's answer: keep the request (with the vector as
// the callback left it) or withdraw it, and whether the run ends after this step.
struct VectorAnswer {
    bool keep = true;
    bool stop = false;
};

// What a run asks or tells its front end. Every member may stay null: the IN
// then reads the stored cell, the vector prepared is kept, nothing is shown and
// no key ends the run. context is handed to each.
struct RunCallbacks {
    void* context = nullptr;
    PortAnswer (*portInput)(void* context, uint16_t port) = nullptr;
    // IN r,(C) and IN (C), which otherwise read the stored cell without asking:
    // a front end that feeds ports (the headless run's queues) answers them here.
    PortAnswer (*portRead)(void* context, uint16_t port) = nullptr;
    // After the byte is in the cell: every OUT, OUTI/OUTD and their repeats;
    // true ends the run (UserStop) once the batch or step it came in is over.
    bool (*portOutput)(void* context, uint16_t port, uint8_t value) = nullptr;
    // A maskable interrupt in IM 0 or IM 2 asks for its vector here.
    VectorAnswer (*interruptVector)(void* context, uint16_t& vector) = nullptr;
    // The silicon processor in IM 0 asks here for the bytes of the instruction on
    // the bus (machine::StepHooks::busInstruction).
    VectorAnswer (*busInstruction)(void* context, uint32_t& bytes) = nullptr;
    // Just before and after a maskable acceptance.
    void (*interruptShown)(void* context) = nullptr;
    // Every KeyPollInterval steps of a step out or Over's routine, every
    // pollInterval steps of a free run; true ends it (UserStop). Null: the free
    // run goes in batches as large as the limits allow.
    bool (*pollKeys)(void* context) = nullptr;
    uint32_t pollInterval = KeyPollInterval;
    // The moment a run longer than one step begins (the free run, Over's routine).
    void (*longRunStarted)(void* context) = nullptr;
    // After each of the N steps of RunSteps; true ends the run (UserStop).
    bool (*afterStep)(void* context) = nullptr;
    // Execution has reached one of the addresses given to SetTraps (the BIOS
    // and BDOS of a CP/M machine): the front end answers what the program asked
    // there, before the next instruction runs, in every run command alike, Over's
    // routine included. True ends the run (UserStop). A trap is no stop of its
    // own; a breakpoint or condition at the same place still stops.
    bool (*trap)(void* context, uint16_t pc) = nullptr;
};

// What bounds a free run besides the breakpoints and conditions.
struct RunLimits {
    // The most instructions it runs (StepLimit when reached).
    uint64_t steps = UINT64_MAX;
    // It stops after the first step that brings the clock count to this (TStateLimit).
    machine::TStateCounter tStates = UINT64_MAX;
    // Addresses that end the run when PC reaches one (StopAddress), for this run
    // only: not breakpoints, and the breakpoints set stay as they are.
    std::span<const uint16_t> stopAt{};
};

// What the last command cost: its clock states and the instructions it ran
// (a halted step runs none). F10 zeroes the running total, not this.
struct CommandCost {
    uint64_t tStates = 0;
    uint64_t instructions = 0;
    bool measured = false;  // a command has run
};

class Debugger {
  public:
    // Over the one machine: the executor runs machine::theMachine by name.
    Debugger() : machine_(machine::theMachine) {}
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // The session as at start-up: labels, conditions, watches, history, cost and
    // profile cleared, profiling off, recording on. The machine is left as it is
    // (machine::InitialiseMachine).
    void Reset();

    // --- the machine -------------------------------------------------------
    machine::Machine& Machine() { return machine_; }
    machine::MachineState& Processor() { return machine_.machineState; }
    machine::RegisterSet& Registers() { return machine_.machineState.registerSets[0]; }
    void SetPc(uint16_t pc) { machine_.machineState.pc = pc; }
    void SetSp(uint16_t sp) { machine_.machineState.sp = sp; }
    uint8_t ReadMemory(uint16_t address) const { return machine_.memory.bytes[address]; }
    void WriteMemory(uint16_t address, uint8_t value) { machine_.memory.bytes[address] = value; }
    uint8_t ReadPort(uint16_t port) const { return machine_.portSpace.cells[port]; }
    void WritePort(uint16_t port, uint8_t value) { machine_.portSpace.cells[port] = value; }
    bool IsBreakpoint(uint16_t address) const {
        return (machine_.breakpointMap.set[address] & 1) != 0;
    }
    void SetBreakpoint(uint16_t address, bool on) { machine::SetBreakpoint(address, on); }
    // The addresses the runs' trap callback answers, in place of any given
    // before (none: no traps). Marked in the breakpoint map beside the user's
    // breakpoints, which they leave alone; a machine reset clears them.
    void SetTraps(std::span<const uint16_t> addresses);
    bool HasTraps() const { return hasTraps_; }
    // The processor the machine runs as: the documented one or the silicon one
    // with the undocumented forms.
    machine::Mode ProcessorMode() const { return machine::processorMode; }
    // Switching keeps every register and byte.
    void SetProcessorMode(machine::Mode mode) { machine::processorMode = mode; }
    // The loaded program's labels (empty when it brought none). A load fills
    // the table it is handed, which clears it first.
    const z80text::SymbolTable& Labels() const { return labels_; }
    z80text::SymbolTable& Labels() { return labels_; }
    // The machine's memory as the processor now chosen reads it, for the
    // disassembler, with the labels given (null: addresses in hexadecimal).
    z80text::CodeSource Code(const z80text::SymbolTable* labels) const;
    // The processor's reset: control registers cleared, the clock count, the
    // profile and the trace emptied, the step history forgotten; memory, ports
    // and the other registers stay.
    void ResetProcessor();

    // --- what stops a run --------------------------------------------------
    // The register conditions; the configuration record keeps them between sessions.
    BreakSettings conditions;
    MemoryWatches watches;

    // --- runs: each returns why it stopped ------------------------------------
    // One instruction (or, while halted, only the interrupt and stop checks).
    StopReport Step(const RunCallbacks& callbacks = {});
    // A taken CALL or CALL cc runs to its return to this caller, with the trace
    // off and breakpoints, conditions, HALT and the interrupt keys not counting;
    // only the return, a watch, a non-existent opcode or the user ends it. Any
    // other instruction is a single step. The report's callTaken tells which.
    StopReport StepOver(const RunCallbacks& callbacks = {});
    // count steps (0 means 65,536); callbacks.afterStep runs after each. Stops at
    // a breakpoint, a condition or a watch, not at HALT or an undefined opcode
    // (the steps then change nothing, as single steps would).
    StopReport RunSteps(uint16_t count, const RunCallbacks& callbacks = {});
    // Until a breakpoint, a condition, a watch, HALT, a non-existent opcode, the
    // user, or one of the limits.
    StopReport RunFree(const RunCallbacks& callbacks = {}, const RunLimits& limits = {});
    // Until the routine running now returns to its caller: the first taken RET,
    // RET cc, RETI or RETN after which SP is above the SP at the start, so that
    // calls and pushes inside the routine do not end it. Otherwise it stops as
    // the free run does.
    StopReport StepOut(const RunCallbacks& callbacks = {});
    // The free run until PC reaches address, which is reported as Done; a
    // breakpoint set there stays, and stops elsewhere are reported as such.
    StopReport RunTo(uint16_t address, const RunCallbacks& callbacks = {});

    // --- after a run ----------------------------------------------------------
    const CommandCost& LastCommandCost() const { return lastCost_; }
    void SetLastCommandCost(const CommandCost& cost) { lastCost_ = cost; }
    // Entries that a step back can undo now (0 after a load, a reset or an edit).
    std::size_t StepsRecorded() { return history_.Count(); }
    // Undoes the newest recorded step or run. False when there is none.
    bool StepBack() { return history_.StepBack(); }
    // After a StepBack that found nothing: true when the history's limit dropped
    // the older steps, false when a load, a reset or an edit ended it.
    bool OlderStepsDropped() const { return history_.OlderStepsDropped(); }
    // False turns step recording off (a run with no step back); the history is
    // then forgotten.
    void SetStepRecording(bool on) { history_.SetRecording(on); }

    // --- the profile ----------------------------------------------------------
    // While it is on, every run adds each instruction's cost and the calls it
    // makes to the profile (debugger/profile.h), which keeps adding up until
    // it is cleared; a profiled free run goes at a little over half the speed
    // of one without. Off, the runs pay nothing for it. Switching keeps what
    // was counted.
    void SetProfiling(bool on);
    bool Profiling() const { return profiling_; }
    Profile& CurrentProfile();

  private:
    class RunScope;
    friend class RunScope;
    template <bool Watching>
    bool CountedStep();
    bool RecordedStep();
    void ExecuteStep();
    machine::BatchResult FreeBatch(uint32_t limit);
    bool LongRunStep();
    // A breakpoint, a condition, HALT, an undefined opcode or a callback's
    // request ended the last step.
    bool MachineStopped() const;
    // The limit of the run in progress it has reached, if any.
    std::optional<StopReason> LimitReached(const RunLimits& limits) const;
    StopReport FreeLoop(const RunLimits& limits);
    StopReport WatchedFreeLoop(const RunLimits& limits);
    template <bool Watching>
    StopReport StepOutLoop(const RunLimits&);
    StopReport WatchedRoutine(uint16_t returnAddress, uint16_t callerSP);
    StopReport BatchedRoutine(uint16_t returnAddress, uint16_t callerSP);
    StopReport Finish(StopReason reason);
    StopReport RunLong(bool stepOut, const RunLimits& limits);
    StopReason ReasonFromStatus() const;
    bool Poll();
    unsigned FreeRunPollInterval() const;

    // The step hooks of a run: they ask the callbacks and keep the history.
    static machine::StepHooks RunHooks(Debugger* self);
    static uint8_t PortInputHook(void* self, uint16_t port);
    static uint8_t PortReadHook(void* self, uint16_t port);
    static void PortOutputHook(void* self, uint16_t port, uint8_t value);
    static void AcceptInterruptsHook(void* self, uint8_t lastOpcode);
    static bool InterruptVectorHook(void* self, uint16_t& vector);
    static bool BusInstructionHook(void* self, uint32_t& bytes);
    static void InterruptShownHook(void* self);
    static void StopTestHook(void* self);
    void AnswerTrap();

    machine::Machine& machine_;
    z80text::SymbolTable labels_{};
    StepHistory history_;
    // Made on the first use: most sessions never profile.
    std::unique_ptr<Profile> profile_;
    bool profiling_ = false;
    CommandCost lastCost_;
    // Between the steps of the run in progress.
    const RunCallbacks* callbacks_ = nullptr;
    machine::StopConditions stopConditions_;
    WatchedBytes watched_;
    // The batch loop's copy of the watches, and step out's return test, for
    // the long run in progress.
    machine::BatchWatches batchWatches_;
    machine::StepOutCheck stepOut_;
    WatchHit watchHit_;
    bool watchStop_ = false;
    bool stopRequested_ = false;
    bool hasTraps_ = false;
    uint64_t instructions_ = 0;
    machine::TStateCounter startStates_ = 0;
};

// The program's one debugger, over the one machine. main hands it to the front
// end it starts (the screen, the headless run, the editor protocol), which
// passes it on to what it calls; the test listener resets it before each test.
inline Debugger theDebugger;

}  // namespace debugger
