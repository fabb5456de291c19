// Step back: each kind of change undone exactly (the whole machine compared),
// how deep the history goes, and where it ends.
#include "debugger/step_history.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "debugger/break_settings.h"
#include "debugger/memory_watches.h"
#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"

namespace {

using namespace machine;

void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

debugger::PortAnswer AnswerA5(void*, uint16_t) {
    return {.value = 0xA5};
}

class StepBackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        debugger::theDebugger.Reset();
        theMachine.machineState.sp = 0x8000;
    }
};

TEST_F(StepBackTest, EachInstructionIsUndoneExactly) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> code;  // at 0100; the last instruction is undone
        int stepsBefore;
    } const cases[] = {
        {"LDIR over 5 bytes", {0x21, 0x00, 0x90, 0x11, 0x02, 0x90, 0x01, 0x05, 0x00, 0xED, 0xB0}, 3},
        {"LDDR", {0x21, 0x10, 0x90, 0x11, 0x12, 0x90, 0x01, 0x08, 0x00, 0xED, 0xB8}, 3},
        {"PUSH", {0x01, 0x34, 0x12, 0xC5}, 1},
        {"POP", {0x01, 0x34, 0x12, 0xC5, 0xD1}, 2},
        {"OUT (n),A", {0x3E, 0x42, 0xD3, 0x17}, 1},
        {"OTIR", {0x21, 0x00, 0x90, 0x01, 0x17, 0x03, 0xED, 0xB3}, 2},
        {"IN A,(n) answered", {0xDB, 0x17}, 0},
        {"INIR answered", {0x21, 0x00, 0x90, 0x01, 0x17, 0x04, 0xED, 0xB2}, 2},
        {"EX (SP),HL", {0x21, 0xCD, 0xAB, 0xE3}, 1},
        {"EX (SP),IX", {0xDD, 0x21, 0xCD, 0xAB, 0xDD, 0xE3}, 1},
        {"LD (IX-3),n", {0xDD, 0x21, 0x03, 0x90, 0xDD, 0x36, 0xFD, 0x99}, 1},
        {"SET 3,(IY+7)", {0xFD, 0x21, 0x00, 0x90, 0xFD, 0xCB, 0x07, 0xDE}, 1},
        {"LD (nn),HL", {0x21, 0x11, 0x22, 0x22, 0x40, 0x90}, 1},
        {"LD (nn),SP via ED", {0xED, 0x73, 0x40, 0x90}, 0},
        {"RLD", {0x21, 0x00, 0x90, 0x3E, 0x5A, 0xED, 0x6F}, 2},
        {"CALL", {0xCD, 0x00, 0x20}, 0},
        {"RST 38", {0xFF}, 0},
        {"EX AF,AF' and EXX", {0x3E, 0x77, 0x08, 0xD9}, 2},
        {"LD A,R (no theMachine.memory)", {0x3E, 0x12, 0xED, 0x4F}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int a = 0x9000; a < 0x9020; ++a) WriteByte(static_cast<uint16_t>(a), static_cast<uint8_t>(a * 7));
        WriteWord(0x8000, 0x5678);
        uint16_t at = 0x0100;
        for (uint8_t b : c.code) WriteByte(at++, b);
        theMachine.machineState.pc = 0x0100;
        debugger::RunCallbacks callbacks;
        callbacks.portInput = AnswerA5;
        for (int k = 0; k < c.stepsBefore; ++k) debugger::theDebugger.Step(callbacks);
        const Machine before = theMachine;
        debugger::theDebugger.Step(callbacks);
        ASSERT_FALSE(theMachine == before) << c.what;
        ASSERT_TRUE(debugger::theDebugger.StepBack()) << c.what;
        EXPECT_TRUE(theMachine == before) << c.what;
        EXPECT_EQ(debugger::theDebugger.StepsRecorded(), static_cast<std::size_t>(c.stepsBefore)) << c.what;
    }
}

TEST_F(StepBackTest, AnInterruptAcceptanceIsUndoneWithItsStep) {
    // IM 1; EI; NOP; NOP with the INT line raised: the step after EI's successor
    // accepts the interrupt and pushes PC.
    Put(0x0100, {0xED, 0x56, 0xFB, 0x00, 0x00});
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = true;
    const debugger::RunCallbacks callbacks;
    debugger::theDebugger.Step(callbacks);
    debugger::theDebugger.Step(callbacks);
    const Machine before = theMachine;
    debugger::theDebugger.Step(callbacks);
    ASSERT_EQ(theMachine.machineState.pc, Im1Address);
    ASSERT_EQ(ReadWord(theMachine.machineState.sp), 0x0104);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == before);

    // And the acceptance that wakes a halted processor.
    SetUp();
    Put(0x0100, {0xED, 0x56, 0xFB, 0x76});
    theMachine.machineState.pc = 0x0100;
    theMachine.machineState.intLine = false;
    for (int k = 0; k < 3; ++k) debugger::theDebugger.Step(callbacks);
    ASSERT_TRUE(theMachine.machineState.halted);
    theMachine.machineState.intLine = true;  // an edit: the history starts here
    const Machine halted = theMachine;
    debugger::theDebugger.Step(callbacks);
    ASSERT_FALSE(theMachine.machineState.halted);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == halted);
    EXPECT_FALSE(debugger::theDebugger.StepBack());
}

// A halted step changes only the trace (its line of the instruction after the
// HALT): undoing it takes back that line and nothing else.
TEST_F(StepBackTest, AHaltedStepIsUndoneWithItsTraceLine) {
    Put(0x0100, {0x00, 0x76});
    theMachine.machineState.pc = 0x0100;
    debugger::theDebugger.Step();
    debugger::theDebugger.Step();
    const Machine halted = theMachine;
    for (int k = 0; k < 5; ++k) debugger::theDebugger.Step();
    EXPECT_EQ(theMachine.traceRing.count, 2 + 5);
    EXPECT_EQ(theMachine.traceRing.entries[(theMachine.traceRing.head - 1) & (TraceSize - 1)].address, 0x0102);
    EXPECT_EQ(debugger::theDebugger.StepsRecorded(), 2u + 5);
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == halted);
}

// Each trace entry keeps the bytes and the processor of the instruction it
// shows: a step back gives them back, after a single step and after a whole run
// that went round the ring over entries of the same addresses run on the other
// processor.
TEST_F(StepBackTest, TraceEntriesComeBackWithTheProcessorTheyRanOn) {
    Put(0x0100, {0xDD, 0x23, 0x18, 0xFC});  // loop: INC IX; JR loop
    theMachine.machineState.pc = 0x0100;
    processorMode = Mode::Silicon;
    debugger::theDebugger.RunSteps(TraceSize);
    const Machine onSilicon = theMachine;
    ASSERT_EQ(theMachine.traceRing.entries[0],
              (TraceEntry{.address = 0x0100, .bytes = {0xDD, 0x23, 0x18, 0xFC}, .mode = Mode::Silicon}));
    processorMode = Mode::Documented;

    debugger::theDebugger.Step();
    ASSERT_EQ(theMachine.traceRing.entries[0].mode, Mode::Documented);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == onSilicon);

    // 512 more INC IX: the run stops after the last of them, 1023 instructions on.
    debugger::theDebugger.conditions.conditions[9] = {.enabled = true, .value = 0x0400};
    ASSERT_EQ(debugger::theDebugger.RunFree().reason, debugger::StopReason::Condition);
    ASSERT_EQ(theMachine.traceRing.entries[0].mode, Mode::Documented);
    ASSERT_EQ(theMachine.traceRing.entries[0].address, 0x0100);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == onSilicon);
}

// A random machine, random code, random registers and interrupt mode, run step by
// step: undoing every step in turn must give back each earlier machine. It finds
// any instruction whose writes the recorder does not foresee.
TEST_F(StepBackTest, RandomCodeIsUndoneStepByStep) {
    std::mt19937 random(1234);
    auto byte = [&random] { return static_cast<uint8_t>(random()); };
    int undone = 0;
    for (int round = 0; round < 60; ++round) {
        SetUp();
        for (std::size_t a = 0; a < AddressSpace; ++a) theMachine.memory.bytes[a] = byte();
        for (std::size_t p = 0; p < 256; ++p) theMachine.portSpace.cells[p] = byte();
        for (RegisterSet& set : theMachine.machineState.registerSets) {
            for (uint8_t* r : {&set.a, &set.b, &set.c, &set.d, &set.e, &set.h, &set.l}) *r = byte();
            set.f = byte();
            UnpackFlags(set);
        }
        theMachine.machineState.ix = static_cast<uint16_t>(random());
        theMachine.machineState.iy = static_cast<uint16_t>(random());
        theMachine.machineState.sp = static_cast<uint16_t>(random());
        theMachine.machineState.pc = static_cast<uint16_t>(random());
        theMachine.machineState.interruptMode = static_cast<uint8_t>(round % 3);
        theMachine.machineState.i = byte();
        theMachine.machineState.intLine = round % 2 == 0;
        theMachine.machineState.iff1 = theMachine.machineState.iff2 = round % 4 == 0;
        std::vector<Machine> states;
        for (int k = 0; k < 200; ++k) {
            states.push_back(theMachine);
            debugger::theDebugger.Step();
            // An opcode that does not exist runs nothing; after HALT nothing more runs
            // without an interrupt: either way this round is done.
            if (theMachine.runStatus.undefinedOpcode) {
                states.pop_back();
                break;
            }
            if (theMachine.machineState.halted) break;
        }
        ASSERT_EQ(debugger::theDebugger.StepsRecorded(), states.size()) << "round " << round;
        while (!states.empty()) {
            ASSERT_TRUE(debugger::theDebugger.StepBack());
            ASSERT_TRUE(theMachine == states.back())
                << "round " << round << ", step " << states.size() - 1 << " at PC "
                << states.back().machineState.pc;
            states.pop_back();
            ++undone;
        }
        EXPECT_FALSE(debugger::theDebugger.StepBack());
    }
    EXPECT_GT(undone, 2000);
}

TEST_F(StepBackTest, TheLast1024StepsAreKept) {
    Put(0x0100, {0x23, 0x18, 0xFD});  // loop: INC HL; JR loop
    theMachine.machineState.pc = 0x0100;
    debugger::theDebugger.RunSteps(100);
    const Machine after100 = theMachine;
    debugger::theDebugger.RunSteps(debugger::StepHistoryDepth);
    EXPECT_EQ(debugger::theDebugger.StepsRecorded(), debugger::StepHistoryDepth);
    for (std::size_t k = 0; k < debugger::StepHistoryDepth; ++k) ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == after100);
    EXPECT_FALSE(debugger::theDebugger.StepBack());
}

TEST_F(StepBackTest, AFreeRunIsUndoneAsAWhole) {
    // Fills 9000-90FF with 00-FF, writes ports 00-FF, then HALT.
    Put(0x0100, {0x21, 0x00, 0x90, 0xAF, 0x77, 0xD3, 0x00, 0x23, 0x3C, 0x20, 0xF9, 0x76});
    theMachine.machineState.pc = 0x0100;
    debugger::theDebugger.Step();
    const Machine before = theMachine;
    ASSERT_EQ(debugger::theDebugger.RunFree().reason, debugger::StopReason::Halted);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == before);
    ASSERT_TRUE(debugger::theDebugger.StepBack());  // and the step before it
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);

    // Over a CALL is one entry too; a step inside a routine stays an entry of its own.
    SetUp();
    Put(0x0010, {0xCD, 0x00, 0x01, 0x00});
    Put(0x0100, {0x21, 0x00, 0x90, 0x36, 0x55, 0xC9});  // LD HL,9000; LD (HL),55; RET
    theMachine.machineState.pc = 0x0010;
    const Machine beforeCall = theMachine;
    ASSERT_TRUE(debugger::theDebugger.StepOver().callTaken);
    ASSERT_EQ(ReadByte(0x9000), 0x55);
    EXPECT_EQ(debugger::theDebugger.StepsRecorded(), 1u);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_TRUE(theMachine == beforeCall);
}

TEST_F(StepBackTest, ALoadAResetOrAnEditEndsTheHistory) {
    struct Case {
        const char* what;
        void (*change)();
    } const cases[] = {
        {"a theMachine.memory edit", [] { WriteByte(0x4000, 0x99); }},
        {"a port edit", [] { WritePort(0x0033, 0x01); }},
        {"a register edit", [] { Regs().b = 0x42; }},
        {"a load (the power-on state and new bytes)",
         [] {
             InitialiseMachine();
             WriteByte(0x0100, 0x00);
         }},
        {"the processor reset", [] { debugger::theDebugger.ResetProcessor(); }},
    };
    for (const Case& c : cases) {
        SetUp();
        Put(0x0100, {0x3E, 0x01, 0x3C, 0x3C});
        theMachine.machineState.pc = 0x0100;
        debugger::theDebugger.RunSteps(3);
        ASSERT_EQ(debugger::theDebugger.StepsRecorded(), 3u) << c.what;
        c.change();
        const Machine changed = theMachine;
        EXPECT_EQ(debugger::theDebugger.StepsRecorded(), 0u) << c.what;
        EXPECT_FALSE(debugger::theDebugger.StepBack()) << c.what;
        EXPECT_TRUE(theMachine == changed) << c.what;
        // Steps after it are recorded afresh.
        debugger::theDebugger.Step();
        EXPECT_EQ(debugger::theDebugger.StepsRecorded(), 1u) << c.what;
    }
}

TEST_F(StepBackTest, TheClockCountGoesBackButNotBelowZeroAfterF10) {
    Put(0x0100, {0x00, 0x00});
    theMachine.machineState.pc = 0x0100;
    debugger::theDebugger.Step();
    debugger::theDebugger.Step();
    theMachine.tStateCounter = 2;  // F10, then two clock states more by hand
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_EQ(theMachine.tStateCounter, 0u);
    ASSERT_TRUE(debugger::theDebugger.StepBack());
    EXPECT_EQ(theMachine.tStateCounter, 0u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
}

TEST_F(StepBackTest, NothingIsRecordedWhenRecordingIsOff) {
    debugger::theDebugger.SetStepRecording(false);
    WriteByte(0x0001, 0x76);
    debugger::theDebugger.Step();
    debugger::theDebugger.RunFree();
    EXPECT_EQ(debugger::theDebugger.StepsRecorded(), 0u);
    debugger::theDebugger.SetStepRecording(true);
}

}  // namespace

namespace {

// The history says why it is empty: its limit dropped the older steps, or an
// edit (a load, a reset) ended it; a new step after the edit starts afresh.
TEST_F(StepBackTest, TheHistoryTellsItsLimitFromAnEdit) {
    Put(0x0100, {0x23, 0x18, 0xFD});  // loop: INC HL; JR loop
    theMachine.machineState.pc = 0x0100;
    debugger::Debugger& d = debugger::theDebugger;
    d.RunSteps(10);
    while (d.StepBack()) {
    }
    EXPECT_FALSE(d.OlderStepsDropped());
    d.RunSteps(static_cast<uint16_t>(debugger::StepHistoryDepth + 1));
    while (d.StepBack()) {
    }
    EXPECT_TRUE(d.OlderStepsDropped());
    EXPECT_EQ(d.StepsRecorded(), 0u);
    EXPECT_TRUE(d.OlderStepsDropped()) << "looking at the history changes nothing";
    WriteByte(0x4000, 0x99);
    EXPECT_EQ(d.StepsRecorded(), 0u);
    EXPECT_FALSE(d.OlderStepsDropped());
}

}  // namespace
