// Step, InstructionLength and InstructionTStates on small programs.
#include "machine/executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "machine/hooks.h"
#include "machine/machine_state.h"

using namespace machine;

namespace {

// Runs short programs through Step and compares registers, memory, ports, the clock-state counter
// and the trace ring with values worked out by hand. A test resets the machine, lets Load write
// the bytes and point PC at them, sets registers and flags, and then calls Step or StepStates. All
// of it works on the global theMachine, so a table-driven test calls SetUp again for each case to
// drop what the last one left. Tests that swap a function into stepHooks put the neutral one back
// themselves, because SetUp leaves the hooks alone. The last tests ask InstructionTStates and
// InstructionLength directly, without executing anything.
class ExecutorTest : public ::testing::Test {
  protected:
    // Also called inside tests, between the cases of a table. The counter, the trace ring and the
    // run status must start from zero because tests check absolute values such as a trace count of
    // 1 or the address in entries[0].
    void SetUp() override {
        InitialiseMachine();
        theMachine.tStateCounter = 0;
        theMachine.traceRing.head = theMachine.traceRing.count = 0;
        theMachine.runStatus = {};
    }
    // Puts the bytes at `at` and points PC there.
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        // A 16-bit address, so a program loaded at FFFF continues at 0000; InstructionLengths
        // relies on that.
        uint16_t a = at;
        for (uint8_t b : bytes) WriteByte(a++, b);
        theMachine.machineState.pc = at;
    }
    // Sets both forms of the flags: the packed F and, through UnpackFlags, the separate fields
    // such as flagZ and flagC. Setting F alone would leave the separate fields at their old
    // values.
    static void SetFlags(uint8_t f) {
        Regs().f = f;
        UnpackFlags();
    }
    // Runs one step and returns its clock states.
    static uint32_t StepStates() {
        // The counter runs on over steps, so the cost of one step is the difference. A repeated
        // block instruction counts as a whole here, up to 21 * 65535 + 16 = 1,376,251 states.
        const TStateCounter before = theMachine.tStateCounter;
        Step();
        return theMachine.tStateCounter - before;
    }
};

// Everything a step may touch, to show that a step changed nothing or only PC.
struct Snapshot {
    // The members are copied from theMachine at the moment of construction, so a Snapshot has to
    // be made after the registers and the program are set and before the Step under test.
    MachineState state;
    // Memory and ports are copied to the heap, which keeps these large blocks out of the test's
    // stack frame.
    std::unique_ptr<Memory> mem = std::make_unique<Memory>(theMachine.memory);
    std::unique_ptr<PortSpace> ports = std::make_unique<PortSpace>(theMachine.portSpace);
    TStateCounter counter = theMachine.tStateCounter;
    TraceRing trace = theMachine.traceRing;
    Snapshot() { state = theMachine.machineState; }
};

// Compares the processor state field by field. With pcToo false PC is left out, for instructions
// whose only effect on the processor is to move on. MEMPTR, Q and the interrupt request lines are
// not compared, so a change there does not show.
void ExpectSameMachine(const MachineState& a, const MachineState& b, bool pcToo) {
    // Compares the register sets as raw bytes, which takes in the packed F and the separate flag
    // fields together with the registers.
    EXPECT_EQ(std::memcmp(a.registerSets, b.registerSets, sizeof a.registerSets), 0);
    EXPECT_EQ(a.sp, b.sp);
    EXPECT_EQ(a.ix, b.ix);
    EXPECT_EQ(a.iy, b.iy);
    if (pcToo) {
        EXPECT_EQ(a.pc, b.pc);
    }
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.interruptMode, b.interruptMode);
    EXPECT_EQ(a.iff1, b.iff1);
    EXPECT_EQ(a.iff2, b.iff2);
    EXPECT_EQ(a.halted, b.halted);
}

// Byte-for-byte comparison of the whole memory and port space, so a stray write at any address
// shows, not only one near the operands.
void ExpectSameStorage(const Snapshot& s) {
    EXPECT_EQ(std::memcmp(s.mem.get(), &theMachine.memory, sizeof theMachine.memory), 0);
    EXPECT_EQ(std::memcmp(s.ports.get(), &theMachine.portSpace, sizeof theMachine.portSpace), 0);
}

// Gives each register its own value, so that an exchange or a copy between two of them cannot go
// unnoticed by ExpectSameMachine.
void FillRegisters() {
    RegisterSet& r = Regs();
    r.a = 0x11, r.b = 0x22, r.c = 0x33, r.d = 0x44, r.e = 0x55, r.h = 0x66, r.l = 0x77;
    theMachine.machineState.ix = 0x1234;
    theMachine.machineState.iy = 0x5678;
    theMachine.machineState.sp = 0x9000;
    // D5 has bits 5 and 3 clear, so rebuilding F from the separate flags gives D5 again and does
    // not look like a change.
    Regs().f = 0xD5;
    UnpackFlags();
}

}  // namespace

// ---------------------------------------------------------------------------
// Flags and arithmetic through whole instructions
// ---------------------------------------------------------------------------

TEST_F(ExecutorTest, ArithmeticEdgeCases) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> program;
        uint8_t a;
        uint8_t f;  // flags before
        uint8_t expectA;
        uint8_t expectF;  // S Z - H - PV N C
    };
    // Expected flags are packed as in F. Example: 15 + 27 gives 3C; DAA adds 06 because the low
    // digit C is above 9, giving 42. The carry out of bit 3 sets H (10) and the two set bits of 42
    // make even parity (04), so F is 14. After a subtract, 9A is above 99, so 66 is taken away:
    // 34, with N and C, F = 03.
    const Case cases[] = {
        {"ADC A,00 with C on 0F", {0xCE, 0x00}, 0x0F, 0x01, 0x10, 0x10},
        {"ADC A,00 with C on 7F", {0xCE, 0x00}, 0x7F, 0x01, 0x80, 0x94},
        {"SBC A,FF with C on 05", {0xDE, 0xFF}, 0x05, 0x01, 0x05, 0x13},
        {"SUB 01 on 80", {0xD6, 0x01}, 0x80, 0x00, 0x7F, 0x16},
        {"CP 05 keeps A", {0xFE, 0x05}, 0x05, 0x00, 0x05, 0x42},
        {"AND sets H and parity", {0xE6, 0x0F}, 0xF3, 0x01, 0x03, 0x14},
        {"XOR A", {0xAF}, 0x5A, 0xFF, 0x00, 0x44},
        {"NEG of 80", {0xED, 0x44}, 0x80, 0x00, 0x80, 0x87},
        {"NEG of 00", {0xED, 0x44}, 0x00, 0x00, 0x00, 0x42},
        {"NEG of 01", {0xED, 0x44}, 0x01, 0x00, 0xFF, 0x93},
        {"DAA after 15+27", {0xC6, 0x27, 0x27}, 0x15, 0x00, 0x42, 0x14},
        {"DAA after 99+01", {0xC6, 0x01, 0x27}, 0x99, 0x00, 0x00, 0x55},
        {"DAA after 23-05", {0xD6, 0x05, 0x27}, 0x23, 0x00, 0x18, 0x06},
        // DAA on values no BCD sum gives, as the Z80 corrects them:
        {"DAA 9A after a subtract", {0x27}, 0x9A, 0x02, 0x34, 0x03},
        {"DAA 01 with H after an add", {0x27}, 0x01, 0x10, 0x07, 0x00},
        {"DAA 06 with H after a subtract", {0x27}, 0x06, 0x12, 0x00, 0x46},
        {"CCF with C copies it into H", {0x3F}, 0x00, 0x03, 0x00, 0x10},
        {"CCF without C clears H", {0x3F}, 0x00, 0x12, 0x00, 0x01},
        {"SCF", {0x37}, 0x00, 0x12, 0x00, 0x01},
        {"CPL", {0x2F}, 0x5A, 0x00, 0xA5, 0x12},
        {"INC A on 7F", {0x3C}, 0x7F, 0x01, 0x80, 0x95},
        {"DEC A on 80", {0x3D}, 0x80, 0x00, 0x7F, 0x16},
        {"RLCA keeps S Z P/V", {0x07}, 0x81, 0xC4, 0x03, 0xC5},
    };
    for (const Case& c : cases) {
        // A fresh machine for each row, since rows run at the same address and would otherwise
        // inherit registers and memory.
        SetUp();
        Load(0x0100, c.program);
        Regs().a = c.a;
        // The flags go in before the first instruction. In rows of two instructions, such as ADD
        // then DAA, the second works on the flags the first one computed, and only the final A and
        // F are compared.
        SetFlags(c.f);
        while (theMachine.machineState.pc < 0x0100 + c.program.size()) Step();
        EXPECT_EQ(Regs().a, c.expectA) << c.name;
        EXPECT_EQ(Regs().f, c.expectF) << c.name;
    }
}

TEST_F(ExecutorTest, SixteenBitAdds) {
    Load(0x0100, {0x09});  // ADD HL,BC
    // Register pairs are numbered 0 for BC, 1 for DE and 2 for HL.
    WriteRegisterPair(2, 0xFFFF);
    WriteRegisterPair(0, 0x0001);
    SetFlags(0x40);  // Z set, must stay
    EXPECT_EQ(StepStates(), 11u);
    EXPECT_EQ(PairHL(), 0x0000);
    // FFFF + 0001 carries out of bit 11 (H, 10) and bit 15 (C, 01). Z (40) is the old value, not a
    // comment on the zero result: 40 + 10 + 01 = 51.
    EXPECT_EQ(Regs().f, 0x51);

    SetUp();
    Load(0x0100, {0xED, 0x42});  // SBC HL,BC
    WriteRegisterPair(2, 0x8000);
    WriteRegisterPair(0, 0x0000);
    // The incoming carry is what makes the subtraction do anything: 8000 - 0000 - 1 = 7FFF, which
    // crosses from negative to positive and so sets P/V.
    SetFlags(0x01);
    EXPECT_EQ(StepStates(), 15u);
    EXPECT_EQ(PairHL(), 0x7FFF);
    EXPECT_EQ(Regs().f, 0x16);  // overflow, half borrow, N
}

TEST_F(ExecutorTest, FlagsRegisterIsRebuiltAfterEveryStep) {
    // C1 + 30 is F1, the POP whose pair field selects AF.
    Load(0x0100, {0x00, 0xC1 + 0x30});  // NOP; POP AF
    SetFlags(0xFF);
    EXPECT_EQ(Regs().f, 0xF7);
    Step();
    // The NOP computes no flags, yet F is packed again at the end of the step, and bits 5 and 3
    // come out 0: FF becomes D7.
    EXPECT_EQ(Regs().f, 0xD7);
    theMachine.machineState.sp = 0x8000;
    // POP takes the low byte first, so F receives FF and A receives 00. F then reads D7 again
    // because bits 5 and 3 are dropped.
    WriteWord(0x8000, 0x00FF);
    Step();
    EXPECT_EQ(Regs().f, 0xD7);
    EXPECT_EQ(Regs().a, 0x00);
    // The separate flag fields must follow a POP AF too, as later instructions and conditions
    // would otherwise act on the flags from before it.
    EXPECT_TRUE(Regs().flagS && Regs().flagZ && Regs().flagH && Regs().flagPV && Regs().flagN &&
                Regs().flagC);
}

// ---------------------------------------------------------------------------
// Control transfers
// ---------------------------------------------------------------------------

TEST_F(ExecutorTest, RelativeJumpsAndTheirClockStates) {
    struct Case {
        uint8_t op;
        bool carry;
        bool taken;
    };
    // 30 jumps when C is clear and 38 when it is set, so the four rows cover both outcomes of both
    // opcodes.
    for (const Case& c : {Case{0x30, false, true}, Case{0x38, false, false},
                          Case{0x30, true, false}, Case{0x38, true, true}}) {
        SetUp();
        Load(0x0200, {c.op, 0x10});
        SetFlags(c.carry ? 0x01 : 0x00);
        EXPECT_EQ(StepStates(), c.taken ? 12u : 7u);
        // The displacement counts from the next instruction: 0200 + 2 + 10 = 0212 when taken, 0202
        // when not.
        EXPECT_EQ(theMachine.machineState.pc, c.taken ? 0x0212 : 0x0202);
    }
    SetUp();
    Load(0x0000, {0x18, 0xFE});  // JR -2 jumps onto itself
    Step();
    EXPECT_EQ(theMachine.machineState.pc, 0x0000);
    Load(0x0000, {0x18, 0x80});  // back past 0000
    Step();
    // 80 is -128: 0000 + 2 - 128 wraps to FF82.
    EXPECT_EQ(theMachine.machineState.pc, 0xFF82);
    Load(0xFFF0, {0x18, 0x7F});  // forward past FFFF
    Step();
    // 7F is +127: FFF0 + 2 + 7F = 10071, cut to 16 bits as 0071.
    EXPECT_EQ(theMachine.machineState.pc, 0x0071);
}

TEST_F(ExecutorTest, CallsReturnsAndLoops) {
    Load(0x0100, {0xCD, 0x00, 0x02});  // CALL 0200
    theMachine.machineState.sp = 0x8000;
    EXPECT_EQ(StepStates(), 17u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0200);
    // The return address is that of the instruction after the three-byte CALL, 0100 + 3, stored
    // below the old SP of 8000.
    EXPECT_EQ(ReadWord(0x7FFE), 0x0103);
    Load(0x0200, {0xC9});  // RET
    EXPECT_EQ(StepStates(), 10u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);

    Load(0x0100, {0xCC, 0x00, 0x02});  // CALL Z not taken
    SetFlags(0x00);
    // A condition that fails costs 10 states against 17 for the call taken, and PC just passes the
    // operand.
    EXPECT_EQ(StepStates(), 10u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);

    // Points SP back at the word 0103 that the first CALL left at 7FFE; the RET only moved SP and
    // did not erase it.
    theMachine.machineState.sp = 0x7FFE;
    Load(0x0300, {0xC8, 0xC8});  // RET Z twice
    // Z is still clear, so the first RET Z falls through to the second at 0301, and SP stays put
    // for it.
    EXPECT_EQ(StepStates(), 5u);
    SetFlags(0x40);
    EXPECT_EQ(StepStates(), 11u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);

    Load(0x0400, {0x10, 0xFE});  // DJNZ $
    // B goes 2 to 1 and the jump is taken (13 states), then 1 to 0 and the loop ends (8 states).
    // The test is made on B after the decrement.
    Regs().b = 2;
    EXPECT_EQ(StepStates(), 13u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0400);
    EXPECT_EQ(StepStates(), 8u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0402);
}

TEST_F(ExecutorTest, StackWrapsAtTheTopOfMemory) {
    Load(0xFFFF, {0xFF});  // RST 38 at FFFF
    theMachine.machineState.sp = 0x8000;
    EXPECT_EQ(StepStates(), 11u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
    // The byte after FFFF is 0000, so that is the return address RST pushes.
    EXPECT_EQ(ReadWord(0x7FFE), 0x0000);

    SetUp();
    Load(0x0100, {0xE3});  // EX (SP),HL with SP = FFFF
    // The word at SP = FFFF has its low byte at FFFF and its high byte at 0000. L therefore gets
    // 12 and H gets 34, while CD and AB go the other way.
    theMachine.machineState.sp = 0xFFFF;
    WriteByte(0xFFFF, 0x12);
    WriteByte(0x0000, 0x34);
    WriteRegisterPair(2, 0xABCD);
    EXPECT_EQ(StepStates(), 19u);
    EXPECT_EQ(PairHL(), 0x3412);
    EXPECT_EQ(ReadByte(0xFFFF), 0xCD);
    EXPECT_EQ(ReadByte(0x0000), 0xAB);
}

TEST_F(ExecutorTest, HaltStopsThePcAndTheClock) {
    Load(0x0100, {0x76});
    EXPECT_EQ(StepStates(), 4u);
    // PC already stands behind the HALT while the processor is halted, so it must not move again
    // in the steps that follow.
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_TRUE(theMachine.machineState.halted);
    const uint16_t traced = theMachine.traceRing.count;
    // A step on a halted processor adds neither clock states nor a trace entry; a halted program
    // can be stepped any number of times without filling the trace.
    for (int n = 0; n < 3; ++n) EXPECT_EQ(StepStates(), 0u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_EQ(theMachine.traceRing.count, traced);
}

TEST_F(ExecutorTest, SelfOverwritingInstructionAdvancesByItsFetchedLength) {
    Load(0x0100, {0x32, 0x00, 0x01});  // LD (0100),A turns itself into a NOP
    Regs().a = 0x00;
    Step();
    // Once the store is done, 0100 holds 00, a one-byte NOP. Working out the length again at that
    // point would give 0101; the length taken at fetch gives 0103.
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(theMachine.traceRing.entries[0].address, 0x0100);
}

// ---------------------------------------------------------------------------
// Undefined opcodes and the no-effect forms
// ---------------------------------------------------------------------------

TEST_F(ExecutorTest, UndefinedOpcodesChangeNothing) {
    // Covers the gap CB 30 to 37, unassigned ED codes, and DD or FD before a code that has no
    // index-register form, including a second prefix.
    const std::vector<std::vector<uint8_t>> programs = {
        {0xCB, 0x30}, {0xCB, 0x31}, {0xCB, 0x32}, {0xCB, 0x33}, {0xCB, 0x34}, {0xCB, 0x35},
        {0xCB, 0x36}, {0xCB, 0x37}, {0xED, 0x00}, {0xED, 0xFF}, {0xDD, 0x00}, {0xDD, 0xDD},
        {0xFD, 0xED}, {0xDD, 0x24}, {0xFD, 0x7C}, {0xED, 0x4C}, {0xED, 0x77}};
    for (const auto& program : programs) {
        // Clears the run status too, so the undefinedOpcode report checked below must come from
        // this program and not from the one before.
        SetUp();
        FillRegisters();
        WriteByte(0x0100, program[0]);
        WriteByte(0x0101, program[1]);
        theMachine.machineState.pc = 0x0100;
        theMachine.runStatus.atStop = true;  // must keep its value
        // Taken after PC and atStop are set, so the comparison starts from exactly what Step will
        // see.
        const Snapshot before;
        // Zero clock states is how the timing function marks an undefined opcode; the tables in
        // ClockStatesOfEveryInstruction use the same convention.
        EXPECT_EQ(InstructionTStates(0x0100), 0);
        Step();
        EXPECT_TRUE(theMachine.runStatus.undefinedOpcode) << int(program[0]) << " " << int(program[1]);
        EXPECT_TRUE(theMachine.runStatus.atStop);
        // PC is compared here as well: an undefined opcode is not skipped, and PC stays on its
        // first byte.
        ExpectSameMachine(before.state, theMachine.machineState, true);
        ExpectSameStorage(before);
        EXPECT_EQ(theMachine.tStateCounter, before.counter);
        EXPECT_EQ(theMachine.traceRing.count, before.trace.count);
        EXPECT_EQ(theMachine.traceRing.head, before.trace.head);
    }
    // The next defined instruction clears the report.
    Load(0x0200, {0x00});
    Step();
    // The report belongs to the latest step alone, so an ordinary NOP has to lower it again.
    EXPECT_FALSE(theMachine.runStatus.undefinedOpcode);
}

TEST_F(ExecutorTest, NoEffectFormsMoveOnlyPcCounterAndTrace) {
    struct Case {
        std::initializer_list<uint8_t> program;
        uint8_t states;
        uint16_t length;
    };
    // These forms are defined, unlike those of the previous test: they take time and are passed
    // over. In the DD CB and FD CB rows the low three bits of the last byte name a register
    // instead of 6, the memory form, and nothing is shifted or set.
    for (const Case& c : {Case{{0xDD, 0x76, 0x05}, 19, 3}, Case{{0xED, 0x71}, 12, 2},
                          Case{{0xDD, 0xCB, 0x01, 0x00}, 23, 4},     // RLC (IX+1),B: refused form
                          Case{{0xFD, 0xCB, 0x01, 0xC7}, 23, 4}}) {  // SET 0,(IY+1),A
        SetUp();
        FillRegisters();
        Load(0x0100, c.program);
        const Snapshot before;
        EXPECT_EQ(StepStates(), c.states);
        EXPECT_FALSE(theMachine.runStatus.undefinedOpcode);
        EXPECT_EQ(theMachine.machineState.pc, 0x0100 + c.length);
        // PC is left out because it has moved by the length. R is still compared, so these forms
        // must leave it as it was.
        ExpectSameMachine(before.state, theMachine.machineState, false);
        ExpectSameStorage(before);
        EXPECT_EQ(theMachine.traceRing.count, 1);
        EXPECT_EQ(theMachine.traceRing.entries[0].address, 0x0100);
    }
}

// ---------------------------------------------------------------------------
// Block instructions
// ---------------------------------------------------------------------------

TEST_F(ExecutorTest, LdirCopiesAndCountsEveryRepetition) {
    Load(0x0100, {0xED, 0xB0});
    WriteRegisterPair(2, 0x2000);
    WriteRegisterPair(1, 0x3000);
    WriteRegisterPair(0, 3);
    // Writes one byte more than BC asks for. The fourth, A3 at 2003, must not arrive at 3003,
    // which shows a count that runs one too far.
    for (uint16_t k = 0; k < 4; ++k) WriteByte(0x2000 + k, static_cast<uint8_t>(0xA0 + k));
    // Each repetition that goes on costs 21 and the last one 16: 21 + 21 + 16 = 58.
    EXPECT_EQ(StepStates(), 58u);
    EXPECT_EQ(PairBC(), 0);
    EXPECT_FALSE(Regs().flagPV);
    EXPECT_EQ(PairHL(), 0x2003);
    EXPECT_EQ(PairDE(), 0x3003);
    EXPECT_EQ(ReadByte(0x3002), 0xA2);
    EXPECT_EQ(ReadByte(0x3003), 0x00);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    // The three repetitions are one step and so make a single trace entry.
    EXPECT_EQ(theMachine.traceRing.count, 1);
}

TEST_F(ExecutorTest, LdirWithBcZeroCopies65536Bytes) {
    // Source and destination half the memory apart: after all 65,536 copies the
    // lower half holds the old upper half and the upper half is as it was.
    Load(0x8000, {0xED, 0xB0});
    WriteByte(0x4000, 0x5A);
    WriteRegisterPair(2, 0x4000);
    WriteRegisterPair(1, 0xC000);
    // BC is decremented before it is tested, so 0 becomes FFFF and the copy goes on for 65,536
    // bytes instead of none.
    WriteRegisterPair(0, 0);
    EXPECT_EQ(StepStates(), 21u * 65535 + 16);
    EXPECT_EQ(PairBC(), 0);
    // 65,536 increments bring HL and DE back to their starting values.
    EXPECT_EQ(PairHL(), 0x4000);
    EXPECT_EQ(PairDE(), 0xC000);
    // The first copy takes 5A from 4000 to C000. After 32,768 copies HL has reached C000 and DE
    // 4000, and the byte comes back.
    EXPECT_EQ(ReadByte(0xC000), 0x5A);
    EXPECT_EQ(ReadByte(0x4000), 0x5A);
    // When HL reaches 8000, DE has wrapped to 0000, so the LDIR's own two bytes are copied there.
    // Later they are copied back over 8000 unchanged, and the program stays intact.
    EXPECT_EQ(ReadByte(0x0000), 0xED);
    EXPECT_EQ(ReadByte(0x0001), 0xB0);
    EXPECT_EQ(theMachine.machineState.pc, 0x8002);
}

TEST_F(ExecutorTest, CpirStopsAtTheMatch) {
    Load(0x0100, {0xED, 0xB1});
    Regs().a = 0x42;
    WriteByte(0x2000, 0x41);
    WriteByte(0x2001, 0x42);
    WriteByte(0x2002, 0x43);
    WriteRegisterPair(2, 0x2000);
    WriteRegisterPair(0, 3);
    SetFlags(0x01);
    // One repetition that goes on and the one that matches: 21 + 16 = 37.
    EXPECT_EQ(StepStates(), 37u);
    EXPECT_TRUE(Regs().flagZ);
    EXPECT_EQ(PairBC(), 1);
    // HL is one past the match at 2001, since it moves on even in the repetition that finds it.
    EXPECT_EQ(PairHL(), 0x2002);
    EXPECT_TRUE(Regs().flagC);  // CPI family leaves C alone
    // P/V tells that BC is not yet 0, while Z tells of the match. With both set, the search ended
    // early with one byte left to look at.
    EXPECT_TRUE(Regs().flagPV);
}

TEST_F(ExecutorTest, SingleBlockStepsAndTheirCounters) {
    Load(0x0100, {0xED, 0xA0, 0xED, 0xA0, 0xED, 0xA1, 0xED, 0xA2});  // LDI LDI CPI INI
    WriteRegisterPair(0, 2);
    Step();
    // P/V follows BC after the decrement: set at 1, clear at 0.
    EXPECT_TRUE(Regs().flagPV);
    Step();
    EXPECT_FALSE(Regs().flagPV);
    EXPECT_EQ(PairBC(), 0);
    Regs().a = 0x00;
    SetFlags(0x00);
    Step();  // CPI with BC = 0 wraps it
    // A single CPI does not refuse BC = 0; the counter wraps to FFFF, which is not 0, and P/V is
    // set.
    EXPECT_EQ(PairBC(), 0xFFFF);
    EXPECT_TRUE(Regs().flagPV);
    EXPECT_FALSE(Regs().flagC);
    Regs().b = 0;
    Step();  // INI with B = 0
    // B wraps in the same way, from 0 to FF, so Z stays clear.
    EXPECT_EQ(Regs().b, 0xFF);
    EXPECT_FALSE(Regs().flagZ);
    EXPECT_TRUE(Regs().flagN);
}

TEST_F(ExecutorTest, OtirWritesThePortsOfBBeforeItsDecrement) {
    Load(0x0100, {0xED, 0xB3});
    WriteRegisterPair(2, 0x2000);
    WriteByte(0x2000, 0x11);
    WriteByte(0x2001, 0x22);
    Regs().b = 2;
    Regs().c = 0x10;
    EXPECT_EQ(StepStates(), 37u);
    // The first byte goes out with B still 2 and the second with B at 1. A decrement before the
    // write would have used ports 0110 and 0010 instead.
    EXPECT_EQ(ReadPort(0x0210), 0x11);
    EXPECT_EQ(ReadPort(0x0110), 0x22);
    // FF is what a port nobody has written reads as, so this port was not touched.
    EXPECT_EQ(ReadPort(0x0010), 0xFF);
    EXPECT_EQ(Regs().b, 0);
    EXPECT_TRUE(Regs().flagZ);
}

namespace {
std::vector<uint16_t> askedPorts;
// Notes the port asked for and answers 61, 62, 63 and so on. A value found later in a register or
// in memory thus tells which question supplied it.
uint8_t RecordingPortInput(uint16_t port) {
    askedPorts.push_back(port);
    return static_cast<uint8_t>(0x60 + askedPorts.size());
}
}  // namespace

TEST_F(ExecutorTest, PortInputAsksOnlyForInAnAndBlockInput) {
    // The list is global and outlives a test, so it is emptied before its size is counted.
    askedPorts.clear();
    stepHooks.portInput = [](void*, uint16_t port) { return RecordingPortInput(port); };
    // IN B,(C) takes this stored 80 from the port space and does not call the hook.
    WritePort(0x12FE, 0x80);
    // IN B,(C); IN A,(FE); INIR with B = 2
    Load(0x0100, {0xED, 0x40, 0xDB, 0xFE, 0xED, 0xB2});
    WriteRegisterPair(0, 0x12FE);
    Step();
    EXPECT_EQ(Regs().b, 0x80);
    EXPECT_TRUE(Regs().flagS);
    EXPECT_TRUE(askedPorts.empty());
    Step();
    ASSERT_EQ(askedPorts.size(), 1u);
    EXPECT_EQ(askedPorts[0], 0x00FE);
    EXPECT_EQ(Regs().a, 0x61);
    WriteRegisterPair(0, 0x0207);
    WriteRegisterPair(2, 0x3000);
    EXPECT_EQ(StepStates(), 37u);
    // Block input asks once for each byte, with B in the high half of the port before its
    // decrement: 0207, then 0107.
    EXPECT_EQ(askedPorts, (std::vector<uint16_t>{0x00FE, 0x0207, 0x0107}));
    EXPECT_EQ(ReadByte(0x3000), 0x62);
    EXPECT_EQ(ReadByte(0x3001), 0x63);
    // SetUp does not restore hooks; left in place, the recorder would answer the port input of
    // later tests.
    stepHooks.portInput = NeutralHooks().portInput;
}

namespace {
std::vector<std::pair<uint16_t, uint8_t>> writtenPorts;
// Only records the write and stores nothing, which is why port 0010 still reads FF afterwards.
void RecordingPortOutput(uint16_t port, uint8_t value) {
    writtenPorts.emplace_back(port, value);
}
}  // namespace

// Every port write goes through the hook, so a watcher sees the very values and
// ports the cells would get; the default still stores them.
TEST_F(ExecutorTest, PortOutputHookSeesEveryWriteForm) {
    writtenPorts.clear();
    stepHooks.portOutput = [](void*, uint16_t port, uint8_t value) { RecordingPortOutput(port, value); };
    // OUT (10),A; OUT (C),D; OUT (C),0 (ED 71, writes nothing); OTIR with B = 2
    Load(0x0100, {0xD3, 0x10, 0xED, 0x51, 0xED, 0x71, 0xED, 0xB3});
    Regs().a = 0x41;
    Regs().d = 0x42;
    WriteRegisterPair(0, 0x0207);
    WriteRegisterPair(2, 0x3000);
    WriteByte(0x3000, 0x43);
    WriteByte(0x3001, 0x44);
    // Four steps for four instructions: the whole OTIR is one step but makes two entries.
    for (int k = 0; k < 4; ++k) Step();
    stepHooks.portOutput = NeutralHooks().portOutput;
    // OUT (10),A goes to port 0010 although A is 41, so the high byte of the port is 0 and not A.
    // OUT (C),0 leaves no entry between the writes of 42 and 43.
    EXPECT_EQ(writtenPorts, (std::vector<std::pair<uint16_t, uint8_t>>{
                                {0x0010, 0x41}, {0x0207, 0x42}, {0x0207, 0x43}, {0x0107, 0x44}}));
    EXPECT_EQ(ReadPort(0x0010), 0xFF) << "the recording hook replaced the store";
    Load(0x0200, {0xD3, 0x11});
    Step();
    EXPECT_EQ(ReadPort(0x0011), 0x41);
}

// ---------------------------------------------------------------------------
// Index registers and ED loads
// ---------------------------------------------------------------------------

TEST_F(ExecutorTest, IndexedAddressingAndIndexRegisters) {
    theMachine.machineState.ix = 0x8000;
    WriteByte(0x8005, 0x55);
    // The displacement is signed: FB is -5, and 8000 - 5 = 7FFB.
    WriteByte(0x7FFB, 0xBB);
    Load(0x0100, {0xDD, 0x7E, 0x05, 0xDD, 0x66, 0xFB});  // LD A,(IX+5); LD H,(IX-5)
    Step();
    EXPECT_EQ(Regs().a, 0x55);
    Step();
    EXPECT_EQ(Regs().h, 0xBB);  // H is the ordinary H
    EXPECT_EQ(theMachine.machineState.ix, 0x8000);

    theMachine.machineState.iy = 0x12FF;
    Load(0x0100, {0xFD, 0x23});  // INC IY
    EXPECT_EQ(StepStates(), 10u);
    // The increment works on all 16 bits: FF in the low byte carries into the high one.
    EXPECT_EQ(theMachine.machineState.iy, 0x1300);
    theMachine.machineState.iy = 0x0000;
    Load(0x0100, {0xFD, 0x2B});  // DEC IY
    Step();
    EXPECT_EQ(theMachine.machineState.iy, 0xFFFF);

    theMachine.machineState.ix = 0x4000;
    Load(0x0100, {0xDD, 0x29});  // ADD IX,IX
    EXPECT_EQ(StepStates(), 15u);
    EXPECT_EQ(theMachine.machineState.ix, 0x8000);
    // 4000 + 4000 = 8000 stays within 16 bits. The sign changes, but C only reports a carry out of
    // bit 15.
    EXPECT_FALSE(Regs().flagC);

    theMachine.machineState.sp = 0x9000;
    theMachine.machineState.ix = 0xBEEF;
    Load(0x0100, {0xDD, 0xE5, 0xC1, 0xDD, 0xF9});  // PUSH IX; POP BC; LD SP,IX
    Step();
    Step();
    // Popping into BC shows that PUSH IX stored both bytes in the usual order, BE above EF.
    EXPECT_EQ(PairBC(), 0xBEEF);
    Step();
    EXPECT_EQ(theMachine.machineState.sp, 0xBEEF);

    theMachine.machineState.iy = 0xC123;
    Load(0x0100, {0xFD, 0xE9});  // JP (IY)
    EXPECT_EQ(StepStates(), 8u);
    // The jump goes to the value of IY itself; in spite of the parentheses no word is read from
    // memory.
    EXPECT_EQ(theMachine.machineState.pc, 0xC123);

    theMachine.machineState.ix = 0x5000;
    WriteByte(0x5000, 0x7F);
    Load(0x0100, {0xDD, 0x34, 0x00});  // INC (IX+0)
    EXPECT_EQ(StepStates(), 23u);
    EXPECT_EQ(ReadByte(0x5000), 0x80);
    // 7F + 1 = 80 sets S, carries out of bit 3 into H, and overflows the signed range into P/V.
    EXPECT_TRUE(Regs().flagPV && Regs().flagS && Regs().flagH);
}

TEST_F(ExecutorTest, IndexedBitGroup) {
    theMachine.machineState.iy = 0x6000;
    WriteByte(0x6002, 0x81);
    // RLC (IY+2); BIT 0,(IY+2); SET 7,(IY+2) on a cleared bit; the SLL slot
    Load(0x0100, {0xFD, 0xCB, 0x02, 0x06, 0xFD, 0xCB, 0x02, 0x46, 0xFD, 0xCB,
                  0x02, 0xBE, 0xFD, 0xCB, 0x02, 0xFE, 0xFD, 0xCB, 0x02, 0x36});
    EXPECT_EQ(StepStates(), 23u);
    // 81 rotated left gives 03: bit 7 goes round into bit 0 and is copied into C.
    EXPECT_EQ(ReadByte(0x6002), 0x03);
    EXPECT_TRUE(Regs().flagC);
    EXPECT_EQ(StepStates(), 20u);
    // BIT sets Z when the tested bit is 0; bit 0 of 03 is 1, so Z is clear. BIT writes nothing
    // back and takes 3 states fewer than the other forms.
    EXPECT_FALSE(Regs().flagZ);
    EXPECT_TRUE(Regs().flagH);
    Step();  // RES 7
    EXPECT_EQ(ReadByte(0x6002), 0x03);
    Step();  // SET 7
    EXPECT_EQ(ReadByte(0x6002), 0x83);
    // H, N and C are all set beforehand, so the check on F can tell the flags that are cleared
    // from the one that is kept.
    SetFlags(0x13);
    EXPECT_EQ(StepStates(), 23u);  // no shift; flags from the byte
    EXPECT_EQ(ReadByte(0x6002), 0x83);
    EXPECT_EQ(Regs().f, 0x81);  // S from the byte, H N cleared, odd parity, C kept
}

TEST_F(ExecutorTest, EdLoadsAndReturns) {
    WriteWord(0x4000, 0x1234);
    Load(0x0100, {0xED, 0x4B, 0x00, 0x40, 0xED, 0x73, 0x10, 0x40});  // LD BC,(4000); LD (4010),SP
    theMachine.machineState.sp = 0xABCD;
    EXPECT_EQ(StepStates(), 20u);
    EXPECT_EQ(PairBC(), 0x1234);
    Step();
    EXPECT_EQ(ReadWord(0x4010), 0xABCD);

    for (uint8_t op2 : {uint8_t{0x45}, uint8_t{0x4D}}) {  // RETN, RETI
        SetUp();
        theMachine.machineState.sp = 0x8000;
        WriteWord(0x8000, 0x1234);
        theMachine.machineState.iff1 = false;
        // IFF1 and IFF2 differ so that copying one into the other becomes visible.
        theMachine.machineState.iff2 = true;
        Load(0x0100, {0xED, op2});
        EXPECT_EQ(StepStates(), 14u);
        EXPECT_EQ(theMachine.machineState.pc, 0x1234);
        // Only RETN (45) copies IFF2 into IFF1. After RETI (4D) IFF1 stays false.
        EXPECT_EQ(theMachine.machineState.iff1, op2 == 0x45);
    }

    SetUp();
    // IM 2; LD I,A; LD A,I with IFF2 set; LD R,A
    Load(0x0100, {0xED, 0x5E, 0xED, 0x47, 0xAF, 0xED, 0x57, 0x3E, 0x33, 0xED, 0x4F});
    Regs().a = 0x80;
    theMachine.machineState.iff2 = true;
    Step();
    EXPECT_EQ(theMachine.machineState.interruptMode, 2);
    Step();
    EXPECT_EQ(theMachine.machineState.i, 0x80);
    Step();
    Step();
    EXPECT_EQ(Regs().a, 0x80);
    // S comes from the 80 just loaded and P/V from IFF2, which was set above.
    EXPECT_TRUE(Regs().flagS && Regs().flagPV);
    Step();
    Step();
    EXPECT_EQ(theMachine.machineState.r, 0x33);
}

TEST_F(ExecutorTest, DecimalRotates) {
    Load(0x0100, {0xED, 0x67, 0xED, 0x6F});  // RRD; RLD
    WriteRegisterPair(2, 0x5000);
    WriteByte(0x5000, 0x34);
    Regs().a = 0x12;
    EXPECT_EQ(StepStates(), 18u);
    // RRD moves three digits round: the low digit 4 of memory goes to A, A's 2 becomes the high
    // digit of memory, and memory's 3 moves down. A becomes 14 and the byte 23; the high digit of
    // A takes no part.
    EXPECT_EQ(Regs().a, 0x14);
    EXPECT_EQ(ReadByte(0x5000), 0x23);
    Step();
    // RLD turns the same digits the other way, so it restores both starting values.
    EXPECT_EQ(Regs().a, 0x12);
    EXPECT_EQ(ReadByte(0x5000), 0x34);
}

// ---------------------------------------------------------------------------
// End of step: interrupt check and stop test
// ---------------------------------------------------------------------------

namespace {
std::vector<int> interruptChecks;
int stopTests = 0;
// Records the opcode it is given and accepts nothing, so the program runs on undisturbed and the
// HALT is not left.
void RecordingAcceptInterrupts(uint8_t lastOpcode) {
    interruptChecks.push_back(lastOpcode);
}
void CountingTestStop() {
    ++stopTests;
}
}  // namespace

TEST_F(ExecutorTest, InterruptCheckSkipsTheStepAfterEi) {
    interruptChecks.clear();
    stopTests = 0;
    stepHooks.acceptInterrupts = [](void*, uint8_t op) { RecordingAcceptInterrupts(op); };
    stepHooks.stopTest = [](void*) { CountingTestStop(); };
    theMachine.machineState.intLine = true;
    Load(0x0100, {0xFB, 0x00, 0x76});  // EI; NOP; HALT
    Step();
    // EI holds back the check at the end of its own step, which lets the following instruction run
    // before an interrupt can be taken.
    EXPECT_TRUE(interruptChecks.empty());
    Step();
    Step();
    Step();  // halted: the check still runs
    // The halted fourth step passes 76 again, so a halted processor keeps looking for the
    // interrupt that would wake it.
    EXPECT_EQ(interruptChecks, (std::vector<int>{0x00, 0x76, 0x76}));
    // The stop test ran after each of the four steps, also after the EI whose interrupt check was
    // left out.
    EXPECT_EQ(stopTests, 4);
    stepHooks.acceptInterrupts = NeutralHooks().acceptInterrupts;
    stepHooks.stopTest = NeutralHooks().stopTest;
}

// ---------------------------------------------------------------------------
// The clock-state and length tables against the published Z80 figures
// ---------------------------------------------------------------------------

namespace {

// Lists opcodes from first to last inclusive. A step of 8 walks down one column of the opcode
// table: Range(0x46, 0xBE, 8) gives 46, 4E, 56 and so on to BE.
std::vector<int> Range(int first, int last, int step = 1, std::initializer_list<int> skip = {}) {
    std::vector<int> out;
    for (int v = first; v <= last; v += step)
        if (std::find(skip.begin(), skip.end(), v) == skip.end()) out.push_back(v);
    return out;
}

}  // namespace

TEST_F(ExecutorTest, ClockStatesOfEveryInstruction) {
    // Unprefixed, not-taken counts.
    std::vector<int> main(256, -1);
    // A later call overwrites an earlier one, so broad ranges come first and exceptions after
    // them. 76 gets 4 from the first range, 7 from the next two, and must then be set back to 4
    // for HALT.
    auto set = [](std::vector<int>& t, const std::vector<int>& ops, int states) {
        for (int op : ops) t[op] = states;
    };
    set(main, Range(0x40, 0xBF), 4);     // LD r,r' / ALU r
    set(main, Range(0x46, 0xBE, 8), 7);  // LD r,(HL) / ALU (HL)
    set(main, Range(0x70, 0x77), 7);     // LD (HL),r
    set(main, {0x76}, 4);                // HALT
    set(main,
        {0x00, 0x07, 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x37, 0x3F, 0x08, 0xD9, 0xEB, 0xF3, 0xFB, 0xE9},
        4);                                   // NOP, rotates, DAA.., EX, DI, EI, JP (HL)
    set(main, Range(0x04, 0x3C, 8), 4);       // INC r
    set(main, Range(0x05, 0x3D, 8), 4);       // DEC r
    set(main, {0x34, 0x35}, 11);              // INC/DEC (HL)
    set(main, Range(0x06, 0x3E, 8), 7);       // LD r,n
    set(main, {0x36}, 10);                    // LD (HL),n
    set(main, {0x01, 0x11, 0x21, 0x31}, 10);  // LD rr,nn
    set(main, {0x03, 0x13, 0x23, 0x33, 0x0B, 0x1B, 0x2B, 0x3B}, 6);  // INC/DEC rr
    set(main, {0x09, 0x19, 0x29, 0x39}, 11);                         // ADD HL,rr
    set(main, {0x02, 0x12, 0x0A, 0x1A}, 7);                          // LD (rr),A / LD A,(rr)
    set(main, {0x22, 0x2A}, 16);                                     // LD (nn),HL / LD HL,(nn)
    set(main, {0x32, 0x3A}, 13);                                     // LD (nn),A / LD A,(nn)
    set(main, {0x10}, 8);                                            // DJNZ
    set(main, {0x18, 0x20, 0x28, 0x30, 0x38}, 7);                    // JR
    set(main, Range(0xC0, 0xF8, 8), 5);                              // RET cc
    set(main, {0xC9}, 4);                                            // RET
    set(main, {0xC1, 0xD1, 0xE1, 0xF1}, 10);                         // POP
    set(main, {0xC5, 0xD5, 0xE5, 0xF5}, 11);                         // PUSH
    set(main, Range(0xC2, 0xFA, 8), 10);                             // JP cc
    set(main, {0xC3}, 10);                                           // JP nn
    set(main, Range(0xC4, 0xFC, 8), 10);                             // CALL cc
    set(main, {0xCD}, 10);                                           // CALL nn
    set(main, Range(0xC6, 0xFE, 8), 7);                              // ALU n
    set(main, Range(0xC7, 0xFF, 8), 11);                             // RST
    set(main, {0xD3, 0xDB}, 11);                                     // OUT (n),A / IN A,(n)
    set(main, {0xE3}, 19);                                           // EX (SP),HL
    set(main, {0xF9}, 6);                                            // LD SP,HL
    for (int op = 0; op < 256; ++op) {
        // The time of a prefixed instruction depends on the bytes after the prefix; those have
        // their own tables below.
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) continue;
        WriteByte(0x0100, static_cast<uint8_t>(op));
        // These are base figures, without what a transfer adds when it is taken. CALL nn is 10
        // here but 17 in CallsReturnsAndLoops, and RET is 4 here but 10 there. An opcode left out
        // of the table would still hold -1 and fail.
        EXPECT_EQ(InstructionTStates(0x0100), main[op]) << std::hex << op;
    }

    // Starts from the register forms at 8. The column for (HL) then gets 15, its BIT part 12, and
    // last 30 to 37 go to 0, which also undoes the 15 given to 36.
    std::vector<int> cb(256, 8);
    set(cb, Range(0x06, 0xFE, 8), 15);
    set(cb, Range(0x46, 0x7E, 8), 12);
    set(cb, Range(0x30, 0x37), 0);

    // Starts from 0, the figure for an undefined opcode, so each code not listed below is checked
    // to be undefined.
    std::vector<int> ed(256, 0);
    set(ed, Range(0x40, 0x78, 8), 12);     // IN r,(C), IN (C)
    set(ed, Range(0x41, 0x79, 8), 12);     // OUT (C),r
    set(ed, Range(0x42, 0x7A, 8), 15);     // SBC/ADC HL,rr
    set(ed, Range(0x43, 0x7B, 8), 20);     // LD (nn),rr / LD rr,(nn)
    set(ed, {0x44}, 8);                    // NEG
    set(ed, {0x45, 0x4D}, 14);             // RETN, RETI
    set(ed, {0x46, 0x56, 0x5E}, 8);        // IM
    set(ed, {0x47, 0x4F, 0x57, 0x5F}, 9);  // LD I/R
    set(ed, {0x67, 0x6F}, 18);             // RRD, RLD
    set(ed, Range(0xA0, 0xA3), 16);        // LDI CPI INI OUTI
    set(ed, Range(0xA8, 0xAB), 16);        // LDD CPD IND OUTD
    set(ed, Range(0xB0, 0xB3), 16);        // repeating: last repetition
    set(ed, Range(0xB8, 0xBB), 16);

    // 0 stands for a code that has no form with an index register. DD and FD share this table
    // because IX and IY take the same times.
    std::vector<int> index(256, 0);
    set(index, {0x09, 0x19, 0x29, 0x39}, 15);      // ADD X,rr
    set(index, {0x21}, 14);                        // LD X,nn
    set(index, {0x22, 0x2A}, 20);                  // LD (nn),X / LD X,(nn)
    set(index, {0x23, 0x2B}, 10);                  // INC/DEC X
    set(index, {0x34, 0x35}, 23);                  // INC/DEC (X+d)
    set(index, {0x36}, 19);                        // LD (X+d),n
    set(index, Range(0x46, 0x7E, 8, {0x76}), 19);  // LD r,(X+d)
    set(index, Range(0x70, 0x77), 19);             // LD (X+d),r and 76
    set(index, Range(0x86, 0xBE, 8), 19);          // ALU (X+d)
    set(index, {0xE1}, 14);                        // POP X
    set(index, {0xE3}, 23);                        // EX (SP),X
    set(index, {0xE5}, 15);                        // PUSH X
    set(index, {0xE9}, 8);                         // JP (X)
    set(index, {0xF9}, 10);                        // LD SP,X

    for (int op2 = 0; op2 < 256; ++op2) {
        WriteByte(0x0101, static_cast<uint8_t>(op2));
        WriteByte(0x0100, 0xCB);
        EXPECT_EQ(InstructionTStates(0x0100), cb[op2]) << "CB " << std::hex << op2;
        WriteByte(0x0100, 0xED);
        EXPECT_EQ(InstructionTStates(0x0100), ed[op2]) << "ED " << std::hex << op2;
        // DD CB and FD CB take their time from the fourth byte and are tested in the loop that
        // follows. The CB and ED checks above still had to run for this value.
        if (op2 == 0xCB) continue;
        for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
            WriteByte(0x0100, prefix);
            EXPECT_EQ(InstructionTStates(0x0100), index[op2])
                << std::hex << int(prefix) << " " << op2;
        }
    }
    // DD CB d op: 20 for BIT b,(X+d), 23 for the rest, the refused register forms included.
    Load(0x0100, {0xDD, 0xCB, 0x00});
    for (int op3 = 0; op3 < 256; ++op3) {
        WriteByte(0x0103, static_cast<uint8_t>(op3));
        // The mask keeps the top two bits, which select BIT, and the low three, which select
        // memory. 7E & C7 = 46 gives 20, while 40 & C7 = 40, a register form, gives 23.
        EXPECT_EQ(InstructionTStates(0x0100), (op3 & 0xC7) == 0x46 ? 20 : 23) << std::hex << op3;
    }
}

TEST_F(ExecutorTest, InstructionLengths) {
    struct Case {
        std::initializer_list<uint8_t> bytes;
        int length;
    };
    // The length counts prefix, opcode, displacement and operand: DD 36 is followed by both a
    // displacement and a byte, so 4, while DD 34 has only the displacement, so 3. Undefined pairs
    // such as ED 00 count as 2.
    const Case cases[] = {
        {{0x00}, 1},       {{0x06}, 2},       {{0x01}, 3},       {{0x10}, 2},
        {{0x22}, 3},       {{0x32}, 3},       {{0xC3}, 3},       {{0xCD}, 3},
        {{0xC4}, 3},       {{0xD3}, 2},       {{0xDB}, 2},       {{0xFE}, 2},
        {{0xCB, 0x30}, 2}, {{0xED, 0x00}, 2}, {{0xED, 0x43}, 4}, {{0xED, 0x7B}, 4},
        {{0xED, 0xB0}, 2}, {{0xDD, 0x21}, 4}, {{0xDD, 0x36}, 4}, {{0xDD, 0xCB}, 4},
        {{0xDD, 0x7E}, 3}, {{0xFD, 0x76}, 3}, {{0xFD, 0x86}, 3}, {{0xDD, 0x09}, 2},
        {{0xDD, 0x00}, 2}, {{0xFD, 0xE9}, 2}, {{0xDD, 0x34}, 3}, {{0xDD, 0x2A}, 4},
    };
    for (const Case& c : cases) {
        // Only the bytes that decide the length are written; operands are left as they happen to
        // be, since the length must not depend on them.
        Load(0xFFFF, c.bytes);  // the second byte wraps to 0000
        EXPECT_EQ(InstructionLength(0xFFFF), c.length) << std::hex << int(*c.bytes.begin());
    }
}
