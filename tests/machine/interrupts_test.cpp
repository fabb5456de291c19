// Interrupt acceptance at the end of a step, the F1/F2 line logic and HALT,
// with the real executor and the acceptance installed as its hook.
#include "machine/interrupts.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/machine_state.h"

using namespace machine;

namespace {

uint16_t typedVector = 0;
bool vectorConfirmed = true;
int vectorQuestions = 0;
bool AnswerVector(uint16_t& vector) {
    ++vectorQuestions;
    if (vectorConfirmed) vector = typedVector;
    return vectorConfirmed;
}

class InterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        theMachine.tStateCounter = 0;
        theMachine.machineState.sp = 0x8000;
        stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
        stepHooks.interruptVector = [](void*, uint16_t& v) { return AnswerVector(v); };
        vectorQuestions = 0;
        vectorConfirmed = true;
    }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) WriteByte(a++, b);
        theMachine.machineState.pc = at;
    }
    static uint32_t StepStates() {
        const TStateCounter before = theMachine.tStateCounter;
        Step();
        return theMachine.tStateCounter - before;
    }
};

TEST_F(InterruptTest, NoAcceptanceRightAfterEiThenIm1AfterTheNextInstruction) {
    theMachine.machineState.interruptMode = 1;
    ASSERT_TRUE(theMachine.machineState.intLine);
    Load(0x0100, {0xFB, 0x00});  // EI; NOP
    EXPECT_EQ(StepStates(), 4u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_TRUE(theMachine.machineState.iff1);
    EXPECT_EQ(StepStates(), 4u + 11u);  // the NOP plus the acceptance
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
    EXPECT_EQ(theMachine.machineState.sp, 0x7FFE);
    EXPECT_EQ(ReadWord(0x7FFE), 0x0102);
    EXPECT_FALSE(theMachine.machineState.iff1);
    EXPECT_FALSE(theMachine.machineState.iff2);
    EXPECT_EQ(theMachine.machineState.interruptVector, 0x0038);
    EXPECT_EQ(vectorQuestions, 0);  // IM 1 asks nothing
}

uint16_t offeredVector = 0;

TEST_F(InterruptTest, Im2TypedTableEntryLeadsToTheRoutine) {
    theMachine.machineState.interruptMode = 2;
    theMachine.machineState.i = 0x80;
    theMachine.machineState.interruptVector = 0x00FF;  // low byte kept with bit 0 cleared
    WriteWord(0x80FE, 0x1234);
    Load(0x0200, {0xFB, 0x00});
    typedVector = 0x80FE;
    stepHooks.interruptVector = [](void*, uint16_t& v) {
        offeredVector = v;
        v = typedVector;
        return true;
    };
    Step();
    EXPECT_EQ(StepStates(), 4u + 19u);
    EXPECT_EQ(offeredVector, 0x80FE);
    EXPECT_EQ(theMachine.machineState.pc, 0x1234);
    EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x0202);
    EXPECT_TRUE(theMachine.machineState.intLine);  // a level: stays raised after acceptance
}

TEST_F(InterruptTest, Im0UsesTheTypedVectorAsTheRoutine) {
    theMachine.machineState.interruptMode = 0;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    theMachine.machineState.interruptVector = 0x0028;
    typedVector = 0x0030;
    Load(0x0300, {0x00});
    EXPECT_EQ(StepStates(), 4u + 19u);
    EXPECT_EQ(vectorQuestions, 1);
    EXPECT_EQ(theMachine.machineState.pc, 0x0030);
    EXPECT_EQ(theMachine.machineState.interruptVector, 0x0030);  // offered next time
}

TEST_F(InterruptTest, EscAtTheVectorQuestionWithdrawsTheRequestButCountsTheStates) {
    theMachine.machineState.interruptMode = 2;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    vectorConfirmed = false;
    Load(0x0300, {0x00});
    EXPECT_EQ(StepStates(), 4u + 13u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0301);
    EXPECT_FALSE(theMachine.machineState.intLine);
    EXPECT_TRUE(theMachine.machineState.iff1);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);
}

TEST_F(InterruptTest, NmiKeepsIff1InIff2AndRetnRestoresIt) {
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    theMachine.machineState.intLine = false;
    WriteByte(0x0066, 0xED);  // RETN
    WriteByte(0x0067, 0x45);
    Load(0x0400, {0x00});
    ToggleNmiLine();
    EXPECT_TRUE(theMachine.machineState.nmiRequest);
    EXPECT_EQ(StepStates(), 4u + 11u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0066);
    EXPECT_FALSE(theMachine.machineState.iff1);
    EXPECT_TRUE(theMachine.machineState.iff2);
    EXPECT_FALSE(theMachine.machineState.nmiRequest);
    Step();  // RETN
    EXPECT_EQ(theMachine.machineState.pc, 0x0401);
    EXPECT_TRUE(theMachine.machineState.iff1);
}

TEST_F(InterruptTest, NmiComesBeforeAMaskableInterruptInTheSameStep) {
    theMachine.machineState.interruptMode = 1;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    theMachine.machineState.nmiRequest = true;
    Load(0x0400, {0x00});
    EXPECT_EQ(StepStates(), 4u + 11u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0066);
}

TEST_F(InterruptTest, F2TwiceRequestsOneNmi) {
    ASSERT_TRUE(theMachine.machineState.nmiLine);
    ToggleNmiLine();
    EXPECT_FALSE(theMachine.machineState.nmiLine);
    EXPECT_TRUE(theMachine.machineState.nmiRequest);
    theMachine.machineState.nmiRequest = false;  // accepted meanwhile
    ToggleNmiLine();
    EXPECT_TRUE(theMachine.machineState.nmiLine);
    EXPECT_FALSE(theMachine.machineState.nmiRequest);  // a rising edge requests nothing
}

TEST_F(InterruptTest, F1PreparesTheDefaultVectorOnlyWhenRaisedWithIff1Set) {
    struct Case {
        uint8_t mode;
        bool lineBefore, iff1;
        uint16_t vectorAfter;
    };
    for (const Case c :
         {Case{1, false, true, 0x0038}, Case{2, false, true, 0x1200}, Case{0, false, true, 0xABCD},
          Case{2, false, false, 0xABCD}, Case{2, true, true, 0xABCD}}) {
        theMachine.machineState.interruptMode = c.mode;
        theMachine.machineState.intLine = c.lineBefore;
        theMachine.machineState.iff1 = c.iff1;
        theMachine.machineState.i = 0x12;
        theMachine.machineState.interruptVector = 0xABCD;
        ToggleIntLine();
        EXPECT_EQ(theMachine.machineState.intLine, !c.lineBefore);
        EXPECT_EQ(theMachine.machineState.interruptVector, c.vectorAfter) << "mode " << int(c.mode);
    }
}

TEST_F(InterruptTest, HaltWithoutInterruptsStaysAndCountsNothing) {
    Load(0x0100, {0x76});
    EXPECT_EQ(StepStates(), 4u);
    EXPECT_TRUE(theMachine.machineState.halted);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(StepStates(), 0u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
}

TEST_F(InterruptTest, AnAcceptedInterruptWakesHaltAndPushesTheAddressBehindIt) {
    theMachine.machineState.interruptMode = 1;
    theMachine.machineState.intLine = false;
    Load(0x0100, {0xFB, 0x76});  // EI; HALT
    Step();
    Step();
    EXPECT_TRUE(theMachine.machineState.halted);
    EXPECT_EQ(StepStates(), 0u);
    ToggleIntLine();
    EXPECT_EQ(StepStates(), 11u);
    EXPECT_FALSE(theMachine.machineState.halted);
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
    EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x0102);
}

}  // namespace
