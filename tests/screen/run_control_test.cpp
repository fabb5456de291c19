// The run commands on small programs: what runs, where they stop, what the
// screen and the machine show afterwards.
#include "screen/run_control.h"

#include <gtest/gtest.h>

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "run_fixture.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "ui/hex_text.h"

namespace {

using namespace machine;
using platform::KeysExhausted;
using run_test::RunFixture;
namespace keys = platform::keys;

using PortInputTest = RunFixture;

TEST_F(PortInputTest, TitleNamesPcInstructionAndPort) {
    Load(0x0100, {0xDB, 0xFE});  // IN A,(FE)
    EXPECT_EQ(platform::Cp866ToUtf8(screen::PortPromptTitle(debugger::theDebugger, 0x0100, 0x00FE)),
              "Ввод из поpта: PC=0100, in   A,(FE)    ;по адpесу=00FE");
}

TEST_F(PortInputTest, OffersTheStoredValue) {
    Load(0x0100, {0xDB, 0x10});
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Step), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Ввод из поpта: PC=0100, in   A,(10)")) << platform::ScreenText();
    EXPECT_EQ(platform::RowText(12, 40, 41), "FF") << platform::ScreenText();
}

TEST_F(PortInputTest, TheAnswerIsStoredAndOfferedNextTime) {
    Load(0x0100, {0xDB, 0x10, 0xDB, 0x10});  // IN A,(10); IN A,(10)
    session.Keys("3C Enter");
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(Regs().a, 0x3C);
    EXPECT_EQ(ReadPort(0x0010), 0x3C);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_EQ(ended, 0);

    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Step), KeysExhausted);
    EXPECT_TRUE(ScreenHas("PC=0102")) << platform::ScreenText();
    EXPECT_EQ(platform::RowText(12, 40, 41), "3C") << platform::ScreenText();
}

TEST_F(PortInputTest, EscInAFreeRunSuppliesTheStoredValueAndEndsTheRun) {
    Load(0x0100, {0xDB, 0x10, 0x18, 0xFC});  // loop: IN A,(10); JR loop
    WritePort(0x0010, 0x55);
    session.Keys("Enter Esc");  // start address as offered; Esc at the port prompt
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(Regs().a, 0x55);
    EXPECT_EQ(ReadPort(0x0010), 0x55);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);  // the IN completed, nothing after it ran
    EXPECT_FALSE(screen::runView.running);
    EXPECT_EQ(ended, 0);
}

TEST_F(PortInputTest, EscInAnNstepRunEndsItAfterThatStep) {
    Load(0x0100, {0xDB, 0x10, 0x18, 0xFC});
    WritePort(0x0010, 0x66);
    session.Keys("Enter Esc");  // the count 18; Esc at the first port prompt
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ(Regs().a, 0x66);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_EQ(theMachine.traceRing.count, 1);
    EXPECT_EQ(ended, 0);
}

TEST_F(PortInputTest, BlockInputAsksOncePerByteForCellsBCDownwards) {
    Load(0x0100, {0xED, 0xB2});  // INIR
    Regs().b = 3;
    Regs().c = 0x20;
    Regs().h = 0x90;
    Regs().l = 0x00;
    session.Keys("11 Enter 22 Enter 33 Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(ReadPort(0x0320), 0x11);
    EXPECT_EQ(ReadPort(0x0220), 0x22);
    EXPECT_EQ(ReadPort(0x0120), 0x33);
    EXPECT_EQ(ReadByte(0x9000), 0x11);
    EXPECT_EQ(ReadByte(0x9001), 0x22);
    EXPECT_EQ(ReadByte(0x9002), 0x33);
    EXPECT_EQ(Regs().b, 0);
    EXPECT_TRUE(session.platform.keys.empty());
}

using InterruptPromptTest = RunFixture;

TEST_F(InterruptPromptTest, Im2AsksForTheVectorOfferingTheTablePage) {
    theMachine.machineState.interruptMode = 2;
    theMachine.machineState.i = 0x80;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    WriteWord(0x80FE, 0x1234);
    Load(0x0100, {0x00});
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Step), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Вектоp пpеpывания"));
    EXPECT_TRUE(ScreenHas("8000"));
}

TEST_F(InterruptPromptTest, TypedTableEntryCallsItsRoutine) {
    theMachine.machineState.interruptMode = 2;
    theMachine.machineState.i = 0x80;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    WriteWord(0x80FE, 0x1234);
    Load(0x0100, {0x00});
    session.Keys("80FE Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(theMachine.machineState.pc, 0x1234);
    EXPECT_EQ(theMachine.machineState.interruptVector, 0x80FE);
    EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x0101);
}

TEST_F(InterruptPromptTest, AHotKeyAtTheVectorPromptAcceptsThePreparedVector) {
    theMachine.machineState.interruptMode = 2;
    theMachine.machineState.i = 0x80;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    WriteWord(0x8000, 0x4321);
    Load(0x0100, {0x00});
    session.Keys("80FE Alt-S");
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_TRUE(theMachine.machineState.intLine);
    EXPECT_EQ(theMachine.machineState.interruptVector, 0x8000);
    EXPECT_EQ(theMachine.machineState.pc, 0x4321);
    EXPECT_EQ(ended, 0);  // the prompt's key never reaches the main loop
}

// The silicon processor in IM 0 asks for the instruction on the bus, offering
// the RST of the prepared vector; bytes that are neither RST nor CALL are asked
// for again.
TEST_F(InterruptPromptTest, SiliconIm0AsksForTheBytesOfTheInstructionOnTheBus) {
    machine::processorMode = machine::Mode::Silicon;
    theMachine.machineState.interruptMode = 0;
    theMachine.machineState.interruptVector = 0x0038;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    Load(0x0100, {0x00});
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Step), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Вектоp пpеpывания: команда RST p или CALL nn"));
    EXPECT_TRUE(ScreenHas("FF0000"));

    InitialiseMachine();
    theMachine.machineState.sp = 0x8000;
    theMachine.machineState.interruptMode = 0;
    theMachine.machineState.iff1 = theMachine.machineState.iff2 = true;
    Load(0x0100, {0x00});
    session.Keys("3E Enter CD3412 Enter");  // LD A,n is asked again
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_TRUE(session.platform.keys.empty());
    EXPECT_EQ(theMachine.machineState.pc, 0x1234);
    EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x0101);
    machine::processorMode = machine::Mode::Documented;
}

TEST_F(InterruptPromptTest, EscAtTheVectorPromptWithdrawsTheRequestWithoutEndingTheRun) {
    theMachine.machineState.interruptMode = 0;
    Load(0x0100, {0xFB, 0x00, 0x76});  // EI; NOP (interrupt asked here); HALT
    session.Keys("Enter Esc Enter");   // start address; Esc at the vector; the HLT box
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_FALSE(theMachine.machineState.intLine);
    EXPECT_TRUE(theMachine.machineState.halted);  // the run went on to the HALT
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    // The run status follows the lowered line, as it does after F1.
    EXPECT_NE(platform::RowText(24).find("INT=0"), std::string::npos) << platform::RowText(24);
}

TEST_F(InterruptPromptTest, F1InAFreeRunRaisesIntWithTheIm1Vector) {
    theMachine.machineState.intLine = false;
    // IM 1; EI; loop: JR loop. The service routine at 0038 carries a breakpoint.
    Load(0x0100, {0xED, 0x56, 0xFB, 0x18, 0xFE});
    Load(0x0038, {0x18, 0xFE});
    SetBreakpoint(0x0038, true);
    theMachine.machineState.pc = 0x0100;
    session.Keys("Enter F1");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_TRUE(theMachine.machineState.intLine);
    EXPECT_EQ(theMachine.machineState.interruptVector, 0x0038);
    EXPECT_EQ(theMachine.machineState.pc, 0x0038);
    EXPECT_EQ(ReadWord(theMachine.machineState.sp), 0x0103);
    EXPECT_NE(platform::RowText(24).find("INT=1"), std::string::npos) << platform::RowText(24);
}

TEST_F(InterruptPromptTest, F2InAFreeRunRequestsAnNmiOnTheFallingEdge) {
    Load(0x0066, {0x18, 0xFE});
    SetBreakpoint(0x0066, true);
    Load(0x0100, {0x18, 0xFE});  // loop: JR loop, interrupts disabled
    session.Keys("Enter F2");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_FALSE(theMachine.machineState.nmiLine);
    EXPECT_FALSE(theMachine.machineState.nmiRequest);  // accepted
    EXPECT_EQ(theMachine.machineState.pc, 0x0066);
    EXPECT_NE(platform::RowText(24).find("NMI=0"), std::string::npos) << platform::RowText(24);
}

using StepOverTest = RunFixture;

TEST_F(StepOverTest, CallNotTakenRunsOnlyTheCall) {
    Load(0x0200, {0x3E, 0x05, 0xC9});        // LD A,5; RET
    Load(0x0100, {0xC4, 0x00, 0x02, 0x00});  // CALL NZ,0200; NOP
    Regs().flagZ = 1;
    PackFlags();
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Over);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(Regs().a, 0);
    EXPECT_EQ(theMachine.tStateCounter, 10u);
    EXPECT_EQ(theMachine.traceRing.count, 1);
    EXPECT_EQ(screen::traceView.traceRow, 3);  // one trace line written
}

TEST_F(StepOverTest, CallTakenRunsTheRoutineUnrecordedAndShowsTheReturnAddress) {
    Load(0x0200, {0x3E, 0x05, 0xC9});
    Load(0x0100, {0xC4, 0x00, 0x02, 0x00});
    SetBreakpoint(0x0202, true);  // not looked at while the routine runs
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Over);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(Regs().a, 5);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);
    EXPECT_EQ(theMachine.tStateCounter, 17u + 7u + 10u);  // every step counted
    EXPECT_EQ(theMachine.traceRing.count, 1);             // only the CALL recorded
    EXPECT_TRUE(theMachine.traceRing.recording);
    EXPECT_EQ(platform::RowText(4, 17, 21), "0103 ");
    EXPECT_FALSE(NoticeSounded());
}

TEST_F(StepOverTest, ARoutineThatNeverReturnsRunsUntilEsc) {
    Load(0x0200, {0x18, 0xFE});  // JR $
    Load(0x0100, {0xCD, 0x00, 0x02});
    session.Keys("A Esc");  // other keys are read and ignored
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Over);
    EXPECT_EQ(theMachine.machineState.pc, 0x0200);
    EXPECT_TRUE(session.platform.keys.empty());
    EXPECT_TRUE(theMachine.traceRing.recording);
    EXPECT_GT(theMachine.tStateCounter, 17u + 12u * 100u);
    EXPECT_EQ(ended, 0);
}

using GoTest = RunFixture;

TEST_F(GoTest, ABreakpointOnTheStartAddressStopsOnlyWhenReachedAgain) {
    Load(0x0100, {0x00, 0x18, 0xFD});  // loop: NOP; JR loop
    SetBreakpoint(0x0100, true);
    session.Keys("Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
    EXPECT_EQ(theMachine.traceRing.count, 2);
    EXPECT_TRUE(NoticeSounded());
    EXPECT_FALSE(theMachine.runStatus.atStop);
}

TEST_F(GoTest, ANewStartAddressIsShownAsATraceLineBeforeTheRun) {
    Load(0x0300, {0x76});
    theMachine.machineState.pc = 0x0100;
    session.Keys("0300 Enter Enter");  // start address; the HLT box
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(theMachine.machineState.pc, 0x0301);
    EXPECT_EQ(theMachine.traceRing.count, 1);
    EXPECT_EQ(theMachine.traceRing.entries[0].address, 0x0300);
}

TEST_F(GoTest, ANewStartAddressWakesAHaltedProcessor) {
    Load(0x0300, {0x18, 0xFE});  // JR $
    Load(0x0100, {0x76});
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);  // HALT
    ASSERT_TRUE(theMachine.machineState.halted);
    session.Keys("0300 Enter Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_FALSE(theMachine.machineState.halted);
    EXPECT_EQ(theMachine.machineState.pc, 0x0300);
    EXPECT_GT(theMachine.tStateCounter, 4u + 12u * 100u);
}

TEST_F(GoTest, TheSameStartAddressLeavesAHaltedProcessorHalted) {
    Load(0x0100, {0x76});
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    session.Keys("Enter Enter");  // start address as offered; the HLT box
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_TRUE(theMachine.machineState.halted);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_EQ(theMachine.tStateCounter, 4u);
}

struct StopCase {
    const char* name;
    const char* keys;  // start address prompt, then what stops the run
    uint8_t lastByte;  // at 0105: what the program meets after its loop opens
    bool breakpoint;   // a breakpoint at 0105
    uint16_t expectedPc;
    const char* message;  // shown by a box that waits for a key, or ""
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class GoStops : public RunFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(GoStops, EndWithTheScreenStateUpToDate) {
    const StopCase& c = GetParam();
    // LD SP,9000; PUSH BC; NOP; then 0105: the case's byte, JR back to it.
    Load(0x0100, {0x31, 0x00, 0x90, 0xC5, 0x00, c.lastByte, 0x18, 0xFD});
    if (c.breakpoint) SetBreakpoint(0x0105, true);
    session.Keys(c.keys);
    if (*c.message) {
        EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
        EXPECT_TRUE(ScreenHas(c.message)) << platform::ScreenText();
    } else {
        screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    }
    if (c.expectedPc != 0)
        EXPECT_EQ(theMachine.machineState.pc, c.expectedPc);
    else  // stopped by a key somewhere in the loop
        EXPECT_TRUE(theMachine.machineState.pc == 0x0105 || theMachine.machineState.pc == 0x0106)
            << theMachine.machineState.pc;
    EXPECT_FALSE(screen::runView.running);
    EXPECT_EQ(screen::stackView.stackTop, 0x8FFC);  // from the new SP
    const uint16_t distance =
        (theMachine.traceRing.head - screen::traceView.traceFirstShown) & 1023;
    EXPECT_LE(distance, 18);
    EXPECT_EQ(screen::traceView.traceRow, distance + 2);
    ExpectWindowsShowPc();
}

INSTANTIATE_TEST_SUITE_P(Causes, GoStops,
                         ::testing::Values(StopCase{"Enter", "Enter Enter", 0x00, false, 0, ""},
                                           StopCase{"Esc", "Enter Esc", 0x00, false, 0, ""},
                                           StopCase{"Breakpoint", "Enter", 0x00, true, 0x0105, ""},
                                           StopCase{"Halt", "Enter", 0x76, false, 0x0106,
                                                    "Останов по команде HLT"},
                                           StopCase{"Undefined", "Enter", 0xED, false, 0x0105,
                                                    "Несуществующий код опеpации"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoTest, StoppedByEnterWhileLoopingForever) {
    Load(0x0100, {0x18, 0xFE});
    session.Keys("Enter Enter");
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
    EXPECT_GT(theMachine.tStateCounter, 0u);
    EXPECT_FALSE(NoticeSounded());
    EXPECT_EQ(ended, 0);
}

TEST_F(GoTest, TraceShowsTheFiveRunAndTheNextThenAStepAddsTheSeventh) {
    Load(0x0100, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    SetBreakpoint(0x0105, true);
    session.Keys("Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(theMachine.traceRing.head, 5);
    EXPECT_EQ(screen::traceView.traceFirstShown, 0);
    EXPECT_EQ(screen::traceView.traceRow, 7);  // lines on window rows 3-8, PC's on row 8
    // The trace window's frame is at (16,1): window row r is screen row r.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(platform::RowText(3 + k, 17, 21), ui::WordToHex(0x0100 + k) + " ")
            << platform::ScreenText();
    EXPECT_EQ(platform::RowTextTrimmed(9, 17, 36), "");
    EXPECT_EQ(platform::AttributeAt(17, 8), 0x20);  // PC's line: black on green
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(screen::traceView.traceRow, 8);
    EXPECT_EQ(platform::RowText(8, 17, 21), "0105 ");
    EXPECT_EQ(platform::AttributeAt(17, 8), 0x1F);  // back to white on blue
    EXPECT_EQ(platform::RowText(9, 17, 21), "0106 ");
    EXPECT_EQ(platform::AttributeAt(17, 9), 0x20);  // the new line: black on green
}

TEST_F(GoTest, StepOnAnUndefinedOpcodeReportsItAndChangesNothing) {
    Load(0x0100, {0xED, 0x00});
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Step), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Несуществующий код опеpации"));
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
    EXPECT_EQ(theMachine.traceRing.count, 0);
    EXPECT_EQ(screen::traceView.traceRow, 2);
}

TEST_F(GoTest, AnEarlierUndefinedOpcodeIsNotReportedByACommandThatRunsNothing) {
    Load(0x0100, {0xED, 0x00});
    session.Keys("Enter");  // closes the error box
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    ASSERT_TRUE(theMachine.runStatus.undefinedOpcode);
    session.Keys("Esc");  // Nstep cancelled at its count: nothing runs, nothing to report
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_FALSE(theMachine.runStatus.undefinedOpcode);
    EXPECT_EQ(ended, platform::keys::Esc);  // the prompt's own key, handed on
    EXPECT_TRUE(session.platform.keys.empty());
}

TEST_F(GoTest, SingleStepsScrollTheTraceWindowKeepingTheNewestAtTheBottom) {
    Load(0x0100, {});  // memory is all NOPs
    for (int k = 0; k < 25; ++k) screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(screen::traceView.traceRow, 20);
    EXPECT_EQ(screen::traceView.traceFirstShown, 7);
    EXPECT_EQ(platform::RowText(21, 17, 21), "0119 ");  // the next instruction
    EXPECT_EQ(platform::AttributeAt(17, 21), 0x20);
    EXPECT_EQ(platform::RowText(20, 17, 21), "0118 ");
    EXPECT_EQ(platform::AttributeAt(17, 20), 0x1F);
    EXPECT_EQ(platform::RowText(3, 17, 21), "0107 ");
}

using NstepTest = RunFixture;

// Each halted step writes the line of the instruction after the HALT, also
// when the window is drawn again from the ring.
TEST_F(NstepTest, HaltedStepsEachWriteTheLineOfTheNextInstruction) {
    Load(0x0100, {});  // NOPs up to the HALT at 0119
    WriteByte(0x0119, 0x76);
    for (int k = 0; k < 26; ++k) screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    ASSERT_TRUE(theMachine.machineState.halted);
    session.Keys("5 Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ((theMachine.traceRing.head - screen::traceView.traceFirstShown) & 1023, 18);
    for (bool redrawn : {false, true}) {
        if (redrawn) screen::DrawTraceWindow();
        for (int row = 16; row <= 21; ++row)
            EXPECT_EQ(platform::RowText(row, 17, 21), "011A ") << row << platform::ScreenText();
        EXPECT_EQ(platform::RowText(15, 17, 21), "0119 ") << platform::ScreenText();
    }
}

TEST_F(NstepTest, CountZeroRuns65536Steps) {
    // Memory is all NOPs: 65,536 of them bring PC round to 0000.
    session.Keys("0 Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ(theMachine.tStateCounter, 65536u * 4u);
    EXPECT_EQ(theMachine.machineState.pc, 0x0000);
    EXPECT_EQ(screen::runView.stepCount, 0);
}

TEST_F(NstepTest, TheKeptCountRunsWithThePauseAndDoesNotStopAtHalt) {
    files::settings.stepDelay = true;
    Load(0x0100, {0x00, 0x76});
    session.Keys("Enter");  // 18 offered
    const auto ended = screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_TRUE(theMachine.machineState.halted);
    EXPECT_EQ(theMachine.traceRing.count, 18);  // NOP, HALT, then a line for each halted step
    EXPECT_GE(session.platform.clockMs, 18u * 200u);
    EXPECT_FALSE(ScreenHas("HLT"));
    EXPECT_EQ(ended, 0);  // no box waited for a key
}

TEST_F(NstepTest, StopsAtABreakpointAndOnEnter) {
    Load(0x0100, {0x00, 0x00, 0x00, 0x18, 0xFB});
    SetBreakpoint(0x0102, true);
    session.Keys("Enter");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_TRUE(NoticeSounded());

    session.Keys("Enter Enter");  // the count, then Enter while running
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);  // one step, then the key was seen
}

TEST_F(NstepTest, EscAtTheCountRunsNothing) {
    Load(0x0100, {0x00});
    session.Keys("Esc");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
    EXPECT_EQ(screen::runView.stepCount, 0x12);
}

using RunToCursorTest = RunFixture;

TEST_F(RunToCursorTest, StopsOnAnExistingBreakpointWithoutItsMessageAndKeepsIt) {
    Load(0x0100, {0x00, 0x00, 0x00, 0x18, 0xFB});
    SetBreakpoint(0x0102, true);
    screen::RunToCursor(debugger::theDebugger, 0x0102);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_TRUE(IsBreakpoint(0x0102));
    EXPECT_FALSE(NoticeSounded());
}

TEST_F(RunToCursorTest, LeavesNoBreakpointBehindAndReportsOneMetOnTheWay) {
    Load(0x0100, {0x00, 0x00, 0x00, 0x18, 0xFB});
    SetBreakpoint(0x0101, true);
    screen::RunToCursor(debugger::theDebugger, 0x0102);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_TRUE(NoticeSounded());
    screen::RunToCursor(debugger::theDebugger, 0x0102);
    EXPECT_EQ(theMachine.machineState.pc, 0x0102);
    EXPECT_FALSE(IsBreakpoint(0x0102));
}

using ConditionTest = RunFixture;

TEST_F(ConditionTest, AccumulatorZeroStopsWithTheConditionMessage) {
    Load(0x0100, {0x3E, 0x03, 0x3D, 0x3D, 0x3D, 0x18, 0xFE});  // LD A,3; DEC A x3; JR $
    Regs().a = 0x77;
    Condition(1, 0x00);
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Останов по условию: ACC=00")) << platform::ScreenText();
    EXPECT_EQ(theMachine.machineState.pc, 0x0105);
}

// LD SP,9000; POP AF; JR $ with the word at 9000 giving F.
void LoadPopAf(uint8_t f) {
    uint16_t a = 0x0100;
    for (uint8_t b : {0x31, 0x00, 0x90, 0xF1, 0x18, 0xFE}) WriteByte(a++, b);
    theMachine.machineState.pc = 0x0100;
    WriteWord(0x9000, f);
}

TEST_F(ConditionTest, FlagRegisterMatchesZeroAlone) {
    LoadPopAf(0x40);
    Condition(0, 0x40);
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Останов по условию: PSW=40"));
    EXPECT_EQ(theMachine.machineState.pc, 0x0104);
}

TEST_F(ConditionTest, FlagRegisterNeverHoldsBits5And3) {
    LoadPopAf(0x68);
    Condition(0, 0x68);
    session.Keys("Enter Enter");  // only Enter stops it
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(Regs().f, 0x40);
    EXPECT_FALSE(ScreenHas("Останов по условию"));
}

TEST_F(ConditionTest, AConditionHoldingAtTheStartStopsOnlyAfterTheFirstStep) {
    Load(0x0100, {0x00, 0x18, 0xFE});  // NOP leaves A = 0
    Condition(1, 0x00);
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_EQ(theMachine.traceRing.count, 1);
}

TEST_F(ConditionTest, TheLowerIndexWinsAndABreakpointTooShowsTheCondition) {
    Load(0x0100, {0x00, 0x18, 0xFE});
    Regs().a = 0x12;
    Regs().b = 0x34;
    Condition(3, 0x34);
    Condition(1, 0x12);
    SetBreakpoint(0x0101, true);
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_EQ(theMachine.runStatus.stopReason, 0x81);
    EXPECT_EQ(theMachine.runStatus.matchedCondition, 1);
    EXPECT_TRUE(ScreenHas("Останов по условию: ACC=12"));
}

TEST_F(ConditionTest, WordConditionsCompareTheWholeRegister) {
    Load(0x0100, {0x31, 0x00, 0x12, 0x31, 0x34, 0x12, 0x18, 0xFE});  // LD SP,1200; LD SP,1234
    Condition(8, 0x1234);
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Останов по условию:  SP=1234"));
    EXPECT_EQ(theMachine.machineState.pc, 0x0106);
}

TEST_F(ConditionTest, ASingleStepReportsNoStop) {
    Load(0x0100, {0x00});
    Condition(1, 0x00);
    const auto ended = screen::RunCommand(debugger::theDebugger, 
        screen::RunKind::Step);  // a box would have read a key: the script is empty
    EXPECT_EQ(theMachine.machineState.pc, 0x0101);
    EXPECT_FALSE(NoticeSounded());
    EXPECT_EQ(ended, 0);
}

}  // namespace
