// The registers, stack and ports windows under the real main loop: the key
// that ends each of them is carried out (a hot key) or dropped (Esc).
#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "app/commands.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/ports_window.h"
#include "screen/registers_window.h"
#include "screen/session.h"

namespace {

using app_test::AppTest;

int memoryWindowRuns = 0;
app::CommandResult CountMemoryWindow(debugger::Debugger&, uint8_t) {
    ++memoryWindowRuns;
    return {};
}

TEST_F(AppTest, HotKeyLeavingTheRegistersWindowIsCarriedOut) {
    // Alt-1, PC = 0010, then Alt-S: one step of the nop there.
    StartAndRun("Alt-1 0010 Alt-S");
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0011);
    EXPECT_EQ(platform::RowText(2, 5, 11), "PC=0011");
    EXPECT_EQ(platform::RowText(1, 1, 1), "┌");  // focus given back
    // The menu bar runs again: the step is its choice now.
    EXPECT_EQ(screen::session.menuChoice, 3);
}

TEST_F(AppTest, EscLeavingTheRegistersWindowIsDropped) {
    StartAndRun("Alt-1 Down 1234 Esc");
    EXPECT_EQ(machine::theMachine.machineState.sp, 0x1234);
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0000);  // no command ran after Esc
    EXPECT_EQ(screen::session.menuChoice, 8);
    // Back at the menu bar, Tab returns to the field that was left: SP.
    RunOn("Tab 9 Esc");
    EXPECT_EQ(machine::theMachine.machineState.sp, 0x0009);
}

TEST_F(AppTest, PortsWindowHandsAltAToTheMemoryWindow) {
    memoryWindowRuns = 0;
    app::commands[app::Memory].handler = CountMemoryWindow;
    StartAndRun("Alt-P 12 Alt-A");
    EXPECT_EQ(machine::ReadPort(0x0000), 0x12);
    EXPECT_EQ(memoryWindowRuns, 1);
    EXPECT_FALSE(screen::session.portsWindowOpen);
}

TEST_F(AppTest, PortCellTypedInTheWindowIsReadByInRC) {
    // in a,(c) at 0000 with BC = 1234: the cell typed in, no prompt.
    app::StartUp(debugger::theDebugger, {});
    machine::WriteByte(0x0000, 0xED);
    machine::WriteByte(0x0001, 0x78);
    machine::theMachine.machineState.registerSets[0].b = 0x12;
    machine::theMachine.machineState.registerSets[0].c = 0x34;
    screen::portsView.portViewAddress = 0x1234;
    session.Keys("Alt-P 5A Esc Alt-S");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(machine::theMachine.machineState.registerSets[0].a, 0x5A);
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0002);
}

}  // namespace
