// Memory watches: which runs they stop, what they report, and the set itself.
#include "debugger/memory_watches.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "debugger/break_settings.h"
#include "debugger/run_loops.h"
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
        debugger::breakSettings = {};
        debugger::ClearWatches();
        machineState.sp = 0x8000;
        // 0100: LD HL,9000; LD A,0; loop: LD (HL),A; INC HL; INC A; JR loop
        // The byte at 9000 is already 0: the first store writes the same value.
        Put(0x0100, {0x21, 0x00, 0x90, 0x3E, 0x00, 0x77, 0x23, 0x3C, 0x18, 0xFB});
        machineState.pc = 0x0100;
    }
    static void ExpectHit(uint16_t address, uint8_t before, uint8_t after) {
        EXPECT_EQ(debugger::watchHit.address, address);
        EXPECT_EQ(debugger::watchHit.before, before);
        EXPECT_EQ(debugger::watchHit.after, after);
    }
};

TEST_F(MemoryWatchTest, GoStopsAfterTheStoreThatChangedAWatchedByte) {
    ASSERT_TRUE(debugger::AddWatch(0x9000, 0x9001));
    WriteByte(0x9001, 0x01);  // also the value about to be stored there
    WriteByte(0x9002, 0x77);
    ASSERT_TRUE(debugger::AddWatch(0x9002, 0x9002));
    // 9000 gets 00 and 9001 gets 01, both unchanged; 9002 gets 02.
    EXPECT_EQ(debugger::RunFree({}), StopReason::Watch);
    ExpectHit(0x9002, 0x77, 0x02);
    EXPECT_EQ(machineState.pc, 0x0106);  // right after the LD (HL),A
}

TEST_F(MemoryWatchTest, NstepAndRunToStopAtTheWatchToo) {
    debugger::AddWatch(0x9001, 0x9001);
    EXPECT_EQ(debugger::RunSteps(100, {}, [] { return false; }), StopReason::Watch);
    ExpectHit(0x9001, 0x00, 0x01);
    EXPECT_EQ(machineState.pc, 0x0106);

    SetUp();
    debugger::AddWatch(0x9001, 0x9001);
    EXPECT_EQ(debugger::RunTo(0x0000, {}), StopReason::Watch);
    EXPECT_EQ(machineState.pc, 0x0106);
}

TEST_F(MemoryWatchTest, OverStopsInsideTheRoutineAndStepOutToo) {
    // 0010: CALL 0100 into the loop, which never returns.
    Put(0x0010, {0xCD, 0x00, 0x01});
    machineState.pc = 0x0010;
    debugger::AddWatch(0x9003, 0x9003);
    bool callTaken = false;
    EXPECT_EQ(debugger::StepOver({}, callTaken), StopReason::Watch);
    EXPECT_TRUE(callTaken);
    ExpectHit(0x9003, 0x00, 0x03);
    EXPECT_EQ(machineState.pc, 0x0106);
    EXPECT_TRUE(traceRing.recording);

    debugger::AddWatch(0x9005, 0x9005);
    EXPECT_EQ(debugger::StepOut({}), StopReason::Watch);
    ExpectHit(0x9005, 0x00, 0x05);
}

TEST_F(MemoryWatchTest, AStackWriteByTheCallItselfStopsOver) {
    Put(0x0010, {0xCD, 0x00, 0x01});
    machineState.pc = 0x0010;
    debugger::AddWatch(0x7FFE, 0x7FFF);
    bool callTaken = false;
    EXPECT_EQ(debugger::StepOver({}, callTaken), StopReason::Watch);
    EXPECT_EQ(machineState.pc, 0x0100);
    ExpectHit(0x7FFE, 0x00, 0x13);
}

TEST_F(MemoryWatchTest, NoStopWithoutAChangeOrWithoutAWatch) {
    debugger::AddWatch(0xA000, 0xA0FF);  // never written
    Put(0x0108, {0x00, 0x00, 0x76});     // one store, then NOP; NOP; HALT
    EXPECT_EQ(debugger::RunFree({}), StopReason::Halted);
    debugger::ClearWatches();
    SetUp();
    Put(0x0108, {0x00, 0x00, 0x76});
    EXPECT_EQ(debugger::RunFree({}), StopReason::Halted);
}

TEST_F(MemoryWatchTest, AddRemoveAndCapacity) {
    EXPECT_TRUE(debugger::AddWatch(0x2010, 0x2000));  // given the other way round
    EXPECT_TRUE(debugger::IsWatched(0x2000));
    EXPECT_TRUE(debugger::IsWatched(0x2010));
    EXPECT_FALSE(debugger::IsWatched(0x2011));
    for (int k = 1; k < debugger::MaxWatches; ++k)
        EXPECT_TRUE(debugger::AddWatch(static_cast<uint16_t>(0x3000 + k), static_cast<uint16_t>(0x3000 + k)));
    EXPECT_FALSE(debugger::AddWatch(0x4000, 0x4000));
    EXPECT_TRUE(debugger::RemoveWatchAt(0x2008));
    EXPECT_FALSE(debugger::IsWatched(0x2000));
    EXPECT_FALSE(debugger::RemoveWatchAt(0x2008));
    EXPECT_TRUE(debugger::AddWatch(0x4000, 0x4000));
    EXPECT_EQ(debugger::memoryWatches.count, debugger::MaxWatches);
}

}  // namespace
