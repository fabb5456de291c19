#include "debugger/debugger.h"
#include "screen/program_edit.h"

#include <gtest/gtest.h>

#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "program_window_fixture.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "z80text/symbol_table.h"

namespace program_test {
namespace {

using machine::ReadByte;

TEST_F(ProgramWindowTest, DigitsRunThroughTheByteFieldsTheInstructionHas) {
    Load(0x0000, {0x01, 0x34, 0x12, 0x77});  // ld BC,1234: three byte fields
    Run("11 22 33 44 Down Esc");
    EXPECT_EQ(ReadByte(0), 0x11);
    EXPECT_EQ(ReadByte(1), 0x22);
    EXPECT_EQ(ReadByte(2), 0x44);  // the third field took both last pairs
    EXPECT_EQ(ReadByte(3), 0x77);
    EXPECT_EQ(files::settings.programEditField, 1);
    EXPECT_EQ(Line(1), " 0000 11 22 44    ld   DE,4422");
    EXPECT_EQ(screen::listingView.cursorLine, 2);
}

TEST_F(ProgramWindowTest, OneDigitAndUpWritesThePaddedByteAndMovesUp) {
    Run("Down 5 Up Esc");
    EXPECT_EQ(ReadByte(1), 0x05);
    EXPECT_EQ(screen::listingView.cursorLine, 1);
    // Enter in a byte field writes and moves down like Down.
    Run("7 Enter Esc");
    EXPECT_EQ(ReadByte(0), 0x07);
    EXPECT_EQ(screen::listingView.cursorLine, 2);
    EXPECT_EQ(BeepCount(), 0);
}

TEST_F(ProgramWindowTest, CtrlArrowsMoveBetweenTheBytesAndTheInstruction) {
    Load(0x0000, {0x3E, 0x05});
    session.Keys("Right Ctrl-Right");
    EXPECT_THROW(screen::RunProgramWindow(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(platform::screen.cursorColumn, TextColumn);
    EXPECT_EQ(platform::screen.cursorRow, ListingRow(1));
}

TEST_F(ProgramWindowTest, CtrlLeftGoesBackToTheFirstByte) {
    Load(0x0000, {0x3E, 0x05});
    session.Keys("Ctrl-Right Ctrl-Left");
    EXPECT_THROW(screen::RunProgramWindow(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(platform::screen.cursorColumn, ByteColumn);
}

TEST_F(ProgramWindowTest, TypedInstructionIsAssembledOverTheFollowingBytes) {
    Load(0x0000, {0x00, 0xC9, 0x00});  // nop; ret; nop
    Run("Ctrl-Right \"LD A,5\" Down Esc");
    EXPECT_EQ(ReadByte(0), 0x3E);
    EXPECT_EQ(ReadByte(1), 0x05);
    EXPECT_EQ(Line(1), " 0000 3E 05       ld   A,05");
    EXPECT_EQ(Line(2), " 0002 00          nop");
    EXPECT_EQ(screen::listingView.ListingLines[1], 0x0002);
    EXPECT_EQ(screen::listingView.cursorLine, 2);
    EXPECT_EQ(screen::session.viewAddress, 0x0002);
    EXPECT_EQ(files::settings.programEditField, 5);
}

TEST_F(ProgramWindowTest, AByteChangeIsDroppedWhenEditingEndsInTheInstruction) {
    Load(0x0000, {0x3E, 0x05});
    Run("Right 07 Ctrl-Right Down Esc");
    EXPECT_EQ(ReadByte(0), 0x3E);
    EXPECT_EQ(ReadByte(1), 0x05);
    EXPECT_EQ(Line(1), " 0000 3E 05       ld   A,05");
}

TEST_F(ProgramWindowTest, EnterInTheInstructionAssemblesBeepsAndTheNextEditStartsThere) {
    session.Keys("Ctrl-Right \"LD A,5\" Enter Down");
    EXPECT_THROW(screen::RunProgramWindow(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(ReadByte(0), 0x3E);
    EXPECT_EQ(ReadByte(1), 0x05);
    EXPECT_EQ(BeepCount(), 1);
    // Down moved to line 2, whose editing starts in the instruction field.
    EXPECT_EQ(screen::listingView.cursorLine, 2);
    EXPECT_EQ(platform::screen.cursorColumn, TextColumn);
    EXPECT_EQ(platform::screen.cursorRow, ListingRow(2));
}

TEST_F(ProgramWindowTest, ARefusedInstructionChangesNothing) {
    Load(0x0000, {0x3E, 0x05});
    Run("Ctrl-Right \"LD Q,5\" Down Esc");
    EXPECT_EQ(ReadByte(0), 0x3E);
    EXPECT_EQ(ReadByte(1), 0x05);
    EXPECT_EQ(ReadByte(2), 0x00);
    EXPECT_EQ(Line(1), " 0000 3E 05       ld   A,05");
}

TEST_F(ProgramWindowTest, OnlyTheShownFirstByteCanBeEditedAtTheEndOfMemory) {
    Load(0xFFFF, {0xCD});  // call: its address bytes would be 0000 and 0001
    Load(0x0000, {0x77, 0x88});
    RunAt(0xFFFF, "Right 44 Right Down Esc");
    EXPECT_EQ(ReadByte(0xFFFF), 0x44);
    EXPECT_EQ(ReadByte(0x0000), 0x77);
    EXPECT_EQ(ReadByte(0x0001), 0x88);
}

TEST_F(ProgramWindowTest, EditingStartsInTheFieldTheConfigurationNames) {
    Load(0x0000, {0x3E, 0x05});
    for (int stored : {5, 9}) {
        files::settings.programEditField = static_cast<uint8_t>(stored);
        Run("CPL Up Esc");  // a byte field would take the C alone
        EXPECT_EQ(ReadByte(0), 0x2F) << stored;
        Load(0x0000, {0x3E, 0x05});
    }
    files::settings.programEditField = 0;
    Run("C Down Esc");
    EXPECT_EQ(ReadByte(0), 0x0C);
}

TEST_F(ProgramWindowTest, AnEditOfABytesTheStackWindowShowsRedrawsIt) {
    screen::stackView.stackTop = 0x0000;
    screen::DrawStackFrame();
    screen::DrawStackLines(screen::stackView.stackTop);
    ASSERT_NE(platform::RowText(3, 72, 79).find("0000  00"), std::string::npos);
    Run("3E Down Esc");
    EXPECT_EQ(ReadByte(0), 0x3E);
    EXPECT_NE(platform::RowText(3, 72, 79).find("0000  3E"), std::string::npos);
}

TEST_F(ProgramWindowTest, WithSymbolsTheInstructionFieldFollowsTheLabelColumn) {
    debugger::theDebugger.Labels().Add(0x0000, "START");
    screen::session.symbolsShown = true;
    screen::PlaceProgramWindow();
    screen::ProgramWindow.Draw();
    session.Keys("Ctrl-Right");
    EXPECT_THROW(screen::RunProgramWindow(debugger::theDebugger), platform::KeysExhausted);
    EXPECT_EQ(platform::screen.cursorColumn, 15 + 30);  // frame at column 16

    files::settings.programEditField = 5;
    Run("\"LD A,5\" Down Esc");
    EXPECT_EQ(ReadByte(0), 0x3E);
    EXPECT_EQ(ReadByte(1), 0x05);
    EXPECT_EQ(platform::RowTextTrimmed(3, 17, 70), " 0000 3E 05       START:    ld   A,05");
}

TEST_F(ProgramWindowTest, MovingThroughTheFieldsWithoutTypingWritesNothing) {
    // A written line redraws the stack window when it shows the address, so a
    // mark over the stack's first line reveals any write, even of equal bytes.
    Load(0x0000, {0x3E, 0x05});
    screen::stackView.stackTop = 0x0000;
    screen::DrawStackFrame();
    for (bool symbols : {false, true}) {
        debugger::theDebugger.Labels().Clear();
        if (symbols) debugger::theDebugger.Labels().Add(0x0000, "START");
        screen::session.symbolsShown = symbols;
        screen::PlaceProgramWindow();
        screen::ProgramWindow.Draw();
        platform::WriteAbsolute(72, 3, "MARK", 0x1F);
        Run("Right Ctrl-Right Ctrl-Left Ctrl-Right Down Up Esc");
        EXPECT_EQ(platform::RowText(3, 72, 75), "MARK") << symbols;
        Run("Ctrl-Right \"LD A,5\" Down Esc");  // the same bytes, but typed
        EXPECT_NE(platform::RowText(3, 72, 75), "MARK") << symbols;
    }
}

}  // namespace
}  // namespace program_test
