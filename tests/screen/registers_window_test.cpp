#include "screen/registers_window.h"
#include "screen/trace_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"

namespace {

namespace keys = platform::keys;

constexpr uint8_t LabelColours = 0x1E;  // yellow on blue
constexpr uint8_t ValueColours = 0x1F;  // white on blue

class RegistersWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        screen::BuildScreenWindows();
        screen::DrawRegisterLabels();
        screen::DrawRegisterValues();
    }
    // Runs the window from field (row, column) on the script; false when the
    // script ran dry inside the window.
    bool Run(std::string_view script, int row = 1, int column = 1) {
        session.Keys(script);
        screen::registerCursor = {row, column};
        try {
            ended = screen::RunRegistersWindow(debugger::theDebugger);
        } catch (const platform::KeysExhausted&) {
            return false;
        }
        return true;
    }
    machine::RegisterSet& Main() { return machine::theMachine.machineState.registerSets[0]; }
    machine::RegisterSet& Alternate() { return machine::theMachine.machineState.registerSets[1]; }

    platform::HeadlessSession session;
    screen::WindowResult ended;  // what the last Run that ended handed back
};

// Inner columns 2-15 of window rows; the window stands at the screen's corner.
std::string Inner(int row) {
    return platform::RowText(row, 2, 15);
}

TEST_F(RegistersWindowTest, LabelsEndBeforeTheirValues) {
    machine::theMachine.machineState.pc = 0x1234;
    Alternate().a = 0xA5;
    machine::theMachine.machineState.interruptMode = 1;
    screen::DrawRegisterValues();
    EXPECT_EQ(Inner(2), "   PC=1234    ");
    EXPECT_EQ(Inner(3), "   SP=0002    ");
    EXPECT_EQ(Inner(4), "  A=00   A'=A5");
    EXPECT_EQ(Inner(10), "  L=00   L'=00");
    EXPECT_EQ(Inner(11), "PSW=00 PSW'=00");
    EXPECT_EQ(Inner(12), " S Z H PV N C ");
    EXPECT_EQ(Inner(13), " 0 0 0  0 0 0 ");
    EXPECT_EQ(Inner(14), "   IX=0000    ");
    EXPECT_EQ(Inner(16), "    I=00      ");
    EXPECT_EQ(Inner(17), "    R=00      ");
    EXPECT_EQ(Inner(18), "   IM=1       ");
    EXPECT_EQ(Inner(19), "IFF1=0  IFF2=0");
    EXPECT_EQ(Inner(20), " INT=1   NMI=1");
    EXPECT_EQ(platform::RowText(1, 1, 16), "┌───Pегистpы───┬");
    EXPECT_EQ(platform::AttributeAt(5, 2), LabelColours);    // "P" of "PC="
    EXPECT_EQ(platform::AttributeAt(8, 2), ValueColours);    // the value
    EXPECT_EQ(platform::AttributeAt(13, 19), LabelColours);  // "IFF2="
    EXPECT_EQ(platform::AttributeAt(15, 20), ValueColours);  // the NMI digit
    EXPECT_EQ(platform::AttributeAt(3, 12), LabelColours);   // the flag heading
}

TEST_F(RegistersWindowTest, FieldTextsFollowTheMachineState) {
    machine::theMachine.machineState.sp = 0xBEEF;
    Main().h = 0x7C;
    Alternate().l = 0x0E;
    Main().flagPV = 5;  // any non-zero byte is a set flag
    machine::theMachine.machineState.iff2 = true;
    machine::theMachine.machineState.nmiLine = false;
    EXPECT_EQ(screen::RegisterFieldText(2, 1).View(), "BEEF");
    EXPECT_EQ(screen::RegisterFieldText(8, 1).View(), "7C");
    EXPECT_EQ(screen::RegisterFieldText(9, 2).View(), "0E");
    EXPECT_EQ(screen::RegisterFieldText(11, 4).View(), "1");
    EXPECT_EQ(screen::RegisterFieldText(11, 3).View(), "0");
    EXPECT_EQ(screen::RegisterFieldText(17, 2).View(), "1");
    EXPECT_EQ(screen::RegisterFieldText(18, 2).View(), "0");
}

TEST_F(RegistersWindowTest, SetRegisterFieldStoresByTheRules) {
    screen::SetRegisterField(debugger::theDebugger, 1, 1, 0xABCD);
    screen::SetRegisterField(debugger::theDebugger, 12, 1, 0x1111);
    screen::SetRegisterField(debugger::theDebugger, 13, 1, 0x2222);
    screen::SetRegisterField(debugger::theDebugger, 4, 1, 0x1234);  // B keeps the low byte
    screen::SetRegisterField(debugger::theDebugger, 7, 2, 0x56);
    screen::SetRegisterField(debugger::theDebugger, 14, 1, 0x0177);
    screen::SetRegisterField(debugger::theDebugger, 15, 1, 0x0288);
    screen::SetRegisterField(debugger::theDebugger, 17, 2, 9);
    screen::SetRegisterField(debugger::theDebugger, 18, 1, 0);
    EXPECT_EQ(machine::theMachine.machineState.pc, 0xABCD);
    EXPECT_EQ(machine::theMachine.machineState.ix, 0x1111);
    EXPECT_EQ(machine::theMachine.machineState.iy, 0x2222);
    EXPECT_EQ(Main().b, 0x34);
    EXPECT_EQ(Alternate().e, 0x56);
    EXPECT_EQ(machine::theMachine.machineState.i, 0x77);
    EXPECT_EQ(machine::theMachine.machineState.r, 0x88);
    EXPECT_TRUE(machine::theMachine.machineState.iff2);
    EXPECT_FALSE(machine::theMachine.machineState.iff1);
    EXPECT_FALSE(machine::theMachine.machineState.intLine);
    // Bit 5 of F stays as typed, bit 3 goes; the alternate set is untouched.
    screen::SetRegisterField(debugger::theDebugger, 10, 1, 0x2A);
    EXPECT_EQ(Main().f, 0x22);
    EXPECT_EQ(Main().flagN, 1);
    EXPECT_EQ(Main().flagZ, 0);
    EXPECT_EQ(Alternate().f, 0);
}

TEST_F(RegistersWindowTest, TwoDigitsMoveBetweenTheColumnsOfARow) {
    ASSERT_TRUE(Run("12 34 Esc", 3, 1));
    EXPECT_EQ(Main().a, 0x12);
    EXPECT_EQ(Alternate().a, 0x34);
    EXPECT_EQ(screen::registerCursor.row, 3);
    EXPECT_EQ(screen::registerCursor.column, 1);
    EXPECT_EQ(Inner(4), "  A=12   A'=34");
}

TEST_F(RegistersWindowTest, FourDigitsIntoPcStayOnPc) {
    ASSERT_TRUE(Run("c0de Esc"));
    EXPECT_EQ(machine::theMachine.machineState.pc, 0xC0DE);
    EXPECT_EQ(screen::registerCursor.row, 1);
    EXPECT_EQ(screen::registerCursor.column, 1);
    EXPECT_EQ(Inner(2), "   PC=C0DE    ");
}

TEST_F(RegistersWindowTest, OneDigitAndEnterStoresItAndMovesDown) {
    Main().a = 0x77;
    ASSERT_TRUE(Run("5 Enter Esc", 3, 1));
    EXPECT_EQ(Main().a, 0x05);
    EXPECT_EQ(Inner(4).substr(4, 2), "05");  // rewritten from the machine state
    EXPECT_EQ(screen::registerCursor.row, 4);
}

TEST_F(RegistersWindowTest, OnlyAChangedTextIsStored) {
    // F with bit 3 set and no flag bytes: storing it again would unpack it.
    Main().f = 0xFF;
    Main().a = 0x12;
    ASSERT_TRUE(Run("Down Right Left Esc", 10, 1));
    EXPECT_EQ(Main().f, 0xFF);
    EXPECT_EQ(Main().flagS, 0);
    // Typed over and erased again: the empty text stores 0.
    ASSERT_TRUE(Run("3 Backspace Enter Esc", 3, 1));
    EXPECT_EQ(Main().a, 0);
}

TEST_F(RegistersWindowTest, PswAndTheFlagRowKeepEachOtherInStep) {
    ASSERT_TRUE(Run("FF Left Down Right 0 Esc", 10, 1));
    EXPECT_EQ(Main().f, 0x97);
    EXPECT_EQ(Main().flagS, 1);
    EXPECT_EQ(Main().flagZ, 0);
    EXPECT_EQ(Main().flagH, 1);
    EXPECT_EQ(Main().flagPV, 1);
    EXPECT_EQ(Main().flagN, 1);
    EXPECT_EQ(Main().flagC, 1);
    EXPECT_EQ(Inner(11), "PSW=97 PSW'=00");
    EXPECT_EQ(Inner(13), " 1 0 1  1 1 1 ");
    EXPECT_EQ(screen::registerCursor.row, 11);
    EXPECT_EQ(screen::registerCursor.column, 3);
}

TEST_F(RegistersWindowTest, FfIntoPswGivesF7AndEveryFlag) {
    ASSERT_TRUE(Run("FF Esc", 10, 1));
    EXPECT_EQ(Main().f, 0xF7);
    for (uint8_t flag :
         {Main().flagS, Main().flagZ, Main().flagH, Main().flagPV, Main().flagN, Main().flagC})
        EXPECT_NE(flag, 0);
    EXPECT_EQ(Inner(11), "PSW=F7 PSW'=00");
    EXPECT_EQ(Inner(13), " 1 1 1  1 1 1 ");
}

// The silicon processor's F has bits 5 and 3: a typed F keeps them, and a
// typed flag leaves them alone.
TEST_F(RegistersWindowTest, SiliconPswKeepsBits5And3) {
    machine::processorMode = machine::Mode::Silicon;
    const bool typed = Run("FF Left Down Right 0 Esc", 10, 1);
    machine::processorMode = machine::Mode::Documented;
    ASSERT_TRUE(typed);
    EXPECT_EQ(Main().f, 0xBF);
    EXPECT_EQ(Main().flagZ, 0);
    EXPECT_EQ(Inner(11), "PSW=BF PSW'=00");
}

TEST_F(RegistersWindowTest, PrimedPswChangesOnlyTheAlternateSet) {
    ASSERT_TRUE(Run("FF Esc", 10, 2));
    EXPECT_EQ(Alternate().f, 0xF7);
    EXPECT_EQ(Alternate().flagC, 1);
    EXPECT_EQ(Alternate().flagS, 1);
    EXPECT_EQ(Main().f, 0);
    EXPECT_EQ(Main().flagS, 0);
    EXPECT_EQ(Inner(11), "PSW=00 PSW'=F7");
    EXPECT_EQ(Inner(13), " 0 0 0  0 0 0 ");
}

TEST_F(RegistersWindowTest, InterruptModeIsClampedToTwo) {
    ASSERT_TRUE(Run("7 Esc", 16, 1));
    EXPECT_EQ(machine::theMachine.machineState.interruptMode, 2);
    EXPECT_EQ(Inner(18), "   IM=2       ");
    ASSERT_TRUE(Run("1 Esc", 16, 1));
    EXPECT_EQ(machine::theMachine.machineState.interruptMode, 1);
}

TEST_F(RegistersWindowTest, OneBitFieldsTakeOnlyZeroAndOne) {
    ASSERT_TRUE(Run("2 1 Esc", 17, 1));
    EXPECT_TRUE(machine::theMachine.machineState.iff1);
    EXPECT_FALSE(machine::theMachine.machineState.iff2);
    EXPECT_EQ(session.platform.tones.front().hertz, 220u);  // "2" refused
}

TEST_F(RegistersWindowTest, LoweringTheNmiLineRequestsNothing) {
    ASSERT_TRUE(Run("0 0 Esc", 18, 1));
    EXPECT_FALSE(machine::theMachine.machineState.intLine);
    EXPECT_FALSE(machine::theMachine.machineState.nmiLine);
    EXPECT_FALSE(machine::theMachine.machineState.nmiRequest);
    EXPECT_EQ(Inner(20), " INT=0   NMI=0");
}

TEST_F(RegistersWindowTest, SpEditMovesTheStackWindow) {
    screen::DrawStackFrame();
    machine::WriteByte(0x00FE, 0xC3);
    ASSERT_TRUE(Run("0100 Esc", 2, 1));
    EXPECT_EQ(machine::theMachine.machineState.sp, 0x0100);
    EXPECT_EQ(screen::stackView.stackTop, 0x00FE);
    EXPECT_EQ(platform::RowText(3, 72, 79), "00FE  C3");
}

TEST_F(RegistersWindowTest, PcEditMovesTheListingAndTheTrace) {
    screen::DrawMainScreen();
    screen::RefreshMainScreen(debugger::theDebugger);
    // 100 recorded steps: the trace's first line is brought to the 18 before PC.
    for (int i = 0; i < 100; ++i) machine::RecordTrace({.address = static_cast<uint16_t>(i)});
    ASSERT_TRUE(Run("4000 Right Esc"));
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x4000);
    EXPECT_EQ(screen::listingView.ListingLines[0], 0x4000);
    EXPECT_EQ(screen::session.viewAddress, 0x4000);
    EXPECT_NE(platform::RowText(3, 38, 70).find("4000"), std::string::npos);
    EXPECT_EQ(screen::traceView.traceFirstShown, 82);
    EXPECT_EQ(screen::registerCursor.row, 1);  // Right on a one-column row stays
    EXPECT_EQ(ended.key, keys::Esc);

    // A short trace keeps its first line.
    machine::theMachine.traceRing = {};
    screen::traceView = {};
    for (int i = 0; i < 10; ++i) machine::RecordTrace({.address = static_cast<uint16_t>(i)});
    // The trace window redrawn beside us leaves our focus frame and its marker.
    EXPECT_FALSE(Run("0005"));
    EXPECT_EQ(screen::traceView.traceFirstShown, 0);
    EXPECT_EQ(platform::RowText(1, 16, 16), "╗");
    EXPECT_EQ(platform::RowText(10, 16, 16), "║");
    EXPECT_EQ(platform::RowText(22, 1, 5), "╚═[1]");
    EXPECT_EQ(platform::RowText(22, 18, 20), "[2]");
}

struct MoveCase {
    int row, column;
    const char* key;
    int newRow, newColumn;
};

TEST_F(RegistersWindowTest, CursorMoves) {
    const MoveCase cases[] = {
        {1, 1, "Up", 18, 1},     {18, 2, "Down", 1, 1},  {10, 1, "PgDn", 18, 1},
        {3, 2, "PgDn", 11, 2},   {11, 4, "PgDn", 18, 2}, {8, 1, "PgUp", 1, 1},
        {12, 1, "PgUp", 4, 1},   {10, 2, "Down", 11, 2}, {11, 6, "Down", 12, 1},
        {11, 6, "Right", 11, 1}, {11, 1, "Left", 11, 6}, {3, 1, "Left", 3, 2},
        {1, 1, "Right", 1, 1},   {7, 2, "Home", 1, 1},   {7, 2, "End", 18, 1},
        {12, 1, "Up", 11, 1},    {11, 5, "Up", 10, 2},
    };
    for (const MoveCase& c : cases) {
        ASSERT_TRUE(Run(std::string(c.key) + " Esc", c.row, c.column));
        EXPECT_EQ(screen::registerCursor.row, c.newRow) << c.row << "," << c.column << " " << c.key;
        EXPECT_EQ(screen::registerCursor.column, c.newColumn)
            << c.row << "," << c.column << " " << c.key;
    }
}

TEST_F(RegistersWindowTest, TakesTheFocusAndGivesItBack) {
    EXPECT_FALSE(Run("", 5, 2));
    EXPECT_EQ(screen::session.activeWindowNumber, 1);
    EXPECT_EQ(platform::RowText(1, 1, 4), "╔═══");
    EXPECT_EQ(platform::RowText(22, 3, 5), "[1]");
    EXPECT_EQ(platform::RowText(23, 7, 12), ",PgUp,");
    EXPECT_TRUE(platform::screen.cursorShown);
    // The cursor stands on B' (window row 6, column 14).
    EXPECT_EQ(platform::screen.cursorColumn, 14);
    EXPECT_EQ(platform::screen.cursorRow, 6);
}

TEST_F(RegistersWindowTest, EndsOnEscOrAHotKeyAndKeepsTheCursor) {
    ASSERT_TRUE(Run("Down Esc", 5, 2));
    EXPECT_EQ(ended.key, keys::Esc);
    EXPECT_EQ(platform::RowText(1, 1, 4), "┌───");
    EXPECT_EQ(platform::RowText(22, 1, 5), "└─[1]");
    EXPECT_FALSE(platform::screen.cursorShown);

    // A hot key typed in the middle of a field keeps what was typed.
    session.Keys("9 Alt-S");
    ended = screen::RunRegistersWindow(debugger::theDebugger);
    EXPECT_EQ(ended.key, keys::AltS);
    EXPECT_EQ(Alternate().d, 0x09);
    EXPECT_EQ(screen::registerCursor.row, 6);
    EXPECT_EQ(screen::registerCursor.column, 2);
    // Keys that only select at the menu bar are not hot keys here.
    session.Keys("F7 Alt-E Tab");
    ended = screen::RunRegistersWindow(debugger::theDebugger);
    EXPECT_EQ(ended.key, keys::Tab);
    EXPECT_EQ(screen::session.activeWindowNumber, 1);
}

}  // namespace
