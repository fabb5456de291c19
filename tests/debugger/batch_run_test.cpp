// The free run and Over's routine run on the batch loop; each program here runs
// once through them and once through the loops of Steps they replaced, with the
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
            theMachine.traceRing.entries[(theMachine.traceRing.head - 1) & (TraceSize - 1)]};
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

// Over's routine as a loop of Steps after the CALL.
void OverBySteps() {
    InstallRunHooks();
    const uint16_t callerSP = theMachine.machineState.sp;
    const auto returnAddress = static_cast<uint16_t>(theMachine.machineState.pc + 3);
    Step();
    theMachine.traceRing.recording = false;
    unsigned countdown = debugger::KeyPollInterval;
    for (;;) {
        Step();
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

struct Scenario {
    const char* name;
    std::function<void()> setUp;  // program, registers, breakpoints, conditions, keys
    StopReason reason;            // what the batch run reports
    size_t minimumLooks;          // pins the scenario to a run of some length
};

void ExpectAsUnderSteps(const Scenario& s, bool over) {
    SCOPED_TRACE(s.name);
    InitialiseMachine();
    debugger::theDebugger.conditions = {};
    keys.clear();
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.sp = 0x8000;
    theMachine.machineState.intLine = false;
    s.setUp();
    const auto start = std::make_unique<Machine>(theMachine);
    const std::map<int, Key> keysToPress = keys;

    looks.clear();
    questions.clear();
    if (over)
        OverBySteps();
    else
        FreeRunBySteps();
    const auto reference = std::make_unique<Machine>(theMachine);
    const std::vector<Moment> referenceLooks = looks, referenceQuestions = questions;
    EXPECT_GE(looks.size(), s.minimumLooks);
    EXPECT_LT(looks.size(), LookLimit);

    theMachine = *start;
    keys = keysToPress;
    looks.clear();
    questions.clear();
    const StopReason reason = over ? debugger::theDebugger.StepOver(Callbacks()).reason
                                   : debugger::theDebugger.RunFree(Callbacks()).reason;
    EXPECT_EQ(reason, s.reason);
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
    for (const Scenario& s : scenarios) ExpectAsUnderSteps(s, false);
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
    for (const Scenario& s : scenarios) ExpectAsUnderSteps(s, true);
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
