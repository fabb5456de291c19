// Traps: addresses a front end answers on arrival (the BDOS of a CP/M
// machine), in every run command, once per arrival, and never a stop of their own.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "debugger/debugger.h"
#include "machine/machine_state.h"

namespace {

using debugger::StopReason;
using namespace machine;

constexpr uint16_t Trap = 0x0005;

// What the front end saw: each arrival's PC; it answers with A += 1.
std::vector<uint16_t> arrivals;
bool stopAtArrival = false;

bool Answer(void*, uint16_t pc) {
    arrivals.push_back(pc);
    ++Regs().a;
    return stopAtArrival;
}

class TrapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        arrivals.clear();
        stopAtArrival = false;
        // 0005: ret (the trap). 0100: call 0005 / call 0110 / halt.
        // 0110: call 0005 / call 0005 / ret.
        Load(Trap, {0xC9});
        Load(0x0110, {0xCD, 0x05, 0x00, 0xCD, 0x05, 0x00, 0xC9});
        Load(0x0100, {0xCD, 0x05, 0x00, 0xCD, 0x10, 0x01, 0x76});
        theMachine.machineState.sp = 0x8000;
        const uint16_t traps[] = {Trap};
        d.SetTraps(traps);
        callbacks.trap = Answer;
    }
    // From the start again, out of the HALT the last run ended in.
    static void Restart() {
        theMachine.machineState.pc = 0x0100;
        theMachine.machineState.sp = 0x8000;
        theMachine.machineState.halted = false;
    }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) WriteByte(a++, b);
        theMachine.machineState.pc = at;
    }

    debugger::Debugger& d = debugger::theDebugger;
    debugger::RunCallbacks callbacks;
};

TEST_F(TrapTest, AStepOntoTheTrapAnswersItThere) {
    EXPECT_EQ(d.Step(callbacks).reason, StopReason::Done);
    EXPECT_EQ(theMachine.machineState.pc, Trap);
    EXPECT_EQ(arrivals, std::vector<uint16_t>{Trap});
    EXPECT_EQ(Regs().a, 1);
    EXPECT_EQ(d.Step(callbacks).reason, StopReason::Done);  // the RET: no second answer
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(TrapTest, EveryRunCommandAnswersEachArrivalOnce) {
    // Over the call to the trap, then over the routine with two calls in it.
    EXPECT_EQ(d.StepOver(callbacks).reason, StopReason::Done);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(d.StepOver(callbacks).reason, StopReason::Done);
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);
    EXPECT_EQ(arrivals.size(), 3u);
    // The free run from the start, through all three, to the HALT.
    arrivals.clear();
    Restart();
    EXPECT_EQ(d.RunFree(callbacks).reason, StopReason::Halted);
    EXPECT_EQ(arrivals.size(), 3u);
    // N steps and the step out of the routine.
    arrivals.clear();
    Restart();
    EXPECT_EQ(d.RunSteps(4, callbacks).reason, StopReason::Done);  // call, ret, call, call
    EXPECT_EQ(theMachine.machineState.pc, Trap);
    EXPECT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(d.StepOut(callbacks).reason, StopReason::Done);  // the trap's RET ends it
    EXPECT_EQ(theMachine.machineState.pc, 0x0113);
    EXPECT_EQ(d.StepOut(callbacks).reason, StopReason::Done);  // the routine's own
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);
    EXPECT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(Regs().a, 9);  // one answer for each of the nine arrivals
}

TEST_F(TrapTest, TheAnswerMayEndTheRunAndABreakpointThereStillStops) {
    stopAtArrival = true;
    EXPECT_EQ(d.RunFree(callbacks).reason, StopReason::UserStop);
    EXPECT_EQ(theMachine.machineState.pc, Trap);
    stopAtArrival = false;
    arrivals.clear();
    Restart();
    d.SetBreakpoint(Trap, true);
    const debugger::StopReport stop = d.RunFree(callbacks);
    EXPECT_EQ(stop.reason, StopReason::Breakpoint);
    EXPECT_EQ(arrivals, std::vector<uint16_t>{Trap});  // answered before the stop
    // Toggling the breakpoint leaves the trap; without traps the place is plain.
    d.SetBreakpoint(Trap, false);
    EXPECT_FALSE(d.IsBreakpoint(Trap));
    EXPECT_EQ(d.RunFree(callbacks).reason, StopReason::Halted);
    EXPECT_EQ(arrivals.size(), 3u);
    d.SetTraps({});
    Restart();
    EXPECT_EQ(d.RunFree(callbacks).reason, StopReason::Halted);
    EXPECT_EQ(arrivals.size(), 3u);
}

}  // namespace
