// The silicon processor as the user meets it: switched by Alt-K at the menu bar,
// marked on the status line, and running what the documented processor
// refuses; switching leaves the machine as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "app_fixture.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/main_screen.h"
#include "screen/session.h"

namespace {

using app_test::AppTest;
using machine::Mode;

class SiliconModeTest : public AppTest {
  protected:
    void TearDown() override {
        machine::processorMode = Mode::Documented;
        AppTest::TearDown();
    }
};

const char* const Marker = " Модель Z80 [Кpисталл]";

TEST_F(SiliconModeTest, StatusLineMarksTheSiliconProcessorAndAltKSwitches) {
    machine::processorMode = Mode::Silicon;  // as --silicon leaves it
    StartAndRun("", {"prog"});
    EXPECT_EQ(platform::RowText(25, 1, 22), Marker);
    EXPECT_EQ(platform::RowTextTrimmed(25, 23, 50), "");
    EXPECT_EQ(platform::AttributeAt(14, 25), 0x0B);  // in the status line's own colours

    RunOn("Alt-K");
    EXPECT_EQ(machine::processorMode, Mode::Documented);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80");
    RunOn("Alt-K");
    EXPECT_EQ(machine::processorMode, Mode::Silicon);
    EXPECT_EQ(platform::RowText(25, 1, 22), Marker);
}

TEST_F(SiliconModeTest, MarkerStandsBeforeTheLoadedFile) {
    machine::processorMode = Mode::Silicon;
    app::StartUp(debugger::theDebugger, {});
    screen::session.programLoaded = true;
    screen::session.programFileName = "sum.bin";
    screen::DrawStatusLine(debugger::theDebugger);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80 [Кpисталл]   Загpужен файл: sum.bin");
}

TEST_F(SiliconModeTest, UndocumentedOpcodeIsRefusedByDefaultAndRunsOnSilicon) {
    app::StartUp(debugger::theDebugger, {});
    // LD IXH,05 at 0000.
    machine::WriteByte(0, 0xDD);
    machine::WriteByte(1, 0x26);
    machine::WriteByte(2, 0x05);
    session.Keys("Alt-S");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_NE(platform::ScreenText().find("Несуществующий код опеpации"), std::string::npos);
    EXPECT_EQ(machine::theMachine.machineState.pc, 0);
    EXPECT_EQ(machine::theMachine.machineState.ix, 0);
    EXPECT_EQ(machine::theMachine.tStateCounter, 0u);

    // The message box waits for a key; the script ran dry there, and the next
    // one starts again at the menu bar.
    RunOn("Alt-K Alt-S");
    EXPECT_EQ(machine::processorMode, Mode::Silicon);
    EXPECT_EQ(machine::theMachine.machineState.pc, 3);
    EXPECT_EQ(machine::theMachine.machineState.ix, 0x0500);
    EXPECT_EQ(machine::theMachine.tStateCounter, 11u);
    EXPECT_FALSE(machine::theMachine.runStatus.undefinedOpcode);
}

TEST_F(SiliconModeTest, SwitchingKeepsTheMachineState) {
    app::StartUp(debugger::theDebugger, {});
    machine::MachineState& m = machine::theMachine.machineState;
    machine::Regs().a = 0x12;
    machine::Regs().f = 0xFF;  // bits 3 and 5 too, as a POP AF on the chip leaves them
    machine::UnpackFlags();
    machine::Regs().f = 0xFF;
    machine::theMachine.machineState.registerSets[1].h = 0x9A;
    m.sp = 0x8000;
    m.pc = 0x1234;
    m.ix = 0x4321;
    m.iy = 0x8765;
    m.i = 0x3F;
    m.r = 0xC5;
    m.interruptMode = 2;
    m.iff1 = m.iff2 = true;
    m.halted = true;
    m.memptr = 0x5555;
    machine::WriteByte(0x100, 0x77);
    machine::WritePort(0x2001, 0x33);
    machine::SetBreakpoint(0x0042, true);
    machine::theMachine.tStateCounter = 99;
    const machine::Machine before = machine::theMachine;

    const auto same = [&] {
        const machine::Machine& now = machine::theMachine;
        const machine::MachineState &a = now.machineState, &b = before.machineState;
        return std::memcmp(a.registerSets, b.registerSets, sizeof a.registerSets) == 0 &&
               a.sp == b.sp && a.pc == b.pc && a.ix == b.ix && a.iy == b.iy && a.i == b.i &&
               a.r == b.r && a.interruptMode == b.interruptMode && a.iff1 == b.iff1 &&
               a.iff2 == b.iff2 && a.halted == b.halted && a.memptr == b.memptr &&
               now.memory.bytes == before.memory.bytes &&
               now.portSpace.cells == before.portSpace.cells &&
               now.breakpointMap.set == before.breakpointMap.set &&
               now.tStateCounter == before.tStateCounter;
    };
    session.Keys("Alt-K");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(machine::processorMode, Mode::Silicon);
    EXPECT_TRUE(same());
    RunOn("Alt-K");
    EXPECT_EQ(machine::processorMode, Mode::Documented);
    EXPECT_TRUE(same());
}

}  // namespace
