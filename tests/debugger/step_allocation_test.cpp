// The step history costs no allocation per recorded step, and its old values
// stay within their bound however much a step writes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "support/allocation_counter.h"

namespace {

using namespace machine;

void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

class StepRecordingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        debugger::theDebugger.Reset();
        theMachine.machineState.sp = 0x8000;
    }
};

TEST_F(StepRecordingTest, StepNstepAndOverOnANonCallAllocateNothing) {
    // loop: LD (HL),A; INC HL; PUSH BC; POP BC; OUT (01),A; LD BC,3; LDIR; JR loop
    Put(0x0100, {0x77, 0x23, 0xC5, 0xC1, 0xD3, 0x01, 0x01, 0x03, 0x00, 0xED, 0xB0, 0x18, 0xF3});
    theMachine.machineState.pc = 0x0100;
    Regs().h = 0x90;
    Regs().d = 0xA0;
    debugger::Debugger& d = debugger::theDebugger;
    d.Step();  // the first recorded step takes the log
    struct Case {
        const char* what;
        void (*run)();
    } const cases[] = {
        {"100 single steps", [] { for (int k = 0; k < 100; ++k) debugger::theDebugger.Step(); }},
        {"Nstep of 100", [] { debugger::theDebugger.RunSteps(100); }},
        {"100 Overs, none on a CALL",
         [] { for (int k = 0; k < 100; ++k) debugger::theDebugger.StepOver(); }},
    };
    for (const Case& c : cases) {
        const std::size_t before = d.StepsRecorded();
        EXPECT_EQ(support::AllocationsDuring(c.run), 0) << c.what;
        EXPECT_GT(d.StepsRecorded(), before) << c.what << ": the steps were recorded";
    }
}

// A block move over all of memory logs 64 K old values a step: the history
// keeps the newest such steps that fit in its bound, and those go back exactly.
TEST_F(StepRecordingTest, TheOldValuesStayWithinTheirBoundDroppingTheOldestSteps) {
    // loop: LD BC,0; LDIR (all 65,536 bytes, each onto itself); JR loop
    Put(0x0100, {0x01, 0x00, 0x00, 0xED, 0xB0, 0x18, 0xF9});
    theMachine.machineState.pc = 0x0100;
    debugger::Debugger& d = debugger::theDebugger;
    constexpr std::size_t PerStep = 4 * 65536;  // a 4-byte old value per byte moved
    constexpr std::size_t Fit = debugger::ChangeLogBytes / PerStep;
    const int steps = 3 * static_cast<int>(Fit);
    for (int k = 0; k < steps; ++k) d.Step();
    const std::size_t kept = d.StepsRecorded();
    EXPECT_TRUE(d.OlderStepsDropped());
    EXPECT_LE(kept, 3 * Fit) << "each LDIR step holds 256 K of old values";
    EXPECT_GE(kept, 2 * (Fit - 1));
    // Back over every kept step; the machine is then as it was before the
    // oldest of them, which a replay from the start confirms.
    const Machine end = theMachine;
    for (std::size_t k = 0; k < kept; ++k) ASSERT_TRUE(d.StepBack());
    EXPECT_FALSE(d.StepBack());
    const Machine oldestKept = theMachine;
    SetUp();
    Put(0x0100, {0x01, 0x00, 0x00, 0xED, 0xB0, 0x18, 0xF9});
    theMachine.machineState.pc = 0x0100;
    d.SetStepRecording(false);
    for (std::size_t k = 0; k < static_cast<std::size_t>(steps) - kept; ++k) d.Step();
    EXPECT_TRUE(theMachine == oldestKept);
    for (std::size_t k = 0; k < kept; ++k) d.Step();
    EXPECT_TRUE(theMachine == end);
}

}  // namespace
