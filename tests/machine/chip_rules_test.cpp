// The silicon processor instruction by instruction, against the chip's published
// rules: MEMPTR after the stores with an address operand, Q and SCF/CCF, the
// block repeats one repetition at a time, and interrupts as the chip takes
// them. The expected states come from those rules, written out by hand.
#include <gtest/gtest.h>

#include <initializer_list>

#include "machine/batch.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"

using namespace machine;

namespace {

class ChipRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMachine();
        processorMode = Mode::Silicon;
        theMachine.machineState.sp = 0x8000;
    }
    void TearDown() override {
        processorMode = Mode::Documented;
        stepHooks = NeutralHooks();
    }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) WriteByte(a++, b);
        theMachine.machineState.pc = at;
    }
};

// LD (nn),A leaves MEMPTR = A:(nn + 1) low byte, the 16-bit stores nn + 1, with
// nn the operand as fetched, also when the store overwrites the operand itself.
TEST_F(ChipRulesTest, StoreOverItsOwnOperandLeavesMemptrFromTheOperandAsFetched) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;  // at 1000
        uint16_t memptr;
        uint16_t pc;
    };
    const Case cases[] = {
        {"ld (1001),a", {0x32, 0x01, 0x10}, 0x8702, 0x1003},
        {"ld (1001),hl", {0x22, 0x01, 0x10}, 0x1002, 0x1003},
        {"ld (1002),ix", {0xDD, 0x22, 0x02, 0x10}, 0x1003, 0x1004},
        {"ld (1002),iy", {0xFD, 0x22, 0x02, 0x10}, 0x1003, 0x1004},
        {"ed ld (1002),hl", {0xED, 0x63, 0x02, 0x10}, 0x1003, 0x1004},
        {"ld (1002),bc", {0xED, 0x43, 0x02, 0x10}, 0x1003, 0x1004},
        {"dd: ld (1002),a", {0xDD, 0x32, 0x02, 0x10}, 0x8703, 0x1004},
        {"fd: ld (1002),a", {0xFD, 0x32, 0x02, 0x10}, 0x8703, 0x1004},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        theMachine.machineState.sp = 0x8000;
        Load(0x1000, c.code);
        Regs().a = 0x87;
        Regs().h = 0x56, Regs().l = 0x78;
        Regs().b = 0x9A, Regs().c = 0xBC;
        theMachine.machineState.ix = theMachine.machineState.iy = 0xABCD;
        Step();
        EXPECT_EQ(theMachine.machineState.memptr, c.memptr) << c.name;
        EXPECT_EQ(theMachine.machineState.pc, c.pc) << c.name;
    }
}

// SCF and CCF take bits 5 and 3 from (Q ^ F) | A: with Q = F (the instruction
// before computed flags) from A alone, with Q = 0 from F and A together.
TEST_F(ChipRulesTest, ScfAndCcfTakeBits5And3FromQXorFOrA) {
    struct Case {
        uint8_t op;  // 37 SCF, 3F CCF
        uint8_t q, f, a;
        uint8_t expectedF;
    };
    const Case cases[] = {
        {0x37, 0xFF, 0xFF, 0x00, 0xC5},  // flags just computed: nothing of F shows
        {0x37, 0x00, 0xFF, 0x00, 0xED},  // no flags computed: F's own bits stay
        {0x37, 0x00, 0x00, 0x28, 0x29},  // A's bits show either way
        {0x37, 0xFF, 0xFF, 0x28, 0xED},
        {0x37, 0x28, 0x00, 0x00, 0x29},  // Q's bits against a clear F
        {0x37, 0x08, 0x28, 0x00, 0x21},  // Q ^ F: Y stays, X cancels
        {0x3F, 0x00, 0xFF, 0x00, 0xFC},  // CCF: H from the old C, C inverted
        {0x3F, 0xFF, 0xFF, 0x00, 0xD4},
        {0x3F, 0x00, 0x00, 0xFF, 0x29},
    };
    for (const Case& c : cases) {
        Load(0x1000, {c.op});
        Regs().a = c.a;
        Regs().f = c.f;
        UnpackFlags();
        Regs().f = c.f;
        theMachine.machineState.q = c.q;
        Step();
        EXPECT_EQ(Regs().f, c.expectedF) << std::hex << int(c.op) << " q " << int(c.q) << " f "
                                         << int(c.f) << " a " << int(c.a);
        EXPECT_EQ(theMachine.machineState.q, c.expectedF) << "SCF and CCF compute flags";
    }
}

// Q after each kind of instruction: F when it computed flags, 0 when it did not
// (also after POP AF and EX AF,AF', which load F without computing it).
TEST_F(ChipRulesTest, QHoldsTheFlagsAnInstructionComputedAndClearsOtherwise) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t q;
    };
    const Case cases[] = {
        {"or a", {0xB7}, 0x2C},          // 28: X Y from the result, even parity
        {"xor a", {0xAF}, 0x44},         // Z and P/V
        {"inc a", {0x3C}, 0x28},         // 29: X Y, no carry kept
        {"bit 0,a", {0xCB, 0x47}, 0x7C}, // bit clear: Z P/V H, X Y from A
        {"ld a,i", {0xED, 0x57}, 0x44},  // I = 0: Z, and P/V from IFF2
        {"ld b,a", {0x47}, 0x00},
        {"inc hl", {0x23}, 0x00},
        {"ld a,5", {0x3E, 0x05}, 0x00},
        {"pop af", {0xF1}, 0x00},
        {"ex af,af'", {0x08}, 0x00},
        {"jp 1000", {0xC3, 0x00, 0x10}, 0x00},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        theMachine.machineState.sp = 0x8000;
        WriteWord(0x8000, 0xFFFF);
        Load(0x1000, c.code);
        Regs().a = 0x28;
        theMachine.machineState.iff2 = true;
        theMachine.machineState.q = 0x55;
        Step();
        EXPECT_EQ(theMachine.machineState.q, c.q) << c.name;
        if (c.q != 0) {
            EXPECT_EQ(theMachine.machineState.q, Regs().f) << c.name;
        }
    }
}

// The same through the batch loop: OR A then SCF shows A alone; with a NOP
// between them F shows too. The documented processor keeps bits 5 and 3 at 0.
TEST_F(ChipRulesTest, QReachesScfThroughStepAndTheBatchLoopAlike) {
    struct Case {
        std::initializer_list<uint8_t> code;
        uint16_t scfAt;
        uint8_t f;
    };
    // A = 28: OR A gives F = 2C; SCF keeps S Z P/V and sets C.
    const Case cases[] = {
        {{0xB7, 0x37, 0x76}, 0x1001, 0x2D},
        {{0x3E, 0x00, 0xB7, 0x3E, 0x28, 0x37, 0x76}, 0x1005, 0x6D},  // Q clear: F's Z too
    };
    for (const Case& c : cases) {
        for (const bool batch : {false, true}) {
            InitialiseMachine();
            processorMode = Mode::Silicon;
            Load(0x1000, c.code);
            Regs().a = 0x28;
            if (batch) {
                const BatchResult result = RunBatch(100, StopConditions{});
                EXPECT_EQ(result.stop, BatchStop::Halt);
            } else {
                while (!theMachine.machineState.halted) Step();
            }
            EXPECT_EQ(Regs().f, c.f) << (batch ? "batch " : "step ") << std::hex << c.scfAt;
        }
    }
    InitialiseMachine();
    processorMode = Mode::Documented;
    Load(0x1000, {0x3E, 0x28, 0x37});
    Step();
    Step();
    EXPECT_EQ(Regs().f, 0x01);
    EXPECT_EQ(theMachine.machineState.q, 0);
}

// Each repetition of a repeated block instruction is a step of its own on the
// chip: one that goes on keeps PC on the instruction, takes 21 clock states,
// points MEMPTR at PC + 1 and shows bits 13 and 11 of PC in flag bits 5 and 3;
// the last one takes 16 and keeps the flags of the single form.
TEST_F(ChipRulesTest, RepeatedTransferAndSearchRunOneRepetitionPerStep) {
    struct Case {
        const char* name;
        uint16_t at;
        uint8_t op2;
        uint8_t a;
        uint16_t bc;
        uint8_t firstF;   // after the repetition that goes on
        uint8_t secondF;  // after the last one
    };
    // HL 4000 holds 00 00, DE 5000. LDI: P/V = BC != 0, X Y from A + byte (0).
    // CPI with A = 10: N, P/V = BC != 0, no half borrow, X Y from A - byte (10).
    const Case cases[] = {
        {"ldir at 2800", 0x2800, 0xB0, 0x00, 2, 0x2C, 0x00},
        {"lddr at 0800", 0x0800, 0xB8, 0x00, 2, 0x0C, 0x00},
        {"ldir at 1000", 0x1000, 0xB0, 0x00, 2, 0x04, 0x00},
        {"cpir at 0800", 0x0800, 0xB1, 0x10, 2, 0x0E, 0x02},
        {"cpdr at 2000", 0x2000, 0xB9, 0x10, 2, 0x26, 0x02},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        Load(c.at, {0xED, c.op2});
        Regs().a = c.a;
        Regs().b = static_cast<uint8_t>(c.bc >> 8), Regs().c = static_cast<uint8_t>(c.bc);
        Regs().h = 0x40, Regs().l = 0x01;
        Regs().d = 0x50, Regs().e = 0x01;
        TStateCounter before = theMachine.tStateCounter;
        Step();
        EXPECT_EQ(theMachine.tStateCounter - before, 21u) << c.name;
        EXPECT_EQ(theMachine.machineState.pc, c.at) << c.name;
        EXPECT_EQ(theMachine.machineState.memptr, c.at + 1) << c.name;
        EXPECT_EQ(Regs().f, c.firstF) << c.name;
        EXPECT_EQ(PairBC(), c.bc - 1) << c.name;
        EXPECT_EQ(theMachine.traceRing.count, 1) << c.name;
        before = theMachine.tStateCounter;
        Step();
        EXPECT_EQ(theMachine.tStateCounter - before, 16u) << c.name;
        EXPECT_EQ(theMachine.machineState.pc, c.at + 2) << c.name;
        EXPECT_EQ(Regs().f, c.secondF) << c.name;
        EXPECT_EQ(PairBC(), 0) << c.name;
        EXPECT_EQ(theMachine.traceRing.count, 2) << c.name;
        EXPECT_EQ(theMachine.machineState.r, 4) << c.name << ": two fetches a repetition";
    }
}

// INIR INDR OTIR OTDR going on: X Y from PC's high byte, and H and P/V reworked
// from B after its decrement, the byte moved and the carry of the single form
// (k = byte + C +/- 1 for input, + L after the step for output, above 255).
TEST_F(ChipRulesTest, RepeatedInputAndOutputReworkHAndParityByThePublishedRule) {
    struct Case {
        const char* name;
        uint16_t at;
        uint8_t op2;
        uint8_t b, c;
        uint16_t hl;
        uint8_t byte;  // the port's (input) or memory's (output) byte
        uint8_t f;
    };
    const Case cases[] = {
        // k = 80 + 11 = 91, no carry; B 1: P/V of 1 ^ 1 even, then B & 7 = 1 odd flips it.
        {"inir, no carry", 0x2000, 0xB2, 0x02, 0x10, 0x4000, 0x80, 0x22},
        // k = F0 + 21 = 111, carry; bit 7 set: H = (B & F = 0), P/V 1 flipped by 7 (odd).
        {"inir, carry, bit 7 set", 0x2000, 0xB2, 0x11, 0x20, 0x4000, 0xF0, 0x33},
        // k = 70 + A1 = 111, carry; bit 7 clear: H = (B & F = F), P/V 0 kept by (0F + 1) & 7.
        {"inir, carry, bit 7 clear", 0x2000, 0xB2, 0x10, 0xA0, 0x4000, 0x70, 0x31},
        // k = 81 + L 00 after the step, no carry; B 2: P/V even, flipped by 2 (odd).
        {"otir, no carry", 0x2800, 0xB3, 0x03, 0x10, 0x40FF, 0x81, 0x2A},
        // k = FF + FE, carry; bit 7: H = (20 & F = 0), P/V 0 flipped by 1F & 7 (odd).
        {"otdr, carry, bit 7 set", 0x0800, 0xBB, 0x21, 0x10, 0x40FF, 0xFF, 0x1F},
        // k = 40 + 0F (C - 1), no carry; B 5: P/V of 7 ^ 5 = 2 odd, flipped by 5 (even): kept.
        {"indr, no carry", 0x0000, 0xBA, 0x06, 0x10, 0x4000, 0x40, 0x00},
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        Load(c.at, {0xED, c.op2});
        Regs().b = c.b, Regs().c = c.c;
        Regs().h = static_cast<uint8_t>(c.hl >> 8), Regs().l = static_cast<uint8_t>(c.hl);
        WritePort(static_cast<uint16_t>(c.b << 8 | c.c), c.byte);
        WriteByte(c.hl, c.byte);
        Step();
        EXPECT_EQ(theMachine.machineState.pc, c.at) << c.name;
        EXPECT_EQ(theMachine.machineState.memptr, c.at + 1) << c.name;
        EXPECT_EQ(Regs().b, c.b - 1) << c.name;
        EXPECT_EQ(Regs().f, c.f) << c.name;
    }
}

// The documented processor keeps the whole instruction in one step.
TEST_F(ChipRulesTest, DocumentedProcessorRunsTheWholeRepeatInOneStep) {
    processorMode = Mode::Documented;
    Load(0x2800, {0xED, 0xB0});
    Regs().c = 3;
    Regs().h = 0x40, Regs().d = 0x50;
    Step();
    EXPECT_EQ(theMachine.machineState.pc, 0x2802);
    EXPECT_EQ(theMachine.tStateCounter, 58u);
    EXPECT_EQ(PairBC(), 0);
    EXPECT_EQ(theMachine.traceRing.count, 1);
}

// An interrupt during a long LDIR is taken after the current repetition: the
// address pushed is the LDIR's own, and RET goes on with the rest of it.
TEST_F(ChipRulesTest, InterruptDuringALongLdirIsTakenAfterTheCurrentRepetition) {
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    Load(0x0038, {0xC9});          // the service routine: RET
    Load(0x1000, {0xED, 0xB0, 0x76});  // LDIR; HALT
    Regs().b = 0x10, Regs().c = 0x00;  // 4 KB
    Regs().h = 0x40, Regs().d = 0x60;
    theMachine.machineState.interruptMode = 1;
    theMachine.machineState.intLine = false;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    for (int k = 0; k < 100; ++k) Step();
    EXPECT_EQ(PairBC(), 0x1000 - 100);
    theMachine.machineState.intLine = true;  // raised in the middle of the move
    Step();
    EXPECT_EQ(PairBC(), 0x1000 - 101) << "the repetition under way completes";
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
    EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x1000) << "the LDIR itself comes back";
    theMachine.machineState.intLine = false;
    Step();  // RET
    EXPECT_EQ(theMachine.machineState.pc, 0x1000);
    while (!theMachine.machineState.halted) Step();
    EXPECT_EQ(PairBC(), 0);
    EXPECT_EQ(PairDE(), 0x7000);
}

// The batch loop runs repetitions as steps too: the same state, trace and count.
TEST_F(ChipRulesTest, BatchLoopRunsRepetitionsAsSteps) {
    Load(0x1000, {0xED, 0xB0, 0x76});
    Regs().c = 5;
    Regs().h = 0x40, Regs().d = 0x50;
    const BatchResult result = RunBatch(3, StopConditions{});
    EXPECT_EQ(result.stop, BatchStop::Count);
    EXPECT_EQ(result.steps, 3u);
    EXPECT_EQ(PairBC(), 2);
    EXPECT_EQ(theMachine.machineState.pc, 0x1000);
    EXPECT_EQ(theMachine.tStateCounter, 63u);
    EXPECT_EQ(theMachine.traceRing.count, 3);
    EXPECT_EQ(theMachine.traceRing.entries[2].address, 0x1000);
    const BatchResult rest = RunBatch(100, StopConditions{});
    EXPECT_EQ(rest.stop, BatchStop::Halt);
    EXPECT_EQ(rest.steps, 3u);  // two more repetitions and the HALT
    EXPECT_EQ(theMachine.tStateCounter, 63u + 21 + 16 + 4);
}

// An NMI clears IFF1 only on the chip; the documented processor keeps IFF1 in
// IFF2 for RETN.
TEST_F(ChipRulesTest, NmiLeavesIff2AsItWasOnTheChip) {
    struct Case {
        bool iff1, iff2;
        bool siliconIff2, documentedIff2;
    };
    const Case cases[] = {
        {true, true, true, true}, {true, false, false, true}, {false, true, true, false},
        {false, false, false, false}};
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    for (const Case& c : cases) {
        for (const Mode mode : {Mode::Silicon, Mode::Documented}) {
            InitialiseMachine();
            processorMode = mode;
            theMachine.machineState.sp = 0x8000;
            theMachine.machineState.intLine = false;
            theMachine.machineState.iff1 = c.iff1, theMachine.machineState.iff2 = c.iff2;
            theMachine.machineState.nmiRequest = true;
            Load(0x1000, {0x00});
            Step();
            EXPECT_EQ(theMachine.machineState.pc, 0x0066);
            EXPECT_FALSE(theMachine.machineState.iff1);
            EXPECT_EQ(theMachine.machineState.iff2, mode == Mode::Silicon ? c.siliconIff2 : c.documentedIff2)
                << c.iff1 << c.iff2 << (mode == Mode::Silicon ? " silicon" : " documented");
        }
    }
}

// IM 2: the chip reads the table entry at I and the whole byte the device
// gives, bit 0 included; the documented processor clears bit 0.
TEST_F(ChipRulesTest, Im2UsesTheWholeVectorByteOnTheChip) {
    struct Case {
        uint16_t vector;  // the vector offered and kept (its low byte is the device's)
        uint16_t silicon, documented;
    };
    // 80FE: 34 12 78, 8000: 88 99 AA: the odd entries 80FF and 8001 read 7812 and AA99.
    const Case cases[] = {{0x00FE, 0x1234, 0x1234}, {0x00FF, 0x7812, 0x1234}, {0x0001, 0xAA99, 0x9988}};
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    for (const Case& c : cases) {
        for (const Mode mode : {Mode::Silicon, Mode::Documented}) {
            InitialiseMachine();
            processorMode = mode;
            theMachine.machineState.sp = 0x8000;
            theMachine.machineState.i = 0x80;
            theMachine.machineState.interruptMode = 2;
            theMachine.machineState.interruptVector = c.vector;
            theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
            Load(0x80FE, {0x34, 0x12, 0x78, 0x56});
            Load(0x8000, {0x88, 0x99, 0xAA, 0xBB});
            Load(0x1000, {0x00});
            Step();
            EXPECT_EQ(theMachine.machineState.pc, mode == Mode::Silicon ? c.silicon : c.documented)
                << std::hex << c.vector << (mode == Mode::Silicon ? " silicon" : " documented");
        }
    }
}

uint32_t offeredBytes = 0;
uint32_t typedBytes = 0;
bool busConfirmed = true;

// IM 0 on the chip runs the instruction on the data bus: the question offers its
// bytes in memory order (RST p for a restart address, CALL otherwise) and takes
// the bytes typed; RST costs 13 states with the acknowledge, CALL 19. Anything else, or Esc,
// withdraws the request and lowers the line.
TEST_F(ChipRulesTest, Im0RunsTheRstOrCallOnTheBus) {
    struct Case {
        uint16_t vector;  // prepared before
        uint32_t offered;
        uint32_t typed;
        bool confirmed;
        bool accepted;
        uint16_t pc;
        uint64_t states;  // the NOP and the acceptance
    };
    const Case cases[] = {
        {0x0038, 0xFF0000, 0xFF0000, true, true, 0x0038, 4 + 13},
        {0x0038, 0xFF0000, 0xC73412, true, true, 0x0000, 4 + 13},  // the RST's byte alone
        {0x0000, 0xC70000, 0xCD3412, true, true, 0x1234, 4 + 19},
        {0x1234, 0xCD3412, 0xCD3412, true, true, 0x1234, 4 + 19},
        {0x1234, 0xCD3412, 0xD73412, true, true, 0x0010, 4 + 13},
        {0x0038, 0xFF0000, 0x3E0000, true, false, 0x1001, 4 + 13},  // LD A,n: no bus instruction
        {0x0038, 0xFF0000, 0x0000FF, true, false, 0x1001, 4 + 13},  // NOP first
        {0x0038, 0xFF0000, 0xFF0000, false, false, 0x1001, 4 + 13},  // Esc
    };
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    stepHooks.busInstruction = [](void*, uint32_t& bytes) {
        offeredBytes = bytes;
        if (busConfirmed) bytes = typedBytes;
        return busConfirmed;
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        theMachine.machineState.sp = 0x8000;
        theMachine.machineState.interruptMode = 0;
        theMachine.machineState.interruptVector = c.vector;
        theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
        typedBytes = c.typed;
        busConfirmed = c.confirmed;
        offeredBytes = 0;
        Load(0x1000, {0x00});
        Step();
        EXPECT_EQ(offeredBytes, c.offered) << std::hex << c.typed;
        EXPECT_EQ(theMachine.machineState.pc, c.pc) << std::hex << c.typed;
        EXPECT_EQ(theMachine.tStateCounter, c.states) << std::hex << c.typed;
        EXPECT_EQ(theMachine.machineState.intLine, c.accepted) << std::hex << c.typed;
        EXPECT_EQ(theMachine.machineState.iff1, !c.accepted) << std::hex << c.typed;
        if (c.accepted) {
            EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x1001);
            EXPECT_EQ(theMachine.machineState.interruptVector, c.pc) << "kept as the next offer";
        }
    }
}

// LD A,I and LD A,R copy IFF2 into P/V; on the NMOS chip a maskable interrupt
// accepted right behind them leaves P/V 0. An NMI (which keeps IFF2 there) and
// the documented processor leave it as copied.
TEST_F(ChipRulesTest, LdAIAndLdARReadParity0WhenAnInterruptFollows) {
    struct Case {
        const char* name;
        uint8_t op2;
        Mode mode;
        bool intLine, nmi;
        bool pv;
    };
    const Case cases[] = {
        {"ld a,i, no interrupt", 0x57, Mode::Silicon, false, false, true},
        {"ld a,i, INT", 0x57, Mode::Silicon, true, false, false},
        {"ld a,r, INT", 0x5F, Mode::Silicon, true, false, false},
        {"ld a,i, NMI", 0x57, Mode::Silicon, false, true, true},
        {"ld a,i, INT, documented", 0x57, Mode::Documented, true, false, true},
        {"ld i,a, INT", 0x47, Mode::Silicon, true, false, true},  // P/V kept from before
    };
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
    for (const Case& c : cases) {
        InitialiseMachine();
        processorMode = c.mode;
        theMachine.machineState.sp = 0x8000;
        theMachine.machineState.interruptMode = 1;
        theMachine.machineState.intLine = c.intLine;
        theMachine.machineState.nmiRequest = c.nmi;
        theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
        Regs().flagPV = 1;
        Regs().f = 0x04;
        Load(0x1000, {0xED, c.op2});
        Step();
        EXPECT_EQ(theMachine.machineState.pc, c.intLine ? 0x0038 : c.nmi ? 0x0066 : 0x1002) << c.name;
        EXPECT_EQ((Regs().f & 0x04) != 0, c.pv) << c.name;
        EXPECT_EQ(Regs().flagPV != 0, c.pv) << c.name;
    }
}

}  // namespace
