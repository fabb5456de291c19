// Memory watches: which runs they stop, what they report, and the set itself.
#include "debugger/memory_watches.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "debugger/break_settings.h"
#include "debugger/debugger.h"
#include "machine/machine_state.h"

namespace {

using debugger::StopReason;
using namespace machine;

void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

class MemoryWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        debugger::theDebugger.conditions = {};
        debugger::theDebugger.watches.Clear();
        theMachine.machineState.sp = 0x8000;
        // 0100: LD HL,9000; LD A,0; loop: LD (HL),A; INC HL; INC A; JR loop
        // The byte at 9000 is already 0: the first store writes the same value.
        Put(0x0100, {0x21, 0x00, 0x90, 0x3E, 0x00, 0x77, 0x23, 0x3C, 0x18, 0xFB});
        theMachine.machineState.pc = 0x0100;
    }
    // The run stopped by the watch, and its report names the byte.
    static void ExpectHit(const debugger::StopReport& stop, uint16_t address, uint8_t before,
                          uint8_t after) {
        EXPECT_EQ(stop.reason, StopReason::Watch);
        EXPECT_EQ(stop.watch, (debugger::WatchHit{address, before, after}));
    }
};

TEST_F(MemoryWatchTest, GoStopsAfterTheStoreThatChangedAWatchedByte) {
    ASSERT_TRUE(debugger::theDebugger.watches.Add(0x9000, 0x9001));
    WriteByte(0x9001, 0x01);  // also the value about to be stored there
    WriteByte(0x9002, 0x77);
    ASSERT_TRUE(debugger::theDebugger.watches.Add(0x9002, 0x9002));
    // 9000 gets 00 and 9001 gets 01, both unchanged; 9002 gets 02.
    ExpectHit(debugger::theDebugger.RunFree(), 0x9002, 0x77, 0x02);
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);  // right after the LD (HL),A
}

TEST_F(MemoryWatchTest, NstepAndRunToStopAtTheWatchToo) {
    debugger::theDebugger.watches.Add(0x9001, 0x9001);
    ExpectHit(debugger::theDebugger.RunSteps(100), 0x9001, 0x00, 0x01);
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);

    SetUp();
    debugger::theDebugger.watches.Add(0x9001, 0x9001);
    EXPECT_EQ(debugger::theDebugger.RunTo(0x0000).reason, StopReason::Watch);
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);
}

TEST_F(MemoryWatchTest, OverStopsInsideTheRoutineAndStepOutToo) {
    // 0010: CALL 0100 into the loop, which never returns.
    Put(0x0010, {0xCD, 0x00, 0x01});
    theMachine.machineState.pc = 0x0010;
    debugger::theDebugger.watches.Add(0x9003, 0x9003);
    const debugger::StopReport over = debugger::theDebugger.StepOver();
    ExpectHit(over, 0x9003, 0x00, 0x03);
    EXPECT_TRUE(over.callTaken);
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);
    EXPECT_TRUE(theMachine.traceRing.recording);

    debugger::theDebugger.watches.Add(0x9005, 0x9005);
    ExpectHit(debugger::theDebugger.StepOut(), 0x9005, 0x00, 0x05);
}

TEST_F(MemoryWatchTest, AStackWriteByTheCallItselfStopsOver) {
    Put(0x0010, {0xCD, 0x00, 0x01});
    theMachine.machineState.pc = 0x0010;
    debugger::theDebugger.watches.Add(0x7FFE, 0x7FFF);
    ExpectHit(debugger::theDebugger.StepOver(), 0x7FFE, 0x00, 0x13);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
}

TEST_F(MemoryWatchTest, NoStopWithoutAChangeOrWithoutAWatch) {
    debugger::theDebugger.watches.Add(0xA000, 0xA0FF);  // never written
    Put(0x0108, {0x00, 0x00, 0x76});     // one store, then NOP; NOP; HALT
    EXPECT_EQ(debugger::theDebugger.RunFree().reason, StopReason::Halted);
    debugger::theDebugger.watches.Clear();
    SetUp();
    Put(0x0108, {0x00, 0x00, 0x76});
    EXPECT_EQ(debugger::theDebugger.RunFree().reason, StopReason::Halted);
}

TEST_F(MemoryWatchTest, AddRemoveAndCapacity) {
    EXPECT_TRUE(debugger::theDebugger.watches.Add(0x2010, 0x2000));  // given the other way round
    EXPECT_TRUE(debugger::theDebugger.watches.Covers(0x2000));
    EXPECT_TRUE(debugger::theDebugger.watches.Covers(0x2010));
    EXPECT_FALSE(debugger::theDebugger.watches.Covers(0x2011));
    for (int k = 1; k < debugger::MaxWatches; ++k)
        EXPECT_TRUE(debugger::theDebugger.watches.Add(static_cast<uint16_t>(0x3000 + k), static_cast<uint16_t>(0x3000 + k)));
    EXPECT_FALSE(debugger::theDebugger.watches.Add(0x4000, 0x4000));
    EXPECT_TRUE(debugger::theDebugger.watches.RemoveAt(0x2008));
    EXPECT_FALSE(debugger::theDebugger.watches.Covers(0x2000));
    EXPECT_FALSE(debugger::theDebugger.watches.RemoveAt(0x2008));
    EXPECT_TRUE(debugger::theDebugger.watches.Add(0x4000, 0x4000));
    EXPECT_EQ(debugger::theDebugger.watches.count, debugger::MaxWatches);
}

}  // namespace
