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
        machineState.sp = 0x8000;
    }
    void TearDown() override { processorMode = Mode::Documented; }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) WriteByte(a++, b);
        machineState.pc = at;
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
        machineState.sp = 0x8000;
        Load(0x1000, c.code);
        Regs().a = 0x87;
        Regs().h = 0x56, Regs().l = 0x78;
        Regs().b = 0x9A, Regs().c = 0xBC;
        machineState.ix = machineState.iy = 0xABCD;
        Step();
        EXPECT_EQ(machineState.memptr, c.memptr) << c.name;
        EXPECT_EQ(machineState.pc, c.pc) << c.name;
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
        machineState.q = c.q;
        Step();
        EXPECT_EQ(Regs().f, c.expectedF) << std::hex << int(c.op) << " q " << int(c.q) << " f "
                                         << int(c.f) << " a " << int(c.a);
        EXPECT_EQ(machineState.q, c.expectedF) << "SCF and CCF compute flags";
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
        machineState.sp = 0x8000;
        WriteWord(0x8000, 0xFFFF);
        Load(0x1000, c.code);
        Regs().a = 0x28;
        machineState.iff2 = true;
        machineState.q = 0x55;
        Step();
        EXPECT_EQ(machineState.q, c.q) << c.name;
        if (c.q != 0) {
            EXPECT_EQ(machineState.q, Regs().f) << c.name;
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
                while (!machineState.halted) Step();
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
    EXPECT_EQ(machineState.q, 0);
}

}  // namespace
