// The profile of a run: small programs whose clock states are summed by hand
// below each listing, run through the debugger's own run loops, in batches
// and step by step alike.
#include "debugger/profile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "debugger/debugger.h"
#include "debugger/profile_report.h"
#include "machine/executor.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"
#include "machine/zexdoc_image.h"

namespace {

using debugger::CallKind;
using debugger::Routine;
using debugger::RoutineTable;
using namespace machine;

void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) WriteByte(at++, b);
}

// 0000 main:  LD SP,8000h      10
// 0003        CALL outer       17
// 0006        HALT              4          main: 31 states, 3 instructions
// 0010 outer: CALL inner       17
// 0013        CALL inner       17
// 0016        RET              10          outer: 44, 3
// 0020 inner: NOP               4
// 0021        RET              10          inner: 2 x 14 = 28, 4
void LoadNestedCalls() {
    Put(0x0000, {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00, 0x76});
    Put(0x0010, {0xCD, 0x20, 0x00, 0xCD, 0x20, 0x00, 0xC9});
    Put(0x0020, {0x00, 0xC9});
}
const debugger::ProfileLayout NestedLabels{
    .labels = {{0x0000, "main"}, {0x0010, "outer"}, {0x0020, "inner"}}, .entry = 0x0000, .fixed = {}};

// 0000 main: LD SP,8000h  10 ; LD B,3  7 ; CALL rec  17 ; HALT  4     main: 38, 4
// 0030 rec:  DEC B  4 ; RET Z  5 (11 taken) ; CALL rec  17 ; RET  10
//   B=2: 4+5+17+10 = 36   B=1: 36   B=0: 4+11 = 15                   rec: 87, 10
void LoadRecursion() {
    Put(0x0000, {0x31, 0x00, 0x80, 0x06, 0x03, 0xCD, 0x30, 0x00, 0x76});
    Put(0x0030, {0x05, 0xC8, 0xCD, 0x30, 0x00, 0xC9});
}

// 0000 main: LD SP,8000h  10 ; IM 1  8 ; EI  4 ; NOP  4 ; HALT  4      main: 30, 5
//   the interrupt is accepted after the NOP (never right after EI)
// 0038 isr:  LD A,55h  7 ; DI  4 ; RETI  14                          isr: 25, 3
//   and the acceptance: InterruptCall's 6 and IM 1's own. The DI keeps the
//   chip's RETI from letting the line, still high, in again.
void LoadInterrupt() {
    Put(0x0000, {0x31, 0x00, 0x80, 0xED, 0x56, 0xFB, 0x00, 0x76});
    Put(0x0038, {0x3E, 0x55, 0xF3, 0xED, 0x4D});
}
constexpr uint64_t Im1Acceptance = 6 + Im1AcceptStates;

// How the run goes: the batch loop, or step by step (a watch on a byte the
// program never writes sends the free run through Step), on either processor.
struct Way {
    const char* name;
    bool stepwise;
    Mode mode;
};
constexpr Way Ways[] = {
    {"batches", false, Mode::Documented},
    {"steps", true, Mode::Documented},
    {"silicon batches", false, Mode::Silicon},
};

class ProfileTest : public ::testing::Test {
  protected:
    debugger::Debugger& d = debugger::theDebugger;

    // Runs from 0000 to the HALT with the profile on; the run's own count of
    // clock states and instructions must be the profile's.
    void Run(const Way& way) {
        d.Reset();
        processorMode = way.mode;
        if (way.stepwise) d.watches.Add(0xF000, 0xF000);
        theMachine.machineState.pc = 0x0000;
        theMachine.tStateCounter = 0;
        d.SetProfiling(true);
        d.CurrentProfile().Clear();
        const debugger::StopReport stop = d.RunFree();
        ASSERT_EQ(stop.reason, debugger::StopReason::Halted) << way.name;
        const AddressCost total = d.CurrentProfile().Total();
        EXPECT_EQ(total.tStates, theMachine.tStateCounter) << way.name;
        EXPECT_EQ(total.tStates, stop.tStates) << way.name;
        EXPECT_EQ(total.instructions, stop.instructions) << way.name;
        uint64_t states = 0, instructions = 0;
        for (uint32_t a = 0; a <= 0xFFFF; ++a) {
            states += d.CurrentProfile().At(static_cast<uint16_t>(a)).tStates;
            instructions += d.CurrentProfile().At(static_cast<uint16_t>(a)).instructions;
        }
        EXPECT_EQ(states, total.tStates) << way.name;
        EXPECT_EQ(instructions, total.instructions) << way.name;
    }
    const Routine& Named(const RoutineTable& table, const std::string& name) {
        for (const Routine& r : table.routines)
            if (r.name == name) return r;
        ADD_FAILURE() << "no routine " << name;
        static const Routine none;
        return none;
    }
};

TEST_F(ProfileTest, NestedCallsAddUpByRoutineAndByCallSite) {
    for (const Way& way : Ways) {
        InitialiseMachine();
        LoadNestedCalls();
        Run(way);
        const debugger::Profile& p = d.CurrentProfile();
        EXPECT_EQ(p.Total().tStates, 103u) << way.name;
        EXPECT_EQ(p.Total().instructions, 10u) << way.name;
        EXPECT_EQ(p.At(0x0020).tStates, 8u) << way.name;  // the NOP, twice
        EXPECT_EQ(p.At(0x0020).instructions, 2u) << way.name;

        const RoutineTable table = debugger::RoutinesOf(p, NestedLabels);
        ASSERT_EQ(table.routines.size(), 3u) << way.name;
        const Routine& main = Named(table, "main");
        const Routine& outer = Named(table, "outer");
        const Routine& inner = Named(table, "inner");
        EXPECT_EQ(main.selfTStates, 31u);
        EXPECT_EQ(outer.selfTStates, 44u);
        EXPECT_EQ(inner.selfTStates, 28u);
        EXPECT_EQ(inner.selfInstructions, 4u);
        EXPECT_EQ(main.calls, 0u);
        EXPECT_EQ(outer.calls, 1u);
        EXPECT_EQ(inner.calls, 2u);
        // Inclusive: what each did itself and what its calls cost.
        EXPECT_EQ(inner.inclusiveTStates, 28u);
        EXPECT_EQ(outer.inclusiveTStates, 44u + 28u);
        EXPECT_EQ(outer.inclusiveInstructions, 7u);
        EXPECT_EQ(main.inclusiveTStates, p.Total().tStates);

        // Per call site: each CALL of inner cost 14, the CALL of outer 72.
        const std::vector<debugger::CallArc> arcs = p.Arcs();
        ASSERT_EQ(arcs.size(), 3u) << way.name;
        EXPECT_EQ(arcs[0].site, 0x0003);
        EXPECT_EQ(arcs[0].target, 0x0010);
        EXPECT_EQ(arcs[0].tStates, 72u);
        EXPECT_EQ(arcs[1].site, 0x0010);
        EXPECT_EQ(arcs[2].site, 0x0013);
        for (int k : {1, 2}) {
            EXPECT_EQ(arcs[k].calls, 1u);
            EXPECT_EQ(arcs[k].tStates, 14u);
            EXPECT_EQ(arcs[k].instructions, 2u);
        }
        EXPECT_EQ(p.Frames().Depth(), 0u) << way.name;
    }
}

TEST_F(ProfileTest, ARecursionCountsItsOutermostCallOnceInclusive) {
    for (const Way& way : Ways) {
        InitialiseMachine();
        LoadRecursion();
        Run(way);
        const debugger::Profile& p = d.CurrentProfile();
        EXPECT_EQ(p.Total().tStates, 38u + 87u) << way.name;
        const RoutineTable table = debugger::RoutinesOf(
            p, {.labels = {{0x0000, "main"}, {0x0030, "rec"}}, .entry = 0, .fixed = {}});
        const Routine& rec = Named(table, "rec");
        EXPECT_EQ(rec.calls, 3u) << way.name;
        EXPECT_EQ(rec.selfTStates, 87u);
        EXPECT_EQ(rec.selfInstructions, 10u);
        EXPECT_EQ(rec.inclusiveTStates, 87u);  // not 87 + 51 + 15
        const std::vector<debugger::CallArc> arcs = p.Arcs();
        ASSERT_EQ(arcs.size(), 2u);
        EXPECT_EQ(arcs[0].site, 0x0005);  // main's call: the whole recursion
        EXPECT_EQ(arcs[0].calls, 1u);
        EXPECT_EQ(arcs[0].tStates, 87u);
        EXPECT_EQ(arcs[1].site, 0x0032);  // rec's own: B=1 (51) and B=0 (15)
        EXPECT_EQ(arcs[1].calls, 2u);
        EXPECT_EQ(arcs[1].tStates, 51u + 15u);
    }
}

TEST_F(ProfileTest, AnInterruptIsACallThatIncludesItsAcceptance) {
    for (const Way& way : Ways) {
        InitialiseMachine();
        LoadInterrupt();
        theMachine.machineState.intLine = true;
        Run(way);
        const debugger::Profile& p = d.CurrentProfile();
        const uint64_t acceptance =
            way.mode == Mode::Silicon ? 6 + SiliconIm1AcceptStates : Im1Acceptance;
        EXPECT_EQ(p.Total().tStates, 30u + 25u + acceptance) << way.name;
        EXPECT_EQ(p.Total().instructions, 8u) << way.name;
        // The acceptance counts at the service routine's first address.
        EXPECT_EQ(p.At(0x0038).tStates, 7u + acceptance) << way.name;
        EXPECT_EQ(p.At(0x0038).instructions, 1u);
        const std::vector<debugger::CallArc> arcs = p.Arcs();
        ASSERT_EQ(arcs.size(), 1u) << way.name;
        EXPECT_EQ(arcs[0].kind, CallKind::Interrupt);
        EXPECT_EQ(arcs[0].site, 0x0007);  // where PC was: the HALT behind the NOP
        EXPECT_EQ(arcs[0].target, 0x0038);
        EXPECT_EQ(arcs[0].tStates, 25u + acceptance);
        EXPECT_EQ(arcs[0].instructions, 3u);
    }
}

TEST_F(ProfileTest, ACallThatOverwritesItselfIsStillACall) {
    // 0000: LD SP,0102h; JP 0100 / 0100: CALL 0110, whose push of 0103 lands
    // on its own opcode and operand / 0103: HALT / 0110: RET
    for (const Way& way : Ways) {
        InitialiseMachine();
        Put(0x0000, {0x31, 0x02, 0x01, 0xC3, 0x00, 0x01});
        Put(0x0100, {0xCD, 0x10, 0x01, 0x76});
        Put(0x0110, {0xC9});
        Run(way);
        const std::vector<debugger::CallArc> arcs = d.CurrentProfile().Arcs();
        ASSERT_EQ(arcs.size(), 1u) << way.name;
        EXPECT_EQ(arcs[0].site, 0x0100);
        EXPECT_EQ(arcs[0].tStates, 10u);  // the RET
        EXPECT_EQ(d.CurrentProfile().Frames().Depth(), 0u) << way.name;
        EXPECT_EQ(ReadByte(0x0100), 0x03);  // the CALL is gone from memory
    }
}

TEST_F(ProfileTest, WithoutLabelsTheRoutinesAreTheCallTargets) {
    InitialiseMachine();
    LoadNestedCalls();
    Run(Ways[0]);
    const RoutineTable table =
        debugger::RoutinesOf(d.CurrentProfile(), {.labels = {}, .entry = 0x0000, .fixed = {}});
    ASSERT_EQ(table.routines.size(), 3u);
    EXPECT_EQ(table.routines[0].name, "0000h");
    EXPECT_EQ(table.routines[1].name, "0010h");
    EXPECT_EQ(table.routines[1].end, 0x001F);
    EXPECT_EQ(table.routines[2].name, "0020h");
    EXPECT_EQ(table.routines[2].selfTStates, 28u);
    EXPECT_EQ(table.routines[2].calls, 2u);
}

TEST_F(ProfileTest, AFrameStillOpenCountsUpToTheEnd) {
    // main: LD SP,8000h; CALL 0010 / 0010: NOP; HALT: stops inside the call.
    InitialiseMachine();
    Put(0x0000, {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00});
    Put(0x0010, {0x00, 0x76});
    Run(Ways[0]);
    const std::vector<debugger::CallArc> arcs = d.CurrentProfile().Arcs();
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].calls, 1u);
    EXPECT_EQ(arcs[0].tStates, 8u);
    EXPECT_EQ(d.CurrentProfile().Frames().Depth(), 1u);
}

TEST_F(ProfileTest, AnUnprofiledRunCountsNothingAndAProfileAddsUpOverRuns) {
    InitialiseMachine();
    LoadNestedCalls();
    d.Reset();
    d.SetProfiling(false);
    theMachine.machineState.pc = 0;
    d.RunFree();
    d.SetProfiling(true);
    d.CurrentProfile().Clear();
    EXPECT_TRUE(d.CurrentProfile().Empty());
    // Two runs, one profile: the second from 0000 again.
    for (int run = 0; run < 2; ++run) {
        theMachine.machineState.pc = 0;
        theMachine.machineState.halted = false;
        d.RunFree();
    }
    EXPECT_EQ(d.CurrentProfile().Total().tStates, 2 * 103u);
    EXPECT_EQ(d.CurrentProfile().At(0x0020).instructions, 4u);
}

TEST_F(ProfileTest, TheCoverageMapListsTheBytesOfEveryInstructionRun) {
    InitialiseMachine();
    LoadNestedCalls();
    Run(Ways[0]);
    EXPECT_EQ(debugger::CoverageMapText(d.CurrentProfile()), "0000-0006\n0010-0016\n0020-0021\n");
}

TEST_F(ProfileTest, TheCallgrindFileNamesEveryRoutineAndCall) {
    InitialiseMachine();
    LoadNestedCalls();
    Run(Ways[0]);
    const debugger::Profile& p = d.CurrentProfile();
    const std::string text =
        debugger::CallgrindText(p, debugger::RoutinesOf(p, NestedLabels), "nested", nullptr, {});
    EXPECT_NE(text.find("events: T Ir\n"), std::string::npos);
    EXPECT_NE(text.find("summary: 103 10\n"), std::string::npos);
    EXPECT_NE(text.find("fn=outer\n0x0010 0 17 1\n"), std::string::npos) << text;
    // outer's second call of inner: one call, 14 states and 2 instructions.
    EXPECT_NE(text.find("cfn=inner\ncalls=1 0x0020 0\n0x0013 0 14 2\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("totals: 103 10\n"), std::string::npos);
}

// Every instruction form the exerciser's quick tests run, block instructions
// and their repeats among them: the profile still adds up to the run exactly,
// and the run prints what it prints unprofiled.
TEST_F(ProfileTest, TheExercisersShortRunAddsUpExactly) {
    SKIP_WITHOUT_EXERCISER();
    for (const auto& [selection, mode] : {std::pair{zexdoc::Selection::Short, Mode::Documented},
                                          std::pair{zexdoc::Selection::SiliconShort, Mode::Silicon}}) {
        zexdoc::Image image;
        ASSERT_EQ(zexdoc::PrepareImage(zexdoc::DefaultDirectory(), selection, image), "");
        InitialiseMachine();
        d.Reset();
        processorMode = mode;
        for (std::size_t a = 0; a < AddressSpace; ++a) theMachine.memory.bytes[a] = image.bytes[a];
        theMachine.machineState.pc = 0x0100;
        theMachine.machineState.intLine = false;
        SetBreakpoint(0x0000, true);
        SetBreakpoint(0x0005, true);
        d.SetStepRecording(false);
        d.SetProfiling(true);
        std::string output;
        uint64_t instructions = 0;
        for (;;) {
            instructions += d.RunFree().instructions;
            if (theMachine.runStatus.undefinedOpcode || theMachine.machineState.pc == 0x0000) break;
            zexdoc::ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, output);
        }
        EXPECT_EQ(zexdoc::CountOk(output), image.testCount) << output;
        EXPECT_EQ(d.CurrentProfile().Total().tStates, theMachine.tStateCounter);
        EXPECT_EQ(d.CurrentProfile().Total().instructions, instructions);
        // The exerciser's console routine is entered once per line it prints.
        EXPECT_GT(d.CurrentProfile().EnteredAt(0x0005).calls, 0u);
    }
}

}  // namespace
