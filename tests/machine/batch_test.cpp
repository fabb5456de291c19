// The batch loop against Step: each program runs once as a loop of Steps with
// the stop test after each, once as batches with Step for what they hand back,
// and the two must end in the same place with the same machine, trace, clock
// count and run status, having asked for port input at the same moments.
#include "machine/batch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"
#include "machine/same_machine.h"

using namespace machine;

namespace {

const StopConditions* activeConditions = nullptr;
void TestActiveConditions() {
    TestStopAt(*activeConditions);
}

// Each port question, with what the trace held when it was asked.
struct PortQuestion {
    uint16_t pc;
    uint16_t port;
    uint16_t traceCount;
    uint16_t lastTraced;
    bool operator==(const PortQuestion&) const = default;
};
std::vector<PortQuestion> portQuestions;
uint8_t AnswerPort(uint16_t port) {
    const uint16_t last =
        theMachine.traceRing.entries[(theMachine.traceRing.head - 1) & (TraceSize - 1)].address;
    portQuestions.push_back({theMachine.machineState.pc, port, theMachine.traceRing.count, last});
    return static_cast<uint8_t>(0x40 + portQuestions.size());
}

void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

bool Stopped() {
    return theMachine.runStatus.atStop || theMachine.runStatus.undefinedOpcode ||
           theMachine.machineState.halted;
}

// The free run as it was: one Step at a time until a stop or the limit.
uint32_t RunBySteps(uint32_t limit) {
    uint32_t n = 0;
    while (n < limit) {
        Step();
        ++n;
        if (Stopped()) break;
    }
    return n;
}

// The free run on the batch loop, in batches of at most chunk instructions.
uint32_t RunByBatches(uint32_t limit, uint32_t chunk, const StopConditions& conditions) {
    uint32_t n = 0;
    while (n < limit) {
        const uint32_t size = limit - n < chunk ? limit - n : chunk;
        const BatchResult r = RunBatch(size, conditions);
        EXPECT_LE(r.steps, size);
        n += r.steps;
        if (r.stop == BatchStop::SlowPath) {
            EXPECT_LT(r.steps, size);
            Step();
            ++n;
        }
        // The Step loop counts the step that met the undefined opcode.
        if (r.stop == BatchStop::Undefined) ++n;
        if (Stopped()) break;
    }
    return n;
}

struct Scenario {
    const char* name;
    std::function<void(StopConditions&)> setUp;  // program, registers, breakpoints, conditions
    uint32_t limit;
    uint32_t expectSteps;  // what the Step loop takes: pins the scenario down
};

class BatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theMachine = Machine{};
        theMachine.machineState.pc = 0x0100;
        theMachine.machineState.sp = 0x8000;
        theMachine.machineState.intLine = false;
        stepHooks.portInput = [](void*, uint16_t port) { return AnswerPort(port); };
        stepHooks.acceptInterrupts = [](void*, uint8_t op) { AcceptPendingInterrupts(op); };
        stepHooks.interruptVector = NeutralHooks().interruptVector;
        stepHooks.stopTest = [](void*) { TestActiveConditions(); };
        portQuestions.clear();
    }
    void TearDown() override {
        stepHooks.portInput = NeutralHooks().portInput;
        stepHooks.acceptInterrupts = NeutralHooks().acceptInterrupts;
        stepHooks.stopTest = NeutralHooks().stopTest;
    }

    // Runs the scenario both ways and compares, for several batch sizes.
    static void ExpectAsUnderStep(const Scenario& s) {
        SCOPED_TRACE(s.name);
        StopConditions conditions;
        s.setUp(conditions);
        activeConditions = &conditions;
        const auto start = std::make_unique<Machine>(theMachine);
        const uint32_t stepped = RunBySteps(s.limit);
        EXPECT_EQ(stepped, s.expectSteps);
        const auto reference = std::make_unique<Machine>(theMachine);
        const std::vector<PortQuestion> referenceQuestions = portQuestions;
        for (const uint32_t chunk : {1u, 3u, 256u, 100000u}) {
            theMachine = *start;
            portQuestions.clear();
            const uint32_t batched = RunByBatches(s.limit, chunk, conditions);
            const std::string where = std::string(s.name) + ", batches of " + std::to_string(chunk);
            EXPECT_EQ(batched, stepped) << where;
            EXPECT_TRUE(portQuestions == referenceQuestions) << where;
            SCOPED_TRACE(where);
            ExpectSameMachine(theMachine, *reference);
        }
    }
};

// NOP x4, then a JR back to the start.
void NopLoop() {
    Load(0x0100, {0x00, 0x00, 0x00, 0x00, 0x18, 0xFA});
}

TEST_F(BatchTest, StopsWhereTheStepLoopStops) {
    const Scenario scenarios[] = {
        {"breakpoint after the first instruction",
         [](StopConditions&) {
             NopLoop();
             SetBreakpoint(0x0101, true);
         },
         1000, 1},
        // A run resumes from a breakpoint: the one at the start PC does not stop it
        // until the loop comes round again.
        {"breakpoint at the start PC, met again after a lap",
         [](StopConditions&) {
             NopLoop();
             SetBreakpoint(0x0100, true);
         },
         1000, 5},
        {"breakpoint in the middle of a long loop",
         [](StopConditions&) {
             // LD B,0; L: NOP; DJNZ L; LD A,1; HALT
             Load(0x0100, {0x06, 0x00, 0x00, 0x10, 0xFD, 0x3E, 0x01, 0x76});
             SetBreakpoint(0x0105, true);
         },
         100000, 1 + 2 * 256},
        {"byte condition on A",
         [](StopConditions& c) {
             Load(0x0100, {0x3C, 0x18, 0xFD});  // L: INC A; JR L
             c.Add(1, false, 0x0005);
         },
         1000, 9},
        {"word condition on SP",
         [](StopConditions& c) {
             Load(0x0100, {0xC5, 0x18, 0xFD});  // L: PUSH BC; JR L
             c.Add(8, true, 0x7FF8);
         },
         1000, 7},
        {"byte condition on IX compares its low byte",
         [](StopConditions& c) {
             Load(0x0100, {0xDD, 0x23, 0x18, 0xFC});  // L: INC IX; JR L
             theMachine.machineState.ix = 0x12F0;
             c.Add(9, false, 0xAB03);
         },
         1000, 37},
        {"word condition on a byte register never holds above FF",
         [](StopConditions& c) {
             Load(0x0100, {0x3C, 0x18, 0xFD});
             c.Add(1, true, 0x0105);
         },
         600, 600},
        {"the first of two conditions that hold is reported",
         [](StopConditions& c) {
             Load(0x0100, {0x23, 0x18, 0xFD});  // L: INC HL; JR L
             WriteRegisterPair(2, 0x02F0);
             c.Add(6, false, 0x00);  // L = 00 and H = 03 first hold together, at 0300
             c.Add(7, false, 0x03);
         },
         1000, 31},
        {"condition and breakpoint together",
         [](StopConditions& c) {
             Load(0x0100, {0x3C, 0x18, 0xFD});
             SetBreakpoint(0x0101, true);
             c.Add(1, false, 0x02);
         },
         1000, 1},
        {"condition on F after an edit left bit 5",
         [](StopConditions& c) {
             NopLoop();
             Regs().f = 0xFF;
             UnpackFlags();
             c.Add(0, false, 0xD7);
         },
         1000, 1},
        {"condition on F after POP AF with bits 5 and 3",
         [](StopConditions& c) {
             Load(0x0100, {0x00, 0xF1, 0x00, 0x18, 0xFB});  // NOP; POP AF; NOP; JR
             WriteWord(0x8000, 0x12FF);
             c.Add(0, false, 0xD7);
         },
         1000, 2},
        {"EX AF,AF' with bit 5 edited into F'",
         [](StopConditions& c) {
             Load(0x0100, {0x00, 0x08, 0x00, 0x18, 0xFB});  // NOP; EX AF,AF'; NOP; JR
             theMachine.machineState.registerSets[1].f = 0x28 | 0x41;
             UnpackFlags(theMachine.machineState.registerSets[1]);
             c.Add(0, false, 0x41);
         },
         1000, 2},
        {"HALT",
         [](StopConditions&) {
             Load(0x0100, {0x00, 0x3C, 0x76, 0x00});
         },
         1000, 3},
        {"HALT onto a breakpoint",
         [](StopConditions&) {
             Load(0x0100, {0x00, 0x76, 0x00});
             SetBreakpoint(0x0102, true);
         },
         1000, 2},
        // The trace keeps the bytes as they ran, not as the instruction left them.
        {"instructions that overwrite their own bytes",
         [](StopConditions&) {
             // LD IX,0104; LD (IX+0),C9 (over its own prefix); CALL 010B, whose
             // push with SP at 010A lands on it; HALT.
             Load(0x0100, {0xDD, 0x21, 0x04, 0x01, 0xDD, 0x36, 0x00, 0xC9, 0xCD, 0x0B, 0x01, 0x76});
             theMachine.machineState.sp = 0x010A;
         },
         1000, 4},
        {"undefined opcode in the middle",
         [](StopConditions&) {
             Load(0x0100, {0x00, 0x3C, 0xED, 0x00, 0x00});
         },
         1000, 3},
        {"undefined opcode first",
         [](StopConditions&) {
             Load(0x0100, {0xDD, 0x00});
         },
         1000, 1},
        {"the count runs out mid-loop", [](StopConditions&) { NopLoop(); }, 1001, 1001},
        {"a program that writes over the instructions ahead of it",
         [](StopConditions&) {
             // LD A,3C (INC A); LD (0107),A; NOP; NOP; [0107] NOP becomes INC A;
             // LD A,(0107); INC A; LD (0107),A (an INC A there becomes INC A + 1
             // = DEC A); JR to 0107.
             Load(0x0100, {0x3E, 0x3C, 0x32, 0x07, 0x01, 0x00, 0x00, 0x00, 0x3A, 0x07, 0x01, 0x3C,
                           0x32, 0x07, 0x01, 0x18, 0xF6});
         },
         500, 500},
        {"a loop that rewrites its own operand",
         [](StopConditions& c) {
             // L: LD A,00; INC A; LD (0101),A; JR L: the immediate of the first LD counts up.
             Load(0x0100, {0x3E, 0x00, 0x3C, 0x32, 0x01, 0x01, 0x18, 0xF8});
             c.Add(1, false, 0x80);
         },
         100000, 4 * 0x7F + 2},
        {"block instructions",
         [](StopConditions&) {
             // LD HL,0200; LD DE,0300; LD BC,0040; LDIR; LD BC,0040; LD A,77; CPIR; HALT
             Load(0x0100, {0x21, 0x00, 0x02, 0x11, 0x00, 0x03, 0x01, 0x40, 0x00, 0xED, 0xB0, 0x01,
                           0x40, 0x00, 0x3E, 0x77, 0xED, 0xB1, 0x76});
             for (int k = 0; k < 0x40; ++k) WriteByte(static_cast<uint16_t>(0x200 + k), k + 0x50);
         },
         1000, 8},
        {"every input asks once, with the trace up to date",
         [](StopConditions&) {
             // LD B,3; L: IN A,(10); LD (HL),A; INC HL; DJNZ L; LD BC,0220;
             // INIR; IN D,(C); IN (C); INI; HALT
             Load(0x0100, {0x06, 0x03, 0xDB, 0x10, 0x77, 0x23, 0x10, 0xFA, 0x01, 0x20,
                           0x02, 0xED, 0xB2, 0xED, 0x50, 0xED, 0x70, 0xED, 0xA2, 0x76});
             WriteRegisterPair(2, 0x9000);
         },
         1000, 19},
        {"DI, EI and RETI with the INT line low",
         [](StopConditions&) {
             // DI; NOP; EI; NOP; IM 1; RETN-free loop: L: NOP; JR L
             Load(0x0100, {0xF3, 0x00, 0xFB, 0x00, 0xED, 0x56, 0x00, 0x18, 0xFD});
         },
         700, 700},
        {"IM 1 interrupts while the INT line stays high",
         [](StopConditions&) {
             // 0100: IM 1; EI; L: INC B; JR L. 0038: INC C; EI; RETI
             Load(0x0100, {0xED, 0x56, 0xFB, 0x04, 0x18, 0xFD});
             Load(0x0038, {0x0C, 0xFB, 0xED, 0x4D});
             theMachine.machineState.intLine = true;
         },
         2000, 2000},
        {"RETN restores IFF1 and lets a pending NMI's routine end",
         [](StopConditions&) {
             // 0100: IM 1; EI; L: INC B; JR L. 0066: INC D; RETN.
             Load(0x0100, {0xED, 0x56, 0xFB, 0x04, 0x18, 0xFD});
             Load(0x0066, {0x14, 0xED, 0x45});
             theMachine.machineState.nmiRequest = true;
         },
         300, 300},
    };
    for (const Scenario& s : scenarios) {
        SetUp();
        ExpectAsUnderStep(s);
    }
}

TEST_F(BatchTest, ReportsWhyItStopped) {
    const StopConditions none;
    NopLoop();
    SetBreakpoint(0x0103, true);
    BatchResult r = RunBatch(100, none);
    EXPECT_EQ(r.stop, BatchStop::Breakpoint);
    EXPECT_EQ(r.steps, 3u);
    EXPECT_EQ(theMachine.runStatus.stopReason, 0x80);

    r = RunBatch(2, none);
    EXPECT_EQ(r.stop, BatchStop::Count);
    EXPECT_EQ(r.steps, 2u);
    EXPECT_FALSE(theMachine.runStatus.atStop);

    StopConditions onA;
    onA.Add(1, false, 0x07);
    Regs().a = 0x07;
    r = RunBatch(100, onA);
    EXPECT_EQ(r.stop, BatchStop::Condition);
    EXPECT_EQ(r.steps, 1u);
    EXPECT_EQ(theMachine.runStatus.stopReason, 0x01);
    EXPECT_EQ(theMachine.runStatus.matchedCondition, 1);

    Load(0x0200, {0x00, 0x76});
    theMachine.machineState.pc = 0x0200;
    r = RunBatch(100, none);
    EXPECT_EQ(r.stop, BatchStop::Halt);
    EXPECT_EQ(r.steps, 2u);
    EXPECT_TRUE(theMachine.machineState.halted);

    Load(0x0300, {0x00, 0xCB, 0x30});
    theMachine.machineState.halted = false;
    theMachine.machineState.pc = 0x0300;
    r = RunBatch(100, none);
    EXPECT_EQ(r.stop, BatchStop::Undefined);
    EXPECT_EQ(r.steps, 1u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0301);
    EXPECT_TRUE(theMachine.runStatus.undefinedOpcode);
}

// What must go through Step is handed back before anything of it runs.
TEST_F(BatchTest, HandsBackToStepUntouched) {
    const StopConditions none;
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> program;
        std::function<void()> state;
    };
    const Case cases[] = {
        {"EI", {0xFB}, [] {}},
        {"IN A,(n)", {0xDB, 0x10}, [] {}},
        {"IN r,(C)", {0xED, 0x78}, [] {}},
        {"INIR", {0xED, 0xB2}, [] {}},
        {"RETN", {0xED, 0x45}, [] {}},
        {"halted", {0x00}, [] { theMachine.machineState.halted = true; }},
        {"INT acceptable",
         {0x00},
         [] {
             theMachine.machineState.iff1 = true;
             theMachine.machineState.intLine = true;
         }},
        {"NMI pending", {0x00}, [] { theMachine.machineState.nmiRequest = true; }},
    };
    for (const Case& c : cases) {
        SetUp();
        Load(0x0100, c.program);
        c.state();
        Regs().f = 0xFF;  // an edit's bit 5 stays while nothing runs
        UnpackFlags();
        const auto before = std::make_unique<Machine>(theMachine);
        const BatchResult r = RunBatch(100, none);
        EXPECT_EQ(r.stop, BatchStop::SlowPath) << c.name;
        EXPECT_EQ(r.steps, 0u) << c.name;
        SCOPED_TRACE(c.name);
        ExpectSameMachine(theMachine, *before);
        EXPECT_EQ(Regs().f, 0xF7) << c.name;
    }
}

// The flag bytes the windows read follow F, which the instructions compute:
// a hook called in the middle of a batch or a step (an output here) sees them
// as F has them, not as they were when the run began.
TEST_F(BatchTest, AnOutputsHookSeesTheFlagsOfTheInstructionsBeforeIt) {
    static std::vector<bool> zeroSeen;
    stepHooks.portOutput = [](void*, uint16_t, uint8_t) { zeroSeen.push_back(FlagOf(Regs(), 1)); };
    const StopConditions none;
    activeConditions = &none;
    for (const bool batched : {true, false}) {
        SetUp();
        zeroSeen.clear();
        // XOR A (Z 1); OUT (10),A; OR 1 (Z 0); OUT (C),A
        Load(0x0100, {0xAF, 0xD3, 0x10, 0xF6, 0x01, 0xED, 0x79});
        Regs().f = 0x00;
        UnpackFlags();
        if (batched)
            EXPECT_EQ(RunBatch(4, none).steps, 4u);
        else
            for (int k = 0; k < 4; ++k) Step();
        EXPECT_EQ(zeroSeen, (std::vector<bool>{true, false})) << (batched ? "batch" : "Step");
        EXPECT_FALSE(FlagOf(Regs(), 1));
    }
    stepHooks.portOutput = NeutralHooks().portOutput;
    activeConditions = nullptr;
}

// Over's inner run against StepOver's old loop of Steps: a recursive routine
// comes back through the return address at a deeper SP first; only the return
// with the caller's SP ends it. Breakpoints and HALT inside do not count, and
// nothing is traced.
TEST_F(BatchTest, OverRunEndsAtTheCallersReturn) {
    // 0100: CALL 0200; 0103: RET.  0200: DEC A; RET Z; JP 0100: each level calls
    // again through 0100, so every return but the last lands on 0103 deeper.
    Load(0x0100, {0xCD, 0x00, 0x02, 0xC9});
    Load(0x0200, {0x3D, 0xC8, 0xC3, 0x00, 0x01});
    Regs().a = 40;
    SetBreakpoint(0x0200, true);
    stepHooks.stopTest = NeutralHooks().stopTest;
    Step();  // the CALL itself
    theMachine.traceRing.recording = false;
    const uint16_t callerSP = 0x8000;
    const uint16_t returnAddress = 0x0103;
    const auto start = std::make_unique<Machine>(theMachine);

    uint32_t stepped = 0;
    for (;;) {
        Step();
        ++stepped;
        if (theMachine.machineState.pc == returnAddress && theMachine.machineState.sp == callerSP)
            break;
    }
    const auto reference = std::make_unique<Machine>(theMachine);
    EXPECT_EQ(stepped, 39u * 4 + 2 + 39);  // 39 levels that call on, the last, the returns

    for (const uint32_t chunk : {1u, 5u, 256u}) {
        theMachine = *start;
        uint32_t n = 0;
        for (;;) {
            const BatchResult r = RunOverBatch(chunk, returnAddress, callerSP);
            n += r.steps;
            if (r.stop == BatchStop::Returned) break;
            if (r.stop == BatchStop::SlowPath) {
                Step();
                ++n;
                if (theMachine.machineState.pc == returnAddress &&
                    theMachine.machineState.sp == callerSP)
                    break;
            }
            ASSERT_NE(r.stop, BatchStop::Undefined);
        }
        EXPECT_EQ(n, stepped) << chunk;
        SCOPED_TRACE("Over, batches of " + std::to_string(chunk));
        ExpectSameMachine(theMachine, *reference);
        EXPECT_EQ(theMachine.traceRing.count, 1);  // the CALL only
    }
}

// Every unprefixed opcode once on each processor, under both flag settings (so
// that each conditional call and return is taken once): a watch on all of memory
// stops the batch after the instruction exactly when Step, run from the same
// state, changes a byte. A writing opcode the check left out would run on
// unseen.
TEST_F(BatchTest, AWatchSeesEveryInstructionThatWritesMemory) {
    static std::array<uint8_t, AddressSpace> before;
    static const StopConditions none;
    activeConditions = &none;
    for (const Mode mode : {Mode::Documented, Mode::Silicon}) {
        processorMode = mode;
        for (int op = 0; op < 256; ++op) {
            for (const uint8_t f : {0x00, 0xFF}) {
                InitialiseMachine();
                theMachine.machineState.intLine = false;
                // Operands 0040 and 4000: stores go to places that hold 0.
                Load(0x0100, {static_cast<uint8_t>(op), 0x00, 0x40, 0x00});
                theMachine.machineState.pc = 0x0100;
                theMachine.machineState.sp = 0x8000;
                Regs().a = 0x5A;
                Regs().f = f;
                UnpackFlags();
                WriteRegisterPair(0, 0x2111);
                WriteRegisterPair(1, 0x2222);
                WriteRegisterPair(2, 0x2333);
                const auto start = std::make_unique<Machine>(theMachine);
                Step();
                const bool wrote = !(theMachine.memory == start->memory);
                const bool ran = !theMachine.runStatus.undefinedOpcode;

                theMachine = *start;
                before = theMachine.memory.bytes;
                BatchWatches watches;
                ASSERT_TRUE(watches.Add(0x0000, AddressSpace, before.data()));
                const BatchResult r = RunCheckedBatch(2, none, &watches, {});
                if (!ran || r.stop == BatchStop::SlowPath) continue;  // Step's, not the batch's
                SCOPED_TRACE(testing::Message() << "opcode " << op << ", F " << int(f)
                                                << (mode == Mode::Silicon ? ", silicon" : ""));
                EXPECT_EQ(r.stop == BatchStop::Watch, wrote);
                if (wrote) {
                    EXPECT_EQ(r.steps, 1u);
                }
            }
        }
    }
    processorMode = Mode::Documented;
}

// The short form of a watched block compares eight bytes from its start, or
// from FFF8 for a block at the very top of memory; a long block all of it.
TEST_F(BatchTest, AWatchedBlockSeesOnlyItsOwnBytes) {
    struct Case {
        uint16_t first;
        uint32_t size;
    };
    for (const Case c :
         {Case{0x4000, 1}, Case{0x4000, 8}, Case{0xFFFE, 2}, Case{0xFFF9, 3}, Case{0x3FF0, 40}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " size " << c.size);
        InitialiseMachine();
        for (uint32_t k = 0; k < AddressSpace; ++k) WriteByte(static_cast<uint16_t>(k), 0x11);
        static std::array<uint8_t, AddressSpace> before;
        before = theMachine.memory.bytes;
        BatchWatches watches;
        ASSERT_TRUE(watches.Add(c.first, c.size, before.data() + c.first));
        EXPECT_FALSE(watches.Changed());
        // Its neighbours on either side change nothing it sees.
        WriteByte(static_cast<uint16_t>(c.first - 1), 0x22);
        if (c.first + c.size < AddressSpace)
            WriteByte(static_cast<uint16_t>(c.first + c.size), 0x22);
        EXPECT_FALSE(watches.Changed());
        // Its first and its last byte each do.
        for (const uint32_t offset : {0u, c.size - 1}) {
            const auto a = static_cast<uint16_t>(c.first + offset);
            WriteByte(a, 0x33);
            EXPECT_TRUE(watches.Changed()) << offset;
            WriteByte(a, 0x11);
            EXPECT_FALSE(watches.Changed()) << offset;
        }
    }
}

TEST(StopConditions, ReadOnlyTheRegistersTheyName) {
    theMachine = Machine{};
    const struct {
        int index;
        void (*set)(uint16_t);
    } registers[] = {
        {0, [](uint16_t v) { Regs().f = static_cast<uint8_t>(v); }},
        {1, [](uint16_t v) { Regs().a = static_cast<uint8_t>(v); }},
        {2, [](uint16_t v) { Regs().c = static_cast<uint8_t>(v); }},
        {3, [](uint16_t v) { Regs().b = static_cast<uint8_t>(v); }},
        {4, [](uint16_t v) { Regs().e = static_cast<uint8_t>(v); }},
        {5, [](uint16_t v) { Regs().d = static_cast<uint8_t>(v); }},
        {6, [](uint16_t v) { Regs().l = static_cast<uint8_t>(v); }},
        {7, [](uint16_t v) { Regs().h = static_cast<uint8_t>(v); }},
        {8, [](uint16_t v) { theMachine.machineState.sp = v; }},
        {9, [](uint16_t v) { theMachine.machineState.ix = v; }},
        {10, [](uint16_t v) { theMachine.machineState.iy = v; }},
    };
    for (const auto& reg : registers) {
        theMachine = Machine{};
        // Every other register holds the value looked for: only the named one counts.
        for (const auto& other : registers) other.set(0x5A5A);
        reg.set(0x1234);
        StopConditions byte, word;
        byte.Add(reg.index, false, 0x5A34);
        word.Add(reg.index, true, 0x1234);
        const bool isWord = reg.index >= 8;
        EXPECT_EQ(byte.FirstHolding(), reg.index) << reg.index;
        EXPECT_EQ(word.FirstHolding(), isWord ? reg.index : -1) << reg.index;
        EXPECT_EQ(ConditionRegisterValue(reg.index), isWord ? 0x1234 : 0x34) << reg.index;
        reg.set(0x1235);
        EXPECT_EQ(byte.FirstHolding(), -1) << reg.index;
    }
}

}  // namespace
