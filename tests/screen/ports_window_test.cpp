#include "screen/ports_window.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/session.h"

namespace {

namespace keys = platform::keys;

class PortsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        screen::BuildScreenWindows();
    }
    platform::HeadlessSession session;
};

// The cell of port column c, row r: window (17,3), cells from window column 7
// and row 3.
std::string Cell(int c, int r) {
    return platform::RowText(5 + r, 23 + 3 * c, 24 + 3 * c);
}

TEST_F(PortsWindowTest, ShowsThePortPageAndTheCursorKeyLine) {
    machine::WritePort(0x12A7, 0x3C);
    screen::portsView.portViewAddress = 0x12A7;
    session.Keys("");
    EXPECT_THROW(screen::RunPortsWindow(), platform::KeysExhausted);
    EXPECT_EQ(platform::RowText(3, 17, 17), "╔");
    EXPECT_NE(platform::RowText(3, 17, 71).find("Поpты"), std::string::npos);
    EXPECT_EQ(platform::RowText(4, 23, 28), "0  1  ");
    EXPECT_EQ(platform::RowText(5, 18, 21), "1200");
    EXPECT_EQ(platform::RowText(20, 18, 21), "12F0");
    EXPECT_EQ(Cell(7, 10), "3C");
    EXPECT_EQ(Cell(0, 0), "FF");  // ports start out as FF
    EXPECT_EQ(platform::screen.cursorColumn, 23 + 3 * 7);
    EXPECT_EQ(platform::screen.cursorRow, 15);
    // The key bar in its ports mode: the cursor keys on row 23, row 24 empty.
    EXPECT_TRUE(screen::session.portsWindowOpen);
    EXPECT_EQ(platform::RowText(23, 3, 6), "↑↓→←");
    EXPECT_EQ(platform::RowTextTrimmed(24), "");
    EXPECT_EQ(platform::AttributeAt(1, 24), 0x70);
}

TEST_F(PortsWindowTest, TypedCellsGoStraightToThePorts) {
    platform::WriteAbsolute(30, 10, "under the window", 0x07);
    std::string before[22];
    for (int row = 1; row <= 22; ++row) before[row - 1] = platform::RowText(row);
    session.Keys("12 5 Enter Esc");
    const auto ended = screen::RunPortsWindow();
    EXPECT_EQ(machine::ReadPort(0x0000), 0x12);
    EXPECT_EQ(machine::ReadPort(0x0001), 0x05);
    EXPECT_EQ(machine::ReadPort(0x0002), 0xFF);
    EXPECT_EQ(screen::portsView.portViewAddress, 0x0011);  // Enter moved down a row
    EXPECT_EQ(ended, keys::Esc);
    EXPECT_FALSE(screen::session.portsWindowOpen);
    // Closing put back what lay under the window and its shadow.
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(platform::RowText(row), before[row - 1]) << row;

    // Reopened, the window comes back on the port it was left on.
    session.Keys("Left PgUp 0 Alt-A");
    EXPECT_EQ(screen::RunPortsWindow(), keys::AltA);
    EXPECT_EQ(machine::ReadPort(0xFF10), 0x00);
    EXPECT_EQ(screen::portsView.portViewAddress, 0xFF10);
    EXPECT_FALSE(screen::session.portsWindowOpen);
}

TEST_F(PortsWindowTest, GridEndsOnlyOnEscAndHotKeys) {
    // F3 and Ins end the memory grid, not this one: they are refused here
    // (and, no longer the first key, the 4 goes in before the old digits).
    session.Keys("F3");
    session.KeysAt(1000, "Ins 4 Tab");  // a second later: a refusal of its own
    const auto ended = screen::RunPortsWindow();
    EXPECT_EQ(ended, keys::Tab);
    EXPECT_EQ(machine::ReadPort(0x0000), 0x4F);
    EXPECT_EQ(session.platform.tones.size(), 4u);  // two beeps, each on and off
}

TEST_F(PortsWindowTest, NoRoomForTheBackgroundMeansNoWindow) {
    platform::FailNextSave();
    const auto ended = screen::RunPortsWindow();  // reads no key: the script is empty
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(screen::session.portsWindowOpen);
    EXPECT_EQ(platform::RowTextTrimmed(3), "");
    EXPECT_EQ(platform::RowTextTrimmed(23), "");  // the ports key bar is gone again
}

}  // namespace
