// The run loops without a screen: each stop reason, the callbacks they call and
// when, Over's routine, the run to an address, and the reset.
#include "debugger/debugger.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "debugger/break_settings.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"

namespace {

using debugger::StopReason;
using namespace machine;

void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    uint16_t a = at;
    for (uint8_t b : bytes) WriteByte(a++, b);
    theMachine.machineState.pc = at;
}

int polls = 0;
int stopAtPoll = 0;
bool CountPolls(void*) {
    return ++polls == stopAtPoll;
}

class RunLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theMachine.machineState.sp = 0x8000;
        polls = 0;
        stopAtPoll = 0;
    }
};

TEST_F(RunLoopTest, EachStopOfTheFreeRunIsNamed) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> code;
        StopReason reason;
        uint16_t pc;
    } const cases[] = {
        {"HALT", {0x00, 0x00, 0x76}, StopReason::Halted, 0x0103},
        {"undefined opcode (ED 00) runs nothing", {0x00, 0xED, 0x00}, StopReason::UndefinedOpcode,
         0x0101},
        {"breakpoint at 0104", {0x00, 0x00, 0x00, 0x00, 0x18, 0xFE}, StopReason::Breakpoint, 0x0104},
        {"A=05 condition", {0x3E, 0x05, 0x18, 0xFE}, StopReason::Condition, 0x0102},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        debugger::theDebugger.conditions = {};
        Load(0x0100, c.code);
        SetBreakpoint(0x0104, true);
        debugger::theDebugger.conditions.conditions[1] = {.enabled = true, .value = 0x05};
        EXPECT_EQ(debugger::theDebugger.RunFree().reason, c.reason) << c.what;
        EXPECT_EQ(theMachine.machineState.pc, c.pc) << c.what;
    }
}

TEST_F(RunLoopTest, TheKeyboardIsAskedEvery256StepsAndCanEndTheRun) {
    Load(0x0100, {0x18, 0xFE});  // JR $: 12 clock states a step
    stopAtPoll = 3;
    debugger::RunCallbacks callbacks;
    callbacks.pollKeys = CountPolls;
    EXPECT_EQ(debugger::theDebugger.RunFree(callbacks).reason, StopReason::UserStop);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(theMachine.tStateCounter, 3u * debugger::KeyPollInterval * 12);
}

debugger::PortAnswer AnswerAndStop(void*, uint16_t port) {
    return {.value = static_cast<uint8_t>(port + 1), .stop = true};
}

TEST_F(RunLoopTest, PortInputComesFromTheCallbackWhichMayEndTheRun) {
    Load(0x0100, {0xDB, 0x41, 0x18, 0xFE});  // IN A,(41); JR $
    debugger::RunCallbacks callbacks;
    callbacks.portInput = AnswerAndStop;
    EXPECT_EQ(debugger::theDebugger.RunFree(callbacks).reason, StopReason::UserStop);
    EXPECT_EQ(Regs().a, 0x42);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    // The run's callbacks end with it: the machine's neutral hooks are back.
    EXPECT_EQ(stepHooks.portInput, NeutralHooks().portInput);
    EXPECT_EQ(stepHooks.stopTest, NeutralHooks().stopTest);
    EXPECT_EQ(ReadPort(0x41), 0x42) << "the answer is stored in the port cell";
}

TEST_F(RunLoopTest, OverRunsANestedRoutineToItsReturnUnrecorded) {
    // 0100 CALL 0200; 0103 HALT. 0200 PUSH BC; CALL 0300; POP BC; RET. 0300 RET.
    Load(0x0200, {0xC5, 0xCD, 0x00, 0x03, 0xC1, 0xC9});
    Load(0x0300, {0xC9});
    Load(0x0100, {0xCD, 0x00, 0x02, 0x76});
    SetBreakpoint(0x0300, true);  // a breakpoint inside does not count
    const debugger::StopReport over = debugger::theDebugger.StepOver();
    EXPECT_EQ(over.reason, StopReason::Done);
    EXPECT_TRUE(over.callTaken);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);
    EXPECT_EQ(theMachine.traceRing.count, 1);  // the CALL itself, nothing of the routine
    EXPECT_TRUE(theMachine.traceRing.recording);
    EXPECT_EQ(theMachine.tStateCounter, 17u + 11 + 17 + 10 + 10 + 10);
}

// The silicon processor steps LDIR one repetition at a time; Over runs the
// rest of it, as it runs a routine, and stops at the instruction after it.
TEST_F(RunLoopTest, OverRunsASiliconBlockRepeatToItsEnd) {
    processorMode = Mode::Silicon;
    Load(0x0200, {0x11, 0x22, 0x33, 0x44});
    Load(0x0100, {0xED, 0xB0, 0x76});  // LDIR; HALT
    auto set = [] {
        theMachine.machineState.pc = 0x0100;
        Regs().h = 0x02, Regs().l = 0x00;
        Regs().d = 0x03, Regs().e = 0x00;
        Regs().b = 0x00, Regs().c = 0x04;
        theMachine.tStateCounter = 0;
    };
    set();
    debugger::theDebugger.Step();
    EXPECT_EQ(theMachine.machineState.pc, 0x0100) << "Step: one repetition";
    set();
    const debugger::StopReport over = debugger::theDebugger.StepOver();
    processorMode = Mode::Documented;
    EXPECT_EQ(over.reason, StopReason::Done);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_EQ(Regs().c, 0x00);
    EXPECT_EQ(ReadByte(0x0303), 0x44);
    EXPECT_EQ(theMachine.tStateCounter, 21u * 3 + 16);
}

TEST_F(RunLoopTest, OverOfANonCallIsOneStepAndARoutineThatNeverReturnsEndsByTheUser) {
    Load(0x0100, {0x3E, 0x07});  // LD A,7
    const debugger::StopReport single = debugger::theDebugger.StepOver();
    EXPECT_EQ(single.reason, StopReason::Done);
    EXPECT_FALSE(single.callTaken);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);

    Load(0x0200, {0x18, 0xFE});              // JR $
    Load(0x0100, {0xCD, 0x00, 0x02, 0x76});  // CALL 0200
    stopAtPoll = 2;
    debugger::RunCallbacks callbacks;
    callbacks.pollKeys = CountPolls;
    const debugger::StopReport stopped = debugger::theDebugger.StepOver(callbacks);
    EXPECT_EQ(stopped.reason, StopReason::UserStop);
    EXPECT_TRUE(stopped.callTaken);
    EXPECT_EQ(theMachine.machineState.pc, 0x0200);
    EXPECT_TRUE(theMachine.traceRing.recording);
}

TEST_F(RunLoopTest, RunToStopsThereAndKeepsOnlyABreakpointThatWasThere) {
    for (bool hadOne : {false, true}) {
        InitialiseMachine();
        Load(0x0100, {0x00, 0x00, 0x00, 0x18, 0xFE});
        SetBreakpoint(0x0102, hadOne);
        EXPECT_EQ(debugger::theDebugger.RunTo(0x0102).reason, StopReason::Done) << hadOne;
        EXPECT_EQ(theMachine.machineState.pc, 0x0102);
        EXPECT_EQ(IsBreakpoint(0x0102), hadOne);
    }
}

bool stopAfterStep = false;
int stepsSeen = 0;
bool CountSteps(void*) {
    ++stepsSeen;
    return stopAfterStep && stepsSeen == 2;
}

TEST_F(RunLoopTest, StepsRunTheirCountOrUntilTheCallerOrABreakpointEndsThem) {
    Load(0x0100, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    stepsSeen = 0;
    stopAfterStep = false;
    EXPECT_EQ(debugger::theDebugger.RunSteps(5, {.afterStep = CountSteps}).reason, StopReason::Done);
    EXPECT_EQ(stepsSeen, 5);
    EXPECT_EQ(theMachine.machineState.pc, 0x0105);

    Load(0x0100, {0x00, 0x00, 0x00, 0x00});
    stepsSeen = 0;
    stopAfterStep = true;
    EXPECT_EQ(debugger::theDebugger.RunSteps(5, {.afterStep = CountSteps}).reason, StopReason::UserStop);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);

    Load(0x0100, {0x00, 0x00, 0x00, 0x00});
    SetBreakpoint(0x0103, true);
    stepsSeen = 0;
    stopAfterStep = false;
    EXPECT_EQ(debugger::theDebugger.RunSteps(0, {.afterStep = CountSteps}).reason, StopReason::Breakpoint);
    EXPECT_EQ(stepsSeen, 3);
}

TEST_F(RunLoopTest, ResetClearsTheControlRegistersTheClockAndTheTraceOnly) {
    Load(0x0100, {0x3E, 0x12, 0xED, 0x56, 0x76});  // LD A,12; IM 1; HALT
    debugger::theDebugger.RunFree();
    ASSERT_TRUE(theMachine.machineState.halted);
    theMachine.machineState.iff1 = true;
    WriteByte(0x4000, 0x99);
    debugger::theDebugger.ResetProcessor();
    EXPECT_EQ(theMachine.machineState.pc, 0x0000);
    EXPECT_EQ(theMachine.machineState.interruptMode, 0);
    EXPECT_FALSE(theMachine.machineState.iff1 || theMachine.machineState.halted);
    EXPECT_EQ(theMachine.tStateCounter, 0u);
    EXPECT_EQ(theMachine.traceRing.count, 0);
    EXPECT_EQ(Regs().a, 0x12);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);
    EXPECT_EQ(ReadByte(0x4000), 0x99);
}

TEST_F(RunLoopTest, BreakSettingsGoToTheRecordAndBack) {
    debugger::theDebugger.conditions.conditions[0] = {.enabled = true, .value = 0x00C5};
    debugger::theDebugger.conditions.conditions[10] = {.enabled = false, .value = 0xBEEF};
    files::BreakConditionTable table{};
    debugger::StoreBreakSettings(debugger::theDebugger.conditions, table);
    EXPECT_EQ(table[0].enabled, 1);
    EXPECT_EQ(table[0].kind, files::BreakByte);
    EXPECT_EQ(table[10].kind, files::BreakWord);
    EXPECT_EQ(uint16_t(table[10].value), 0xBEEF);
    const debugger::BreakSettings back = debugger::LoadBreakSettings(table);
    for (int k = 0; k < debugger::BreakConditionCount; ++k) {
        EXPECT_EQ(back.conditions[k].enabled, debugger::theDebugger.conditions.conditions[k].enabled) << k;
        EXPECT_EQ(back.conditions[k].value, debugger::theDebugger.conditions.conditions[k].value) << k;
    }
}

}  // namespace

namespace {

// The report names what fired: the condition with its register's value, the
// breakpoint beside it, and the cost.
TEST_F(RunLoopTest, TheStopReportNamesTheConditionItsValueAndTheBreakpointThere) {
    InitialiseMachine();
    theMachine.machineState.sp = 0x8000;
    Load(0x0100, {0x06, 0x33, 0x00, 0x18, 0xFE});  // LD B,33; NOP; JR $
    debugger::Debugger& d = debugger::theDebugger;
    d.conditions.conditions[3] = {.enabled = true, .value = 0x33};  // B = 33
    d.SetBreakpoint(0x0102, true);
    const debugger::StopReport stop = d.RunFree();
    EXPECT_EQ(stop.reason, StopReason::Condition);
    EXPECT_EQ(stop.condition, 3);
    EXPECT_EQ(stop.conditionValue, 0x33);
    EXPECT_TRUE(stop.breakpoint);
    EXPECT_EQ(stop.pc, 0x0102);
    EXPECT_EQ(stop.instructions, 1u);
    EXPECT_EQ(stop.tStates, 7u);

    d.conditions = {};
    const debugger::StopReport next = d.RunTo(0x0103);
    EXPECT_EQ(next.reason, StopReason::Done);
    EXPECT_FALSE(next.breakpoint);
    EXPECT_EQ(next.condition, -1);
}

// The limits a front end gives the free run hold exactly, in the batch loop as
// in the loop a watch needs, and the run's own stop addresses end it without
// becoming breakpoints.
TEST_F(RunLoopTest, TheFreeRunKeepsItsLimitsExactlyAndStopsAtItsOwnAddresses) {
    for (bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "with a watch" : "batched");
        debugger::Debugger& d = debugger::theDebugger;
        auto start = [&] {
            InitialiseMachine();
            theMachine.machineState.sp = 0x8000;
            d.Reset();
            if (watching) d.watches.Add(0xA000, 0xA000);
            // 0100: LD B,0; loop: INC A; DJNZ loop (13 a turn, 8 the last); JR 0100
            Load(0x0100, {0x06, 0x00, 0x3C, 0x10, 0xFD, 0x18, 0xF9});
        };
        start();
        debugger::StopReport stop = d.RunFree({}, {.steps = 1001});
        EXPECT_EQ(stop.reason, StopReason::StepLimit);
        EXPECT_EQ(stop.instructions, 1001u);

        start();
        stop = d.RunFree({}, {.tStates = 5000});
        EXPECT_EQ(stop.reason, StopReason::TStateLimit);
        EXPECT_GE(theMachine.tStateCounter, 5000u);
        EXPECT_LT(theMachine.tStateCounter, 5000u + 13);

        start();
        const uint16_t stops[] = {0x0105, 0x7000};
        SetBreakpoint(0x0105, true);
        stop = d.RunFree({}, {.stopAt = stops});
        EXPECT_EQ(stop.reason, StopReason::StopAddress);
        EXPECT_EQ(stop.pc, 0x0105);
        EXPECT_EQ(stop.instructions, 1u + 2 * 256);
        EXPECT_TRUE(IsBreakpoint(0x0105));
        EXPECT_FALSE(IsBreakpoint(0x7000));
        EXPECT_EQ(theMachine.breakpointMap.set[0x0105], 1);
    }
}

}  // namespace
