// The free run, step out and Over's routine run on the batch loop, with or
// without memory watches; each program here runs once through them and once
// through the loops of Steps they replaced, with the
// same keys (F1, F2, a stop) at the same looks at the keyboard, and both must
// leave the same machine, trace and clock count, look at the keyboard at the
// same clock counts, and ask for port input at the same moments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugger/break_settings.h"
#include "debugger/debugger.h"
#include "debugger/memory_watches.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"
#include "machine/same_machine.h"
#include "machine/zexdoc_image.h"

namespace {

using debugger::StopReason;
using namespace machine;

void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

// What the run did at each look at the keyboard and each port question.
enum class Key { None, F1, F2, Stop };
std::map<int, Key> keys;  // by the number of the look
struct Moment {
    TStateCounter clock;
    uint16_t pc;
    uint16_t traceCount;
    uint16_t lastTraced;
    bool operator==(const Moment&) const = default;
};
std::vector<Moment> looks;
std::vector<Moment> questions;

Moment Now() {
    return {theMachine.tStateCounter, theMachine.machineState.pc, theMachine.traceRing.count,
            theMachine.traceRing.entries[(theMachine.traceRing.head - 1) & (TraceSize - 1)].address};
}
// A run that goes on past this many looks is a failed scenario, not a hang.
constexpr size_t LookLimit = 10000;
bool LookAtKeys(void* = nullptr) {
    looks.push_back(Now());
    if (looks.size() >= LookLimit) return true;
    const auto key = keys.find(static_cast<int>(looks.size()));
    if (key == keys.end()) return false;
    if (key->second == Key::F1) ToggleIntLine();
    if (key->second == Key::F2) ToggleNmiLine();
    return key->second == Key::Stop;
}
uint8_t AnswerPort(uint16_t port) {
    questions.push_back(Now());
    return static_cast<uint8_t>(port + questions.size());
}

debugger::PortAnswer AnswerPortCallback(void*, uint16_t port) {
    return {.value = AnswerPort(port)};
}

debugger::RunCallbacks Callbacks() {
    debugger::RunCallbacks callbacks;
    callbacks.portInput = AnswerPortCallback;
    callbacks.pollKeys = LookAtKeys;
    return callbacks;
}

// The hooks the run loops put in place, for the reference loops below: the
// answer stored in the port cell, interrupts accepted, the stop test with the
// debugger's conditions.
StopConditions referenceConditions;
void InstallRunHooks() {
    referenceConditions = debugger::StopConditionsOf(debugger::theDebugger.conditions);
    stepHooks.portInput = [](void*, uint16_t port) {
        const uint8_t value = AnswerPort(port);
        WritePort(port, value);
        return value;
    };
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    stepHooks.stopTest = [](void*) { TestStopAt(referenceConditions); };
    theMachine.runStatus.atStop = false;
    theMachine.runStatus.undefinedOpcode = false;
}

// The free run as a loop of Steps, the keyboard every KeyPollInterval of them.
void FreeRunBySteps() {
    InstallRunHooks();
    unsigned countdown = debugger::KeyPollInterval;
    for (;;) {
        Step();
        if (--countdown == 0) {
            countdown = debugger::KeyPollInterval;
            if (LookAtKeys()) return;
        }
        if (theMachine.runStatus.atStop || theMachine.runStatus.undefinedOpcode ||
            theMachine.machineState.halted)
            return;
    }
}

// The compare after each Step of a run with watches, as the watched loops did
// it; false when no watch is set.
// lastStepHit names the byte.
debugger::WatchHit lastStepHit;
struct StepWatch {
    debugger::WatchedBytes watched;
    StepWatch() {
        lastStepHit = {};
        watched.Take(debugger::theDebugger.watches);
    }
    bool Changed() const {
        return debugger::theDebugger.watches.Any() && watched.Changed(lastStepHit);
    }
};

// Over's routine as a loop of Steps after the CALL, with the compare after
// each when a watch is set.
void OverBySteps() {
    InstallRunHooks();
    const StepWatch watch;
    const uint16_t callerSP = theMachine.machineState.sp;
    const auto returnAddress = static_cast<uint16_t>(theMachine.machineState.pc + 3);
    Step();
    if (watch.Changed()) return;
    theMachine.traceRing.recording = false;
    unsigned countdown = debugger::KeyPollInterval;
    for (;;) {
        Step();
        if (watch.Changed()) break;
        if (theMachine.machineState.pc == returnAddress && theMachine.machineState.sp == callerSP)
            break;
        if (theMachine.runStatus.undefinedOpcode) break;
        if (--countdown == 0) {
            countdown = debugger::KeyPollInterval;
            if (LookAtKeys()) break;
        }
    }
    theMachine.traceRing.recording = true;
}

// The free run with watches as a loop of Steps.
void WatchedFreeRunBySteps() {
    InstallRunHooks();
    const StepWatch watch;
    unsigned countdown = debugger::KeyPollInterval;
    for (;;) {
        Step();
        if (watch.Changed()) return;
        if (--countdown == 0) {
            countdown = debugger::KeyPollInterval;
            if (LookAtKeys()) return;
        }
        if (theMachine.runStatus.atStop || theMachine.runStatus.undefinedOpcode ||
            theMachine.machineState.halted)
            return;
    }
}

bool AtReturn() {
    const uint8_t op = ReadByte(theMachine.machineState.pc);
    const uint8_t op2 = ReadByte(static_cast<uint16_t>(theMachine.machineState.pc + 1));
    return op == 0xC9 || (op & 0xC7) == 0xC0 || (op == 0xED && (op2 == 0x45 || op2 == 0x4D));
}

// Step out as a loop of Steps: every return looked at, with the SP it left.
void StepOutBySteps() {
    InstallRunHooks();
    const StepWatch watch;
    const uint16_t startSP = theMachine.machineState.sp;
    unsigned countdown = debugger::KeyPollInterval;
    for (;;) {
        const uint16_t sp = theMachine.machineState.sp;
        const bool ret = !theMachine.machineState.halted && AtReturn();
        Step();
        if (watch.Changed()) return;
        if (ret && theMachine.machineState.sp == static_cast<uint16_t>(sp + 2) &&
            theMachine.machineState.sp > startSP)
            return;
        if (--countdown == 0) {
            countdown = debugger::KeyPollInterval;
            if (LookAtKeys()) return;
        }
        if (theMachine.runStatus.atStop || theMachine.runStatus.undefinedOpcode ||
            theMachine.machineState.halted)
            return;
    }
}

struct Scenario {
    const char* name;
    std::function<void()> setUp;  // program, registers, breakpoints, conditions, keys
    StopReason reason;            // what the batch run reports
    size_t minimumLooks;          // pins the scenario to a run of some length
};

enum class Run { Free, Over, StepOut };

void ExpectAsUnderSteps(const Scenario& s, Run run) {
    SCOPED_TRACE(s.name);
    InitialiseMachine();
    debugger::theDebugger.conditions = {};
    debugger::theDebugger.watches.Clear();
    keys.clear();
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.sp = 0x8000;
    theMachine.machineState.intLine = false;
    s.setUp();
    const auto start = std::make_unique<Machine>(theMachine);
    const std::map<int, Key> keysToPress = keys;

    looks.clear();
    questions.clear();
    if (run == Run::Over)
        OverBySteps();
    else if (run == Run::StepOut)
        StepOutBySteps();
    else if (debugger::theDebugger.watches.Any())
        WatchedFreeRunBySteps();
    else
        FreeRunBySteps();
    const auto reference = std::make_unique<Machine>(theMachine);
    const debugger::WatchHit referenceHit = lastStepHit;
    const std::vector<Moment> referenceLooks = looks, referenceQuestions = questions;
    EXPECT_GE(looks.size(), s.minimumLooks);
    EXPECT_LT(looks.size(), LookLimit);

    theMachine = *start;
    keys = keysToPress;
    looks.clear();
    questions.clear();
    debugger::Debugger& d = debugger::theDebugger;
    const debugger::StopReport report = run == Run::Over      ? d.StepOver(Callbacks())
                                        : run == Run::StepOut ? d.StepOut(Callbacks())
                                                              : d.RunFree(Callbacks());
    EXPECT_EQ(report.reason, s.reason);
    if (report.reason == StopReason::Watch) {
        EXPECT_EQ(report.watch, referenceHit);
    }
    EXPECT_TRUE(looks == referenceLooks) << looks.size() << " looks, " << referenceLooks.size();
    EXPECT_TRUE(questions == referenceQuestions)
        << questions.size() << " questions, " << referenceQuestions.size();
    ExpectSameMachine(theMachine, *reference);
}

// 0100: IM 1; EI; L: INC B; LD A,B; OUT (7),A; JR L.   0038: INC C; EI; RETI.
void CountingLoopWithIm1Handler() {
    Load(0x0100, {0xED, 0x56, 0xFB, 0x04, 0x78, 0xD3, 0x07, 0x18, 0xFA});
    Load(0x0038, {0x0C, 0xFB, 0xED, 0x4D});
    // 0066: INC D; RETN
    Load(0x0066, {0x14, 0xED, 0x45});
}

TEST(BatchRun, FreeRunStopsWhereTheStepLoopStopped) {
    const Scenario scenarios[] = {
        {"the keyboard every 256 instructions, a stop key at the fourth look",
         [] {
             CountingLoopWithIm1Handler();
             keys[4] = Key::Stop;
         },
         StopReason::UserStop, 4},
        {"F1 raises INT during the run, a later F1 lowers it",
         [] {
             CountingLoopWithIm1Handler();
             keys[2] = Key::F1;
             keys[5] = Key::F1;
             keys[8] = Key::Stop;
         },
         StopReason::UserStop, 8},
        {"F2 requests an NMI during the run",
         [] {
             CountingLoopWithIm1Handler();
             keys[3] = Key::F2;
             keys[4] = Key::F2;
             keys[6] = Key::F2;
             keys[9] = Key::Stop;
         },
         StopReason::UserStop, 9},
        {"a breakpoint met at the end of the 256th instruction, as the keyboard is looked at",
         [] {
             // 256 NOPs at 0100-01FF, HALT after them.
             for (int a = 0x0100; a < 0x0200; ++a) WriteByte(static_cast<uint16_t>(a), 0x00);
             WriteByte(0x0200, 0x76);
             SetBreakpoint(0x0200, true);
         },
         StopReason::Breakpoint, 1},
        {"a breakpoint at the start is run past, and met after a lap",
         [] {
             Load(0x0100, {0x04, 0x18, 0xFD});  // L: INC B; JR L
             SetBreakpoint(0x0100, true);
         },
         StopReason::Breakpoint, 0},
        {"a condition on B in the middle of a batch",
         [] {
             Load(0x0100, {0x04, 0x18, 0xFD});
             debugger::theDebugger.conditions.conditions[3] = {.enabled = true, .value = 0xC3};
         },
         StopReason::Condition, 1},
        {"every input asks once per byte, with the trace up to date",
         [] {
             // L: IN A,(20); LD B,4; LD HL,9000; LD C,21; INIR; JR L
             Load(0x0100,
                  {0xDB, 0x20, 0x06, 0x04, 0x21, 0x00, 0x90, 0x0E, 0x21, 0xED, 0xB2, 0x18, 0xF3});
             keys[3] = Key::Stop;
         },
         StopReason::UserStop, 3},
        {"a program that writes over its next instruction",
         [] {
             // L: LD A,(0108); XOR 04; LD (0108),A; then at 0108 the NOP that
             // each lap turns into INC B and back; JR L
             Load(0x0100, {0x3A, 0x08, 0x01, 0xEE, 0x04, 0x32, 0x08, 0x01, 0x00, 0x18, 0xF5});
             keys[3] = Key::Stop;
         },
         StopReason::UserStop, 3},
        {"HALT with interrupts off",
         [] {
             Load(0x0100, {0x10, 0xFE, 0x76});  // DJNZ $; HALT
             Regs().b = 0x80;
         },
         StopReason::Halted, 0},
        {"an undefined opcode after a few hundred instructions",
         [] {
             Load(0x0100, {0x10, 0xFE, 0xDD, 0x00});  // DJNZ $; DD 00
         },
         StopReason::UndefinedOpcode, 0},
    };
    for (const Scenario& s : scenarios) ExpectAsUnderSteps(s, Run::Free);
}

TEST(BatchRun, OverRunsTheRoutineAsTheStepLoopDid) {
    const Scenario scenarios[] = {
        {"a long routine with inputs and a breakpoint inside, F1 and F2 while it runs",
         [] {
             // 0100: CALL 0200; NOP.  0200: LD B,0; L: IN A,(30); DJNZ L; RET.
             Load(0x0100, {0xCD, 0x00, 0x02, 0x00});
             Load(0x0200, {0x06, 0x00, 0xDB, 0x30, 0x10, 0xFC, 0xC9});
             CountingLoopWithIm1Handler();
             Load(0x0100, {0xCD, 0x00, 0x02, 0x00});
             SetBreakpoint(0x0204, true);
             theMachine.machineState.iff1 = true;
             keys[1] = Key::F1;  // the routine gets no instruction in while INT stays up
             keys[2] = Key::F2;
             keys[4] = Key::F1;
         },
         StopReason::Done, 2},
        {"HALT inside, ended by the user",
         [] {
             Load(0x0100, {0xCD, 0x00, 0x02, 0x00});
             Load(0x0200, {0x00, 0x76, 0xC9});
             keys[3] = Key::Stop;
         },
         StopReason::UserStop, 3},
        {"a breakpoint on the return address is the command's stop",
         [] {
             Load(0x0100, {0xCD, 0x00, 0x02, 0x00});
             Load(0x0200, {0x10, 0xFE, 0xC9});  // DJNZ $; RET
             SetBreakpoint(0x0103, true);
         },
         StopReason::Breakpoint, 0},
    };
    for (const Scenario& s : scenarios) ExpectAsUnderSteps(s, Run::Over);
}

TEST(BatchRun, WatchedRunsStopWhereTheStepLoopStopped) {
    const Scenario free[] = {
        {"a store after a few hundred instructions",
         [] {
             // LD HL,9000; LD A,1; L: INC B; JR NZ,L; LD (HL),A; HALT
             Load(0x0100, {0x21, 0x00, 0x90, 0x3E, 0x01, 0x04, 0x20, 0xFD, 0x77, 0x76});
             WriteByte(0x9000, 0xFF);
             debugger::theDebugger.watches.Add(0x9000, 0x9000);
         },
         StopReason::Watch, 1},
        {"a store of the same value goes on; a PUSH at the top of memory stops",
         [] {
             // LD HL,9000; LD (HL),0; L: DJNZ L; LD SP,0; PUSH HL; HALT
             Load(0x0100, {0x21, 0x00, 0x90, 0x36, 0x00, 0x10, 0xFE, 0x31, 0x00, 0x00, 0xE5, 0x76});
             debugger::theDebugger.watches.Add(0x9000, 0x9000);
             debugger::theDebugger.watches.Add(0xFFFE, 0xFFFF);
         },
         StopReason::Watch, 1},
        {"an LDIR into the middle of a long watch, and the keyboard while it runs",
         [] {
             // L: DJNZ L; DEC C; JR NZ,L; LD HL,0100; LD DE,A005; LD BC,10; LDIR; HALT
             Load(0x0100, {0x10, 0xFE, 0x0D, 0x20, 0xFB, 0x21, 0x00, 0x01, 0x11, 0x05, 0xA0, 0x01,
                           0x10, 0x00, 0xED, 0xB0, 0x76});
             Regs().c = 3;
             debugger::theDebugger.watches.Add(0xA000, 0xA03F);
             keys[1] = Key::F1;
             keys[2] = Key::F1;
         },
         StopReason::Watch, 2},
        {"an input that goes through Step writes the watched byte",
         [] {
             // LD HL,9000; LD B,2; LD C,21; INIR; HALT
             Load(0x0100, {0x21, 0x00, 0x90, 0x06, 0x02, 0x0E, 0x21, 0xED, 0xB2, 0x76});
             debugger::theDebugger.watches.Add(0x9001, 0x9001);
         },
         StopReason::Watch, 0},
        {"a breakpoint before the watched store",
         [] {
             // L: INC B; JR NZ,L; LD (9000),A; HALT
             Load(0x0100, {0x04, 0x20, 0xFD, 0x32, 0x00, 0x90, 0x76});
             Regs().a = 7;
             SetBreakpoint(0x0103, true);
             debugger::theDebugger.watches.Add(0x9000, 0x9003);
         },
         StopReason::Breakpoint, 0},
        {"a watch never written, ended by the user",
         [] {
             CountingLoopWithIm1Handler();
             debugger::theDebugger.watches.Add(0x9000, 0x9010);
             keys[3] = Key::Stop;
         },
         StopReason::UserStop, 3},
    };
    for (const Scenario& s : free) ExpectAsUnderSteps(s, Run::Free);

    const Scenario over[] = {
        {"the routine writes the watched byte after a while",
         [] {
             // 0100: CALL 0200; NOP.  0200: L: DJNZ L; LD (9000),A; RET
             Load(0x0100, {0xCD, 0x00, 0x02, 0x00});
             Load(0x0200, {0x10, 0xFE, 0x32, 0x00, 0x90, 0xC9});
             Regs().a = 9;
             debugger::theDebugger.watches.Add(0x9000, 0x9000);
         },
         StopReason::Watch, 1},
        {"the routine's pushes are not watched: it returns",
         [] {
             Load(0x0100, {0xCD, 0x00, 0x02, 0x00});
             Load(0x0200, {0xC5, 0xC1, 0x10, 0xFC, 0xC9});  // L: PUSH BC; POP BC; DJNZ L; RET
             debugger::theDebugger.watches.Add(0x9000, 0x9000);
         },
         StopReason::Done, 1},
    };
    for (const Scenario& s : over) ExpectAsUnderSteps(s, Run::Over);
}

// A routine entered at 0200 with its return address 0103 on the stack.
void InsideRoutine(std::initializer_list<uint8_t> body) {
    Load(0x0200, body);
    theMachine.machineState.pc = 0x0200;
    theMachine.machineState.sp = 0x7FFE;
    WriteWord(0x7FFE, 0x0103);
    Load(0x0103, {0x76});
}

TEST(BatchRun, StepOutStopsWhereTheStepLoopStopped) {
    const Scenario scenarios[] = {
        {"calls, pushes and returns inside do not end it; the last RET does",
         [] {
             // CALL 0300; L: PUSH BC; POP BC; DJNZ L; CALL 0300; RET.  0300: RET
             InsideRoutine({0xCD, 0x00, 0x03, 0xC5, 0xC1, 0x10, 0xFC, 0xCD, 0x00, 0x03, 0xC9});
             Load(0x0300, {0xC9});
         },
         StopReason::Done, 2},
        {"a RET cc not taken goes on, one taken to the next address ends it",
         [] {
             // L: DJNZ L; OR 1 (NZ); RET Z; RET NZ, returning to 0204 itself
             InsideRoutine({0x10, 0xFE, 0xF6, 0x01, 0xC8, 0xC0, 0x76});
             WriteWord(0x7FFE, 0x0206);
         },
         StopReason::Done, 1},
        {"RETI ends it in the batch",
         [] {
             InsideRoutine({0x10, 0xFE, 0xED, 0x4D});  // L: DJNZ L; RETI
         },
         StopReason::Done, 1},
        {"RETN ends it through Step",
         [] {
             InsideRoutine({0x10, 0xFE, 0xED, 0x45});  // L: DJNZ L; RETN
         },
         StopReason::Done, 1},
        {"a watched byte written inside",
         [] {
             // L: DJNZ L; LD (HL),A; RET
             InsideRoutine({0x10, 0xFE, 0x77, 0xC9});
             WriteRegisterPair(2, 0x9000);
             Regs().a = 4;
             debugger::theDebugger.watches.Add(0x8FF0, 0x9000);
         },
         StopReason::Watch, 1},
        {"a breakpoint inside",
         [] {
             InsideRoutine({0x10, 0xFE, 0x00, 0xC9});
             SetBreakpoint(0x0202, true);
         },
         StopReason::Breakpoint, 1},
        {"a breakpoint where it returns to",
         [] {
             InsideRoutine({0x10, 0xFE, 0xC9});
             SetBreakpoint(0x0103, true);
         },
         StopReason::Breakpoint, 1},
        {"the user ends a routine that loops",
         [] {
             InsideRoutine({0xC5, 0xC1, 0x18, 0xFC});  // L: PUSH BC; POP BC; JR L
             keys[2] = Key::Stop;
         },
         StopReason::UserStop, 2},
    };
    for (const Scenario& s : scenarios) ExpectAsUnderSteps(s, Run::StepOut);
}

}  // namespace

namespace {

// The exerciser through the debugger's free run, breakpoints on 0000 (the end)
// and 0005 (the console call, answered between runs): what it prints and its
// clock-state total are those of the Step loop.
TEST(BatchRun, ZexdocShortSelectionThroughTheFreeRun) {
    SKIP_WITHOUT_EXERCISER();
    zexdoc::Image image;
    ASSERT_EQ(zexdoc::PrepareImage(zexdoc::DefaultDirectory(), zexdoc::Selection::Short, image),
              "");
    const zexdoc::RunResult stepped = zexdoc::RunOnMachine(image);

    InitialiseMachine();
    for (int a = 0; a < 0x10000; ++a) WriteByte(static_cast<uint16_t>(a), image.bytes[a]);
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);
    std::string output;
    for (;;) {
        const StopReason reason = debugger::theDebugger.RunFree().reason;
        ASSERT_EQ(reason, StopReason::Breakpoint);
        if (theMachine.machineState.pc == 0x0000) break;
        zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, output);
    }
    EXPECT_EQ(output, stepped.output);
    EXPECT_EQ(zexdoc::CountOk(output), image.testCount);
    EXPECT_EQ(theMachine.tStateCounter, stepped.tStates);
}

}  // namespace
