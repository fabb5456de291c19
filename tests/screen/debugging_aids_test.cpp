// The debugging aids on the screen: the halted marker and the halted Step's
// explanation, the last command's cost beside the count, the N-step pause key,
// the watch stop's message, step out and step back as commands.
#include <gtest/gtest.h>

#include "z80text/symbol_table.h"

#include <string>

#include "debugger/memory_watches.h"
#include "debugger/debugger.h"
#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "run_fixture.h"
#include "screen/main_screen.h"
#include "screen/run_control.h"
#include "screen/session.h"

namespace {

using namespace machine;
using platform::KeysExhausted;
using run_test::RunFixture;

class DebuggingAidsTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        debugger::theDebugger.watches.Clear();
        debugger::theDebugger.conditions = {};
        screen::DrawMainScreen();
    }
    // The registers window's free row, inside the frame.
    static std::string HaltRow() { return platform::RowText(21, 2, 15); }
    static std::string CostField() { return platform::RowText(25, 36, 50); }
};

TEST_F(DebuggingAidsTest, TheHaltedMarkerShowsAfterHaltAndGoesWithTheInterrupt) {
    Load(0x0100, {0xED, 0x56, 0xFB, 0x76});  // IM 1; EI; HALT
    theMachine.machineState.intLine = false;
    for (int k = 0; k < 2; ++k) screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(HaltRow(), "              ");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_TRUE(theMachine.machineState.halted);
    EXPECT_EQ(HaltRow(), "HALT: ожидание") << platform::ScreenText();

    // A Step while halted says why nothing runs; F1 on that box raises INT,
    // and the next Step takes the interrupt.
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Step), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Пpоцессоp ждет пpеpывания после HALT (F1 - INT, F2 - NMI)"))
        << platform::ScreenText();
    session.Keys("F1");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_TRUE(theMachine.machineState.intLine);
    EXPECT_TRUE(theMachine.machineState.halted);
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_FALSE(theMachine.machineState.halted);
    EXPECT_EQ(theMachine.machineState.pc, Im1Address);
    EXPECT_EQ(HaltRow(), "              ") << platform::ScreenText();
}

TEST_F(DebuggingAidsTest, TheLastCommandsCostStandsBesideTheCount) {
    Load(0x0100, {0xCD, 0x00, 0x02, 0x76});  // CALL 0200; HALT
    Load(0x0200, {0x00, 0x00, 0xC9});        // NOP; NOP; RET
    theMachine.machineState.pc = 0x0100;
    EXPECT_EQ(CostField(), "               ");  // no command yet
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Over);
    EXPECT_EQ(CostField(), "      +35 т/4 к") << platform::RowText(25);
    theMachine.tStateCounter = 0;  // F10 zeroes the total only
    screen::DrawClockCount(debugger::theDebugger);
    EXPECT_EQ(CostField(), "      +35 т/4 к");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(CostField(), "       +4 т/1 к") << platform::RowText(25);
}

TEST_F(DebuggingAidsTest, TheCostGivesUpItsInstructionsBeforeTheFileNameLosesItsEnd) {
    screen::session.programLoaded = true;
    struct Case {
        const char* name;
        uint64_t states, instructions;
        const char* row;  // columns 1-50
    } const cases[] = {
        {"hello.hex", 36, 5, " Модель Z80    Загpужен файл: hello.hex  +36 т/5 к"},
        {"hello.hex", 697, 93, " Модель Z80    Загpужен файл: hello.hex     +697 т"},
        {"a.hex", 697, 93, " Модель Z80    Загpужен файл: a.hex    +697 т/93 к"},
        {"a_rather_long_name.hex", 697, 93, " Модель Z80    Загpужен файл: a_rather_long +697 т"},
        // After a long run the states come in thousands before the name is cut.
        {"prog.hex", 6316624949, 901234567, " Модель Z80    Загpужен файл: prog.hex +6316625k т"},
        {"twelve_chars.hex", 6316624949, 901234567, " Модель Z80    Загpужен файл: twelve_chars.h +6G т"},
        {"twelve_chars.hex", 63166249490000, 1, " Модель Z80    Загpужен файл: twelve_chars.hex    "},
    };
    for (const Case& c : cases) {
        screen::session.programFileName = c.name;
        debugger::theDebugger.SetLastCommandCost({.tStates = c.states, .instructions = c.instructions, .measured = true});
        screen::DrawStatusLine(debugger::theDebugger);
        EXPECT_EQ(platform::RowText(25, 1, 50), c.row) << c.name << " " << c.states;
    }
}

// In silicon mode the marker leaves ten columns: the name stays whole and the
// cost goes (it once cut "prog.hex" to "prog").
TEST_F(DebuggingAidsTest, TheSiliconMarkerLeavesTheNameWholeAndTheCostGoes) {
    screen::session.programLoaded = true;
    screen::session.programFileName = "prog.hex";
    machine::processorMode = machine::Mode::Silicon;
    debugger::theDebugger.SetLastCommandCost({.tStates = 15, .instructions = 2, .measured = true});
    screen::DrawStatusLine(debugger::theDebugger);
    machine::processorMode = machine::Mode::Documented;
    EXPECT_EQ(platform::RowText(25, 1, 50), " Модель Z80 [Кpисталл]   Загpужен файл: prog.hex  ");
}

TEST_F(DebuggingAidsTest, F5SwitchesTheNstepPauseWhileTheStepsGo) {
    Load(0x0100, {0x18, 0xFE});  // JR $
    files::settings.stepDelay = true;
    session.Keys("4 Enter F5");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Nstep);
    EXPECT_FALSE(files::settings.stepDelay);
    // The pause was on for the first step only: 200 ms in all.
    EXPECT_EQ(session.platform.clockMs, 200u);
    EXPECT_NE(platform::RowText(24).find("Пауза=0"), std::string::npos) << platform::RowText(24);
    EXPECT_EQ(debugger::theDebugger.LastCommandCost().instructions, 4u);
}

TEST_F(DebuggingAidsTest, AWatchStopIsReportedInTheProgramsVoice) {
    Load(0x0100, {0x21, 0x00, 0x90, 0x36, 0x5A, 0x18, 0xFE});  // LD HL,9000; LD (HL),5A; JR $
    WriteByte(0x9000, 0x11);
    debugger::theDebugger.watches.Add(0x9000, 0x9000);
    session.Keys("Enter");  // the start address
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Останов по изменению памяти: адpес 9000, было 11, стало 5A"))
        << platform::ScreenText();
    EXPECT_EQ(theMachine.machineState.pc, 0x0105);
}

TEST_F(DebuggingAidsTest, AWatchStopNamesTheLabelOfItsAddress) {
    Load(0x0100, {0x21, 0x00, 0x90, 0x36, 0x5A, 0x18, 0xFE});  // LD HL,9000; LD (HL),5A; JR $
    debugger::theDebugger.Labels().Add(0x9000, "buffer");
    debugger::theDebugger.watches.Add(0x9000, 0x9000);
    session.Keys("Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Останов по изменению памяти: адpес 9000 (buffer), было 00, стало 5A"))
        << platform::ScreenText();
}

// Go's start address may be a label.
TEST_F(DebuggingAidsTest, GoStartsAtATypedLabel) {
    Load(0x0100, {0x76});  // HALT
    Load(0x0200, {0x3C, 0x76});  // INC A; HALT
    debugger::theDebugger.Labels().Add(0x0200, "second");
    theMachine.machineState.pc = 0x0100;
    session.Keys("second Enter");
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::Go), KeysExhausted);
    EXPECT_EQ(Regs().a, 1);
    EXPECT_EQ(theMachine.machineState.pc, 0x0202);
}

TEST_F(DebuggingAidsTest, StepOutAndStepBackAsCommands) {
    Load(0x0200, {0x3C, 0x3C, 0xC9});        // INC A; INC A; RET
    Load(0x0100, {0xCD, 0x00, 0x02, 0x00});  // CALL 0200; NOP
    theMachine.machineState.pc = 0x0100;
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);  // into the routine
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    screen::RunCommand(debugger::theDebugger, screen::RunKind::StepOut);
    EXPECT_EQ(theMachine.machineState.pc, 0x0103);
    EXPECT_EQ(Regs().a, 2);
    ExpectWindowsShowPc();

    // Back over the whole step out, then over the single step in the routine.
    screen::RunCommand(debugger::theDebugger, screen::RunKind::StepBack);
    EXPECT_EQ(theMachine.machineState.pc, 0x0201);
    EXPECT_EQ(Regs().a, 1);
    ExpectWindowsShowPc();
    screen::RunCommand(debugger::theDebugger, screen::RunKind::StepBack);
    EXPECT_EQ(theMachine.machineState.pc, 0x0200);
    screen::RunCommand(debugger::theDebugger, screen::RunKind::StepBack);
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
    EXPECT_EQ(theMachine.machineState.sp, 0x8000);

    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::StepBack), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Шаг назад невозможен: нет шагов после загpузки, сбpоса или пpавки"))
        << platform::ScreenText();
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
}

// Past the history's depth the box says that the older steps are not kept:
// nothing was loaded, reset or edited.
TEST_F(DebuggingAidsTest, StepBackAtTheHistorysLimitSaysNoOlderStepIsKept) {
    Load(0x0100, {0x3C, 0x18, 0xFD});  // loop: INC A; JR loop
    debugger::Debugger& d = debugger::theDebugger;
    d.RunSteps(static_cast<uint16_t>(debugger::StepHistoryDepth + 10));
    for (std::size_t k = 0; k < debugger::StepHistoryDepth; ++k) ASSERT_TRUE(d.StepBack());
    EXPECT_THROW(screen::RunCommand(debugger::theDebugger, screen::RunKind::StepBack), KeysExhausted);
    EXPECT_TRUE(ScreenHas("Шаг назад невозможен: более pанние шаги не сохpанены"))
        << platform::ScreenText();
}

}  // namespace
