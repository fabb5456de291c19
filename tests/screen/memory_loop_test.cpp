// The memory window under the real main loop: Alt-A opens it, the key that
// ends it is carried out (a hot key) or dropped (Esc), and what was typed
// there reaches the main windows.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/session.h"

namespace {

using app_test::AppTest;

bool MemoryWindowShown() {
    return platform::RowText(3, 17, 71).find("Память") != std::string::npos;
}

TEST_F(AppTest, AltPInTheMemoryWindowOpensThePortsWindow) {
    StartAndRun("Alt-A 12 Alt-P");
    EXPECT_EQ(machine::ReadByte(0x0000), 0x12);
    // The script ran dry inside the ports window, reached without the menu bar.
    EXPECT_TRUE(screen::session.portsWindowOpen);
    EXPECT_NE(platform::RowText(3, 17, 71).find("Поpты"), std::string::npos);
    EXPECT_EQ(screen::session.menuChoice, 2);
}

TEST_F(AppTest, EscInTheMemoryWindowReturnsToTheMenuBar) {
    StartAndRun("Alt-A Esc");
    EXPECT_FALSE(MemoryWindowShown());
    EXPECT_EQ(screen::session.menuChoice, 1);
    EXPECT_NE(platform::RowText(23).find("rAm"), std::string::npos);
    // Enter on the menu bar opens it again.
    RunOn("Enter");
    EXPECT_TRUE(MemoryWindowShown());
}

TEST_F(AppTest, BytesTypedInTheMemoryWindowShowInTheListingAfterIt) {
    // Back on 0000 before leaving: the listing restarts at the cursor cell.
    StartAndRun("Alt-A 3E 01 Left Left Esc");
    EXPECT_EQ(machine::ReadByte(0x0000), 0x3E);
    EXPECT_NE(platform::RowText(3, 37, 71).find("3E 01"), std::string::npos);
    EXPECT_FALSE(screen::listingView.stale);  // the loop brought the screen up to date
}

TEST_F(AppTest, TabInTheMemoryWindowFocusesTheRegistersWindow) {
    StartAndRun("Alt-A Tab");
    EXPECT_FALSE(MemoryWindowShown());
    EXPECT_EQ(screen::session.activeWindowNumber, 1);
    EXPECT_EQ(platform::RowText(1, 1, 1), "╔");
}

TEST_F(AppTest, ResetPutsTheMemoryWindowBackOnPageZero) {
    StartAndRun("Alt-A PgDn PgDn 5 Alt-R Alt-A");
    EXPECT_EQ(machine::ReadByte(0x0200), 0x05);
    EXPECT_EQ(platform::RowText(5, 18, 21), "0000");
    EXPECT_EQ(platform::screen.cursorColumn, 23);
    EXPECT_EQ(platform::screen.cursorRow, 5);
}

TEST_F(AppTest, BreakpointSetInTheMemoryWindowMarksTheListing) {
    StartAndRun("Alt-A Right Ins Esc");
    EXPECT_TRUE(machine::IsBreakpoint(0x0001));
    // The listing restarts at the cursor cell, marked.
    EXPECT_EQ(platform::RowText(3, 38, 43), "►0001 ");
    EXPECT_EQ(platform::RowText(4, 38, 43), " 0002 ");
}

TEST_F(AppTest, ProgramWindowHandsItsMemoryKeysToTheBlockOperations) {
    // Fill 0000-0003 with ret from the program window; the listing follows.
    StartAndRun("Alt-3 F3 Down C9 Enter 0000 Enter 0003 Enter Enter");
    for (uint16_t a = 0; a <= 3; ++a) EXPECT_EQ(machine::ReadByte(a), 0xC9);
    EXPECT_EQ(machine::ReadByte(4), 0x00);
    EXPECT_NE(platform::RowText(3, 37, 71).find("C9          ret"), std::string::npos);
    EXPECT_EQ(platform::AttributeAt(12, 23), 0x70);  // the fill item lit only meanwhile
}

}  // namespace
