// Step out of a routine, and the cost every run command leaves behind.
#include <gtest/gtest.h>

#include <initializer_list>

#include "debugger/break_settings.h"
#include "debugger/memory_watches.h"
#include "debugger/debugger.h"
#include "machine/machine_state.h"

namespace {

using debugger::StopReason;
using namespace machine;

void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

int polls = 0;
bool StopAtThirdPoll(void*) {
    return ++polls == 3;
}

class StepOutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        debugger::theDebugger.conditions = {};
        debugger::theDebugger.watches.Clear();
        theMachine.machineState.sp = 0x8000;
        polls = 0;
        // 0200: CALL 0100; HALT
        Put(0x0200, {0xCD, 0x00, 0x01, 0x76});
        theMachine.machineState.pc = 0x0200;
    }
    // Into the routine: the CALL at 0200 as one step.
    static void EnterRoutine() {
        debugger::theDebugger.Step();
        ASSERT_EQ(theMachine.machineState.pc, 0x0100);
        ASSERT_EQ(theMachine.machineState.sp, 0x7FFE);
    }
};

TEST_F(StepOutTest, ANestedCallAndPushesInsideDoNotEndIt) {
    // 0100: PUSH BC; CALL 0120; POP BC; POP DE; PUSH DE; RET
    // 0120: PUSH HL; POP HL; RET
    Put(0x0100, {0xC5, 0xCD, 0x20, 0x01, 0xC1, 0xD1, 0xD5, 0xC9});
    Put(0x0120, {0xE5, 0xE1, 0xC9});
    EnterRoutine();
    debugger::theDebugger.Step();  // the PUSH BC: SP 7FFC when the step out starts
    // The inner RET returns to SP 7FFC, POP DE climbs to 8000 and PUSH DE goes
    // back below it: only the last RET, to SP 8000, ends the routine.
    EXPECT_EQ(debugger::theDebugger.StepOut().reason, StopReason::Done);
    EXPECT_EQ(theMachine.machineState.pc, 0x0203);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);
}

TEST_F(StepOutTest, ARetCcNotTakenGoesOnAndOneTakenEndsIt) {
    // 0100: XOR A; RET NZ (not taken, Z set); INC A; RET NZ (taken); HALT
    Put(0x0100, {0xAF, 0xC0, 0x3C, 0xC0, 0x76});
    EnterRoutine();
    EXPECT_EQ(debugger::theDebugger.StepOut().reason, StopReason::Done);
    EXPECT_EQ(theMachine.machineState.pc, 0x0203);
    EXPECT_EQ(Regs().a, 0x01);
    EXPECT_EQ(debugger::theDebugger.LastCommandCost().instructions, 4u);
}

TEST_F(StepOutTest, RetiAndRetnAreReturnsToo) {
    for (const uint8_t second : {0x4D, 0x45}) {
        SetUp();
        Put(0x0100, {0x00, 0xED, second});
        EnterRoutine();
        EXPECT_EQ(debugger::theDebugger.StepOut().reason, StopReason::Done) << int(second);
        EXPECT_EQ(theMachine.machineState.pc, 0x0203) << int(second);
    }
}

TEST_F(StepOutTest, ARoutineThatNeverReturnsRunsUntilTheUserStopsIt) {
    Put(0x0100, {0x18, 0xFE});  // JR $
    EnterRoutine();
    debugger::RunCallbacks callbacks;
    callbacks.pollKeys = StopAtThirdPoll;
    EXPECT_EQ(debugger::theDebugger.StepOut(callbacks).reason, StopReason::UserStop);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
}

TEST_F(StepOutTest, StopsAtABreakpointAndAtHaltInsideAsGoDoes) {
    Put(0x0100, {0x00, 0x00, 0xC9});
    EnterRoutine();
    SetBreakpoint(0x0101, true);
    EXPECT_EQ(debugger::theDebugger.StepOut().reason, StopReason::Breakpoint);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);

    SetUp();
    Put(0x0100, {0x00, 0x76, 0xC9});
    EnterRoutine();
    EXPECT_EQ(debugger::theDebugger.StepOut().reason, StopReason::Halted);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
}

// Each command's clock states and instructions, Over a CALL with its routine's
// whole cost among them.
TEST(CommandCostTest, EachRunCommandLeavesItsOwnCost) {
    struct Case {
        const char* what;
        debugger::StopReport (*run)();
        uint64_t tStates;
        uint64_t instructions;
    } const cases[] = {
        {"Step: LD A,5", [] { return debugger::theDebugger.Step(); }, 7, 1},
        {"Over a CALL: CALL 17 + NOP 4 + RET 10",
         [] {
             theMachine.machineState.pc = 0x0010;
             return debugger::theDebugger.StepOver();
         },
         31, 3},
        {"3 steps: LD A,5; NOP; NOP", [] { return debugger::theDebugger.RunSteps(3); },
         15, 3},
        {"Go to the HALT: LD A,5; NOP; NOP; HALT", [] { return debugger::theDebugger.RunFree(); }, 19, 4},
        {"run to 0103: LD A,5; NOP", [] { return debugger::theDebugger.RunTo(0x0103); }, 11, 2},
        {"step out of 0300: NOP; RET", [] {
             theMachine.machineState.pc = 0x0300;
             theMachine.machineState.sp = 0x7FFE;
             WriteWord(0x7FFE, 0x0100);
             return debugger::theDebugger.StepOut();
         },
         14, 2},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        debugger::theDebugger.conditions = {};
        debugger::theDebugger.watches.Clear();
        theMachine.machineState.sp = 0x8000;
        Put(0x0100, {0x3E, 0x05, 0x00, 0x00, 0x76});  // LD A,5; NOP; NOP; HALT
        Put(0x0010, {0xCD, 0x20, 0x00});              // CALL 0020
        Put(0x0020, {0x00, 0xC9});                    // NOP; RET
        Put(0x0300, {0x00, 0xC9});                    // NOP; RET
        theMachine.machineState.pc = 0x0100;
        theMachine.tStateCounter = 1000;  // the cost is the command's own, not the total
        const debugger::StopReport stop = c.run();
        EXPECT_EQ(stop.tStates, c.tStates) << c.what;
        EXPECT_EQ(stop.instructions, c.instructions) << c.what;
        EXPECT_EQ(debugger::theDebugger.LastCommandCost().tStates, c.tStates) << c.what;
        EXPECT_EQ(debugger::theDebugger.LastCommandCost().instructions, c.instructions) << c.what;
        EXPECT_EQ(theMachine.tStateCounter, 1000 + c.tStates) << c.what;
    }
}

TEST(CommandCostTest, AHaltedStepRunsNoInstruction) {
    InitialiseMachine();
    WriteByte(0x0000, 0x76);
    debugger::theDebugger.Step();
    EXPECT_TRUE(theMachine.machineState.halted);
    EXPECT_EQ(debugger::theDebugger.LastCommandCost().instructions, 1u);
    debugger::theDebugger.Step();
    EXPECT_EQ(debugger::theDebugger.LastCommandCost().instructions, 0u);
    EXPECT_EQ(debugger::theDebugger.LastCommandCost().tStates, 0u);
    // Go on a halted processor with no interrupt: one halted step, nothing run.
    debugger::theDebugger.RunFree();
    EXPECT_EQ(debugger::theDebugger.LastCommandCost().instructions, 0u);
}

}  // namespace
