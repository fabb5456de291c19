// The silicon processor instruction by instruction, against the chip's published
// rules: MEMPTR after the stores with an address operand, Q and SCF/CCF, the
// block repeats one repetition at a time, and interrupts as the chip takes
// them. The expected states come from those rules, written out by hand.
#include <gtest/gtest.h>

#include <initializer_list>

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

}  // namespace
