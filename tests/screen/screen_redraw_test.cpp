// The main windows after runs, under the real main loop: each window is drawn
// whole from the machine and its view, so a run that ends inside a window
// leaves that window's focus frame intact, the trace names the instructions that
// ran, and it ends on the newest entries however long the run was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "app/app_fixture.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/main_screen.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/trace_window.h"
#include "ui/hex_text.h"

namespace {

using app_test::AppTest;

// The program window's frame columns and rows (unwidened: symbols off).
constexpr int ProgramLeft = 37;
constexpr int ProgramRight = 71;
constexpr int TopRow = 1;
constexpr int BottomRow = 22;

struct RunInsideCase {
    const char* name;
    const char* keys;
    uint16_t pc;  // where the run stopped
};
void PrintTo(const RunInsideCase& c, std::ostream* os) {
    *os << c.name;
}

// n copies of a (multi-byte) character.
std::string Repeated(std::string_view character, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += character;
    return text;
}

class RunInsideTheProgramWindow : public AppTest,
                                  public ::testing::WithParamInterface<RunInsideCase> {};

TEST_P(RunInsideTheProgramWindow, LeavesItsFocusFrameWhole) {
    const RunInsideCase& c = GetParam();
    // Memory is all NOPs; the script runs dry while the window still has the keys.
    StartAndRun(c.keys);
    ASSERT_EQ(machine::theMachine.machineState.pc, c.pc);
    EXPECT_EQ(screen::session.focusedWindow, 3);
    EXPECT_EQ(platform::RowText(TopRow, ProgramLeft, ProgramLeft), "╔");
    EXPECT_EQ(platform::RowText(BottomRow, ProgramLeft, ProgramLeft), "╚");
    EXPECT_EQ(platform::RowText(BottomRow, ProgramRight, ProgramRight), "╝");
    for (int row = TopRow + 1; row < BottomRow; ++row) {
        EXPECT_EQ(platform::RowText(row, ProgramLeft, ProgramLeft), "║") << "row " << row;
        EXPECT_EQ(platform::RowText(row, ProgramRight, ProgramRight), "║") << "row " << row;
    }
    // The bottom edge holds the window's marker and no symbols marker.
    EXPECT_EQ(platform::RowText(BottomRow, ProgramLeft + 1, ProgramRight - 1),
              "═[3]" + Repeated("═", ProgramRight - ProgramLeft - 5))
        << platform::ScreenText();
    // The trace window beside it keeps its own frame up to the shared edge.
    EXPECT_EQ(platform::RowText(BottomRow, 16, 20), "┴─[2]");
    // The listing line at PC is lit.
    const std::string pc = ui::WordToHex(machine::theMachine.machineState.pc);
    int listed = 0;
    for (int row = 3; row <= 21; ++row)
        if (platform::RowText(row, 39, 42) == pc) listed = row;
    ASSERT_NE(listed, 0);
    EXPECT_EQ(platform::AttributeAt(39, listed), 0x20);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunInsideTheProgramWindow,
    ::testing::Values(RunInsideCase{"ToCursor", "Alt-3 Down Down Down Down F4", 0x0004},
                      // Ctrl-F9, Enter at the start address, Enter stops the run at
                      // its first look at the keyboard.
                      RunInsideCase{"Go", "Alt-3 Ctrl-F9 Enter Enter", 0x0100}),
    [](const auto& info) { return std::string(info.param.name); });

// Whichever main window has the focus, a full redraw leaves its double frame on
// top of the edges it shares with its neighbours.
TEST_F(AppTest, FullRedrawKeepsTheFocusFrameOfEachMainWindow) {
    struct Edge {
        int number, left, right;
    };
    const Edge windows[] = {{1, 1, 16}, {2, 16, 37}, {3, 37, 71}, {4, 71, 80}};
    app::StartUp(debugger::theDebugger, {});
    for (const Edge& w : windows) {
        screen::session.focusedWindow = w.number;
        screen::RefreshMainScreen(debugger::theDebugger);
        EXPECT_EQ(platform::RowText(TopRow, w.left, w.left), "╔") << w.number;
        EXPECT_EQ(platform::RowText(TopRow, w.right, w.right), "╗") << w.number;
        EXPECT_EQ(platform::RowText(BottomRow, w.left, w.left), "╚") << w.number;
        EXPECT_EQ(platform::RowText(BottomRow, w.right, w.right), "╝") << w.number;
        for (int row = TopRow + 1; row < BottomRow; ++row) {
            EXPECT_EQ(platform::RowText(row, w.left, w.left), "║") << w.number << " row " << row;
            EXPECT_EQ(platform::RowText(row, w.right, w.right), "║") << w.number << " row " << row;
        }
        EXPECT_EQ(platform::RowText(BottomRow, w.left + 2, w.left + 4),
                  "[" + std::to_string(w.number) + "]");
    }
    // Without the focus every window has its own frame again: T-pieces at the joins.
    screen::session.focusedWindow = 0;
    screen::RefreshMainScreen(debugger::theDebugger);
    EXPECT_EQ(platform::RowText(TopRow, 1, 80),
              "┌───Pегистpы───┬──Тpасса пpогpаммы──┬────────────Пpогpамма────────────┬──Стек──┐");
    EXPECT_EQ(platform::RowText(BottomRow, 59, 70), "F3:[Sym Off]");
}

TEST_F(AppTest, TraceNamesTheInstructionEditedInPlaceBeforeItRan) {
    // in a,(5) typed over the nop at PC, then one step that asks for the port.
    StartAndRun("Alt-3 Ctrl-Right \"in a,(5)\" Down Esc Alt-S 41 Enter");
    ASSERT_EQ(machine::theMachine.machineState.pc, 0x0002);
    EXPECT_EQ(machine::theMachine.machineState.registerSets[0].a, 0x41);
    EXPECT_EQ(platform::RowTextTrimmed(3, 17, 36), "0000 in   A,(05)") << platform::ScreenText();
    EXPECT_EQ(platform::AttributeAt(17, 3), 0x1F);
    EXPECT_EQ(platform::RowTextTrimmed(4, 17, 36), "0002 nop");
    EXPECT_EQ(platform::AttributeAt(17, 4), 0x20);
}

TEST_F(AppTest, TraceEndsOnTheNewestEntriesAfterARunOfWholeRingLengths) {
    // Five steps, then a run of exactly 1024 NOPs to a breakpoint: the ring's
    // head is back where it was relative to the first line shown.
    app::StartUp(debugger::theDebugger, {});
    machine::SetBreakpoint(static_cast<uint16_t>(5 + machine::TraceSize), true);
    session.Keys("Alt-S Alt-S Alt-S Alt-S Alt-S Alt-G Enter");
    EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    ASSERT_EQ(machine::theMachine.machineState.pc, 5 + machine::TraceSize);
    EXPECT_EQ(screen::traceView.traceRow, 20);
    for (int k = 0; k < screen::TraceLineCount; ++k) {
        const int row = 3 + k;
        EXPECT_EQ(
            platform::RowText(row, 17, 21),
            ui::WordToHex(static_cast<uint16_t>(machine::theMachine.machineState.pc - 18 + k)) +
                " ")
            << platform::ScreenText();
    }
    EXPECT_EQ(platform::AttributeAt(17, 21), 0x20);
}

}  // namespace
