// The silicon processor on what the exercisers do not look at: R, HALT, a
// prefix that changes nothing, port addresses, the register copies of the
// (X+d) group, F kept whole, and the interrupt acceptance times. Each case
// also shows the documented processor unchanged where the two differ.
#include <gtest/gtest.h>

#include <initializer_list>

#include "machine/batch.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"

using namespace machine;

namespace {

class SiliconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        processorMode = Mode::Silicon;
        stepHooks.acceptInterrupts = NeutralHooks().acceptInterrupts;
        stepHooks.interruptVector = NeutralHooks().interruptVector;
        theMachine.machineState.sp = 0x8000;
    }
    void TearDown() override {
        processorMode = Mode::Documented;
        stepHooks.acceptInterrupts = NeutralHooks().acceptInterrupts;
    }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) WriteByte(a++, b);
        theMachine.machineState.pc = at;
    }
    static uint64_t StepStates() {
        const TStateCounter before = theMachine.tStateCounter;
        Step();
        EXPECT_FALSE(theMachine.runStatus.undefinedOpcode);
        return theMachine.tStateCounter - before;
    }
    // Steps until PC reaches the address.
    static void RunTo(uint16_t address) {
        for (int guard = 0; theMachine.machineState.pc != address && guard < 1000; ++guard) Step();
        ASSERT_EQ(theMachine.machineState.pc, address);
    }
};

// ld a,xx / ld r,a / ld b,5 / djnz $ / ld ix,0 / rlc b / ld bc,3 / ldir / ld a,r / halt
constexpr uint16_t ReadsR = 0x0015;
void LoadRLoop(uint8_t start) {
    const uint8_t program[] = {0x3E, start, 0xED, 0x4F, 0x06, 0x05, 0x10, 0xFE, 0xDD, 0x21, 0x00,
                               0x00, 0xCB, 0x00, 0x01, 0x03, 0x00, 0x21, 0x00, 0x40, 0x11,
                               0x00, 0x50, 0xED, 0xB0, 0xED, 0x5F, 0x76};
    for (size_t i = 0; i < sizeof program; ++i) WriteByte(static_cast<uint16_t>(i), program[i]);
    theMachine.machineState.pc = 0;
}

}  // namespace

TEST_F(SiliconTest, RCountsEveryOpcodeFetchAndKeepsBit7) {
    // After LD R,A: ld b (1), djnz x5 (5), ld ix (2), rlc b (2), ld bc (1),
    // ld hl (1), ld de (1), ldir x3 (6), ld a,r (2): 21 fetches.
    struct Case {
        uint8_t start;
        uint8_t read;
    };
    for (const Case c : {Case{0x80, 0x95}, Case{0x70, 0x05}, Case{0xF0, 0x85}, Case{0x00, 0x15}}) {
        InitialiseMachine();
        LoadRLoop(c.start);
        RunTo(0x001B);
        EXPECT_EQ(Regs().a, c.read) << int(c.start);
        Step();  // the HALT's own fetch, then one per NOP while halted
        Step();
        EXPECT_EQ(theMachine.machineState.r, static_cast<uint8_t>((c.start & 0x80) | ((c.read + 2) & 0x7F)));
    }
    processorMode = Mode::Documented;
    InitialiseMachine();
    LoadRLoop(0x80);
    RunTo(0x001B);
    EXPECT_EQ(Regs().a, 0x80);  // nothing counted
}

TEST_F(SiliconTest, BatchLoopCountsRAsStepDoes) {
    LoadRLoop(0x80);
    const StopConditions none;
    for (int guard = 0; !theMachine.machineState.halted && guard < 100; ++guard)
        if (RunBatch(1000, none).stop == BatchStop::SlowPath) Step();
    EXPECT_TRUE(theMachine.machineState.halted);
    EXPECT_EQ(Regs().a, 0x95);
    EXPECT_EQ(theMachine.machineState.r, 0x96);  // and the HALT's own fetch
}

TEST_F(SiliconTest, HaltRunsNopsWithTheirClockStates) {
    Load(0x0100, {0x76});
    EXPECT_EQ(StepStates(), 4u);
    EXPECT_TRUE(theMachine.machineState.halted);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(StepStates(), 4u);
        EXPECT_EQ(theMachine.machineState.pc, 0x0101);
        EXPECT_EQ(theMachine.machineState.r, 1 + i);
    }
    processorMode = Mode::Documented;
    EXPECT_EQ(StepStates(), 0u);
}

TEST_F(SiliconTest, PrefixThatChangesNothingRunsWithTheInstructionBehindIt) {
    struct Case {
        std::initializer_list<uint8_t> program;
        uint64_t states;
        uint16_t pc;
    };
    const Case cases[] = {
        {{0xDD, 0x04}, 8, 0x0102},                    // inc b
        {{0xFD, 0x3E, 0x42}, 11, 0x0103},             // ld a,42
        {{0xDD, 0xCD, 0x00, 0x20}, 21, 0x2000},       // call 2000, taken
        {{0xFD, 0x18, 0x10}, 16, 0x0113},             // jr, from the jr's own address
        {{0xDD, 0xDD, 0x21, 0x34, 0x12}, 4, 0x0101},  // before another prefix: alone
        {{0xFD, 0xED, 0x44}, 4, 0x0101},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        theMachine.machineState.sp = 0x8000;
        Load(0x0100, c.program);
        const uint8_t length = InstructionLength(0x0100);
        EXPECT_EQ(StepStates(), c.states) << int(*(c.program.begin() + 1));
        EXPECT_EQ(theMachine.machineState.pc, c.pc) << int(*(c.program.begin() + 1));
        if (c.pc < 0x0110) {
            EXPECT_EQ(length, c.pc - 0x0100);
        }
    }
    EXPECT_EQ(Regs().a, 0);  // FD ED 44: the NEG is the next step
    EXPECT_EQ(StepStates(), 8u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    // The call pushed the address after all four bytes.
    InitialiseMachine();
    theMachine.machineState.sp = 0x8000;
    Load(0x0100, {0xDD, 0xCD, 0x00, 0x20});
    Step();
    EXPECT_EQ(ReadWord(0x7FFE), 0x0104);
    EXPECT_EQ(theMachine.machineState.r, 2);
}

TEST_F(SiliconTest, PortsCarryTheHighAddressByteAsOnTheBus) {
    // OTIR with B = 2 from 4000: the chip decrements B first, so 0110 then 0010.
    WriteByte(0x4000, 0xA1);
    WriteByte(0x4001, 0xA2);
    Regs().b = 2, Regs().c = 0x10, Regs().h = 0x40, Regs().l = 0x00;
    Load(0x0100, {0xED, 0xB3});
    EXPECT_EQ(StepStates(), 21u);  // one repetition a step
    EXPECT_EQ(StepStates(), 16u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_EQ(ReadPort(0x0110), 0xA1);
    EXPECT_EQ(ReadPort(0x0010), 0xA2);
    EXPECT_EQ(ReadPort(0x0210), 0xFF);
    // OUT (n),A and IN A,(n) put A on the high byte.
    Regs().a = 0x12;
    Load(0x0200, {0xD3, 0x34, 0xDB, 0x56});
    Step();
    EXPECT_EQ(ReadPort(0x1234), 0x12);
    EXPECT_EQ(ReadPort(0x0034), 0xFF);
    WritePort(0x1256, 0x77);
    Step();
    EXPECT_EQ(Regs().a, 0x77);
    // ED 71 sends 0; ED 70 reads and keeps only the flags.
    Regs().b = 0x20, Regs().c = 0x30;
    WritePort(0x2030, 0x80);
    Load(0x0300, {0xED, 0x71, 0xED, 0x70});
    Step();
    EXPECT_EQ(ReadPort(0x2030), 0x00);
    WritePort(0x2030, 0xA8);
    Regs().a = 0x55;
    Step();
    EXPECT_EQ(Regs().a, 0x55);
    EXPECT_EQ(Regs().f & 0xFE, 0xA8);  // S, X and Y from the byte, odd parity, H N 0

    processorMode = Mode::Documented;
    Regs().a = 0x12;
    Load(0x0400, {0xD3, 0x34});
    Step();
    EXPECT_EQ(ReadPort(0x0034), 0x12);
}

TEST_F(SiliconTest, IndexedGroupCopiesItsResultIntoTheRegisterField) {
    theMachine.machineState.ix = 0x3000;
    theMachine.machineState.iy = 0x3100;
    WriteByte(0x3005, 0x81);
    WriteByte(0x30FE, 0xFF);
    WriteByte(0x3102, 0x00);
    // rlc (ix+5),b / res 1,(iy-2)... as FD CB FE 8F = res 1,(iy-2),a / sll (iy+2),l
    Load(0x0100, {0xDD, 0xCB, 0x05, 0x00});
    EXPECT_EQ(StepStates(), 23u);
    EXPECT_EQ(ReadByte(0x3005), 0x03);
    EXPECT_EQ(Regs().b, 0x03);
    EXPECT_EQ(Regs().f & 0x01, 1);
    theMachine.machineState.iy = 0x3100;
    WriteByte(0x30FE, 0xFF);
    Load(0x0110, {0xFD, 0xCB, 0xFE, 0x8F});
    theMachine.machineState.iy = 0x3100;
    EXPECT_EQ(StepStates(), 23u);
    EXPECT_EQ(ReadByte(0x30FE), 0xFD);
    EXPECT_EQ(Regs().a, 0xFD);
    Load(0x0120, {0xFD, 0xCB, 0x02, 0x35});
    Step();
    EXPECT_EQ(ReadByte(0x3102), 0x01);
    EXPECT_EQ(Regs().l, 0x01);
    // BIT with a register field: only the flags, X and Y from the address's high byte.
    Regs().c = 0x99;
    Load(0x0130, {0xDD, 0xCB, 0x05, 0x41});
    EXPECT_EQ(StepStates(), 20u);
    EXPECT_EQ(Regs().c, 0x99);
    EXPECT_EQ(Regs().f & 0x28, 0x30 & 0x28);
}

TEST_F(SiliconTest, FlagBits5And3SurvivePopAndExchange) {
    theMachine.machineState.sp = 0x7000;
    WriteWord(0x7000, 0x12FF);
    Load(0x0100, {0xF1, 0x08, 0x08, 0xF5});  // pop af / ex af,af' twice / push af
    Step();
    EXPECT_EQ(Regs().f, 0xFF);
    Step();
    EXPECT_EQ(theMachine.machineState.registerSets[1].f, 0xFF);
    EXPECT_EQ(Regs().f, 0x00);
    Step();
    Step();
    EXPECT_EQ(ReadWord(0x7000), 0x12FF);

    processorMode = Mode::Documented;
    theMachine.machineState.sp = 0x7000;
    Load(0x0200, {0xF1, 0xF5});
    Step();
    Step();
    EXPECT_EQ(ReadWord(0x7000), 0x12D7);
}

TEST_F(SiliconTest, InterruptAcceptanceTakesTheChipsTimes) {
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    struct Case {
        uint8_t mode;
        uint16_t vector;
        uint64_t silicon;
        uint64_t documented;
    };
    // On top of the 4 of the NOP: IM 1 13, IM 0 with RST 38 on the bus 13, IM 0
    // with a call 19, IM 2 19.
    const Case cases[] = {
        {1, 0, 13, 11}, {0, 0x0038, 13, 19}, {0, 0x1234, 19, 19}, {2, 0x00FE, 19, 19}};
    for (const Case& c : cases) {
        for (const Mode mode : {Mode::Silicon, Mode::Documented}) {
            InitialiseMachine();
            processorMode = mode;
            theMachine.machineState.sp = 0x8000;
            theMachine.machineState.interruptMode = c.mode;
            theMachine.machineState.interruptVector = c.vector;
            theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
            Load(0x0100, {0x00});
            const uint64_t expected = mode == Mode::Silicon ? c.silicon : c.documented;
            EXPECT_EQ(StepStates(), 4 + expected) << int(c.mode) << " " << c.vector;
            // The acknowledge is a fetch of its own.
            EXPECT_EQ(theMachine.machineState.r, mode == Mode::Silicon ? 2 : 0);
        }
    }
}

TEST_F(SiliconTest, NoInterruptBetweenAPrefixAndItsInstruction) {
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    theMachine.machineState.interruptMode = 1;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    Load(0x0100, {0xDD, 0xFD, 0x21, 0x34, 0x12});
    EXPECT_EQ(StepStates(), 4u);  // DD alone: the line waits
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_EQ(StepStates(), 14u + 13u);
    EXPECT_EQ(theMachine.machineState.iy, 0x1234);
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
    // EI behind a prefix that changes nothing is still EI.
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = false;
    Load(0x0200, {0xDD, 0xFB, 0x00});
    Step();
    EXPECT_TRUE(theMachine.machineState.iff1);
    EXPECT_EQ(theMachine.machineState.pc, 0x0202);
    Step();
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
}

TEST_F(SiliconTest, RetiAndTheRetnMirrorsRestoreIff1) {
    for (const uint8_t op : {0x4D, 0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D}) {
        InitialiseMachine();
        theMachine.machineState.sp = 0x7000;
        WriteWord(0x7000, 0x4321);
        theMachine.machineState.iff1 = false;
        theMachine.machineState.iff2 = true;
        Load(0x0100, {0xED, op});
        EXPECT_EQ(StepStates(), 14u) << int(op);
        EXPECT_TRUE(theMachine.machineState.iff1) << int(op);
        EXPECT_EQ(theMachine.machineState.pc, 0x4321);
    }
}
