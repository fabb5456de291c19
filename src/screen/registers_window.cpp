/*
 * Shows the processor's registers and flags as a grid of editable fields and stores what the user
 * types into them. A field is named by a row and a column, and RegisterFieldTable gives its place,
 * width and labels, so drawing, reading, storing and cursor moves work from the same pair of
 * numbers. In the key loop a typed value goes through SetRegisterField into d.Processor(), then
 * RegisterFieldText reads it back from machine::theMachine for the screen, so both must be the
 * same state. Changes to PC, SP or F also redraw what depends on them.
 */
#include "screen/registers_window.h"

#include <string>

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "z80text/symbol_table.h"

namespace screen {

namespace keys = platform::keys;
using platform::operator""_cp866;
using machine::RegisterSet;

namespace {

// Field rows by number, so the key loop and the setter read as the table does.
enum FieldRow : int {
    // These count table entries from 1 and are not window rows: rows 1-10 stand one line lower in
    // the window, and rows 11-18 two lines lower, because the flag heading takes window row 12.
    PcRow = 1,
    SpRow = 2,
    FirstByteRow = 3,  // A ... L of both sets
    // Rows 3-9 must stay one unbroken run of seven, since row - FirstByteRow is the index into
    // ByteRegisters.
    LastByteRow = 9,
    PswRow = 10,
    FlagRow = 11,
    IxRow = 12,
    IyRow = 13,
    IRow = 14,
    RRow = 15,
    ImRow = 16,
    IffRow = 17,
    LineRow = 18,
};

// The flag digits stand under the letters of this heading; P/V under the V.
constexpr std::string_view FlagHeading = "S Z H PV N C";
// From column 3 the letters S, Z, H, V, N and C fall on columns 3, 5, 7, 10, 12 and 14, the value
// columns of the flag row; moving one means moving the other.
constexpr int FlagHeadingColumn = 3;
constexpr int FlagHeadingRow = 12;
// The window's free row under the fields, inside the frame.
constexpr int HaltMarkerRow = 21;
// cp866 takes one byte a character, so size() counts screen columns: 14 of them from column 2 end
// at column 15.
constexpr std::string_view HaltMarker = "HALT: ожидание"_cp866;
static_assert(HaltMarker.size() == 14, "the marker fills the row inside the frame");

// Only the first value column is given and the other five become 0; the column count of 1 keeps
// drawing and the cursor away from them.
constexpr RegisterFieldRow Word(int windowRow, std::string_view label) {
    return {static_cast<uint8_t>(windowRow), 1, {8}, 4, false, label, ""};
}
constexpr RegisterFieldRow Byte(int windowRow, std::string_view label) {
    return {static_cast<uint8_t>(windowRow), 1, {8}, 2, false, label, ""};
}
// Column 1 is the main set and column 2 the primed set, which RegisterFieldText and
// SetRegisterField rely on when they choose the set.
constexpr RegisterFieldRow BothSets(int windowRow, std::string_view label,
                                    std::string_view primed) {
    return {static_cast<uint8_t>(windowRow), 2, {6, 14}, 2, false, label, primed};
}
constexpr RegisterFieldRow Bits(int windowRow, std::string_view first, std::string_view second) {
    return {static_cast<uint8_t>(windowRow), 2, {7, 15}, 1, true, first, second};
}

// The main-set byte registers of rows 3-9, in row order.
constexpr uint8_t RegisterSet::*ByteRegisters[] = {
    &RegisterSet::a, &RegisterSet::b, &RegisterSet::c, &RegisterSet::d,
    &RegisterSet::e, &RegisterSet::h, &RegisterSet::l};

// The row must be 1-18; nothing checks it here, and row 0 would index before the table.
const RegisterFieldRow& FieldRowAt(int row) {
    return RegisterFieldTable[row - 1];
}

// Writes in the current colours at window-relative positions, so RegistersWindow has to be active
// and the colours set beforehand.
void WriteField(int row, int column) {
    const RegisterFieldRow& field = FieldRowAt(row);
    ui::WriteAt(field.valueColumn[column - 1], field.windowRow, RegisterFieldText(row, column));
}

void WriteFieldRow(int row) {
    for (int column = 1; column <= FieldRowAt(row).columns; ++column) WriteField(row, column);
}

// After PC was typed: the listing follows it (and redraws the stack), and the
// trace is brought back so that its last line, the one at PC, is in view.
void FollowTypedPc(debugger::Debugger& d) {
    FollowPc(d);
    FollowTraceHead();
    DrawTraceWindow();
}

// The cursor move of one ending key; a field that filled up arrives as Right
// and Enter as Down.
void MoveCursor(uint8_t key, int& row, int& column) {
    // Left and Right wrap within the row the cursor is on, so its column count is taken before the
    // row can change.
    const int columns = FieldRowAt(row).columns;
    switch (key) {
        case keys::Right: column = column >= columns ? 1 : column + 1; break;
        case keys::Left: column = column <= 1 ? columns : column - 1; break;
        case keys::Up: row = row <= 1 ? RegisterFieldRows : row - 1; break;
        case keys::Down: row = row >= RegisterFieldRows ? 1 : row + 1; break;
        // Paging stops at the ends where Up and Down wrap: row 9 goes to 1, and so does any row
        // above it.
        case keys::PgUp: row = row <= 8 ? 1 : row - 8; break;
        // Row 10 is the last from which a full step of 8 fits (10 + 8 = 18); from row 11 on the
        // cursor goes straight to the last row.
        case keys::PgDn: row = row >= FlagRow ? RegisterFieldRows : row + 8; break;
        case keys::Home:
            row = 1;
            column = 1;
            break;
        case keys::End:
            row = RegisterFieldRows;
            column = 1;
            break;
        default: break;
    }
    // Rows differ in width: Up from flag column 5 lands on column 2 of PSW, Down from there on
    // column 1 of IX. The old column is not remembered.
    if (column > FieldRowAt(row).columns) column = FieldRowAt(row).columns;
}

}  // namespace

// The order must match FieldRow, entry 0 being PcRow. Window row 12 is skipped for the flag
// heading.
constinit const std::array<RegisterFieldRow, RegisterFieldRows> RegisterFieldTable = {
    Word(2, "PC="),
    Word(3, "SP="),
    BothSets(4, "A=", "A'="),
    BothSets(5, "B=", "B'="),
    BothSets(6, "C=", "C'="),
    BothSets(7, "D=", "D'="),
    BothSets(8, "E=", "E'="),
    BothSets(9, "H=", "H'="),
    BothSets(10, "L=", "L'="),
    BothSets(11, "PSW=", "PSW'="),
    RegisterFieldRow{13, 6, {3, 5, 7, 10, 12, 14}, 1, true, "", ""},
    Word(14, "IX="),
    Word(15, "IY="),
    Byte(16, "I="),
    Byte(17, "R="),
    RegisterFieldRow{18, 1, {8}, 1, false, "IM=", ""},
    Bits(19, "IFF1=", "IFF2="),
    Bits(20, "INT=", "NMI="),
};

void DrawRegisterLabels() {
    RegistersWindow.Clear();
    DrawMainFrame(RegistersWindowNumber);
    ui::SetColours(Role::Title);
    for (const RegisterFieldRow& field : RegisterFieldTable) {
        // Each label ends just before its value.
        if (!field.label.empty())
            ui::WriteAt(field.valueColumn[0] - static_cast<int>(field.label.size()),
                        field.windowRow, field.label);
        // The longest label, "PSW'=", starts at column 14 - 5 = 9, clear of the first value in
        // columns 6-7.
        if (!field.secondLabel.empty())
            ui::WriteAt(field.valueColumn[1] - static_cast<int>(field.secondLabel.size()),
                        field.windowRow, field.secondLabel);
    }
    ui::WriteAt(FlagHeadingColumn, FlagHeadingRow, FlagHeading);
    // The field writers set no colour themselves, so values drawn next would otherwise come out in
    // the title colour.
    ui::SetColours(Role::Text);
}

void DrawRegisterValues() {
    RegistersWindow.Activate();
    for (int row = 1; row <= RegisterFieldRows; ++row) WriteFieldRow(row);
    // The free row under the fields: a halted processor runs nothing until an
    // interrupt, which the steps would not show otherwise.
    ui::SetColours(machine::theMachine.machineState.halted ? Role::Header : Role::Text);
    // Written on every redraw: the blanks wipe a marker left from when the processor was halted.
    ui::WriteAt(
        2, HaltMarkerRow,
        machine::theMachine.machineState.halted ? HaltMarker : std::string_view("              "));
    ui::SetColours(Role::Text);
}

void DrawRegistersWindow() {
    DrawRegisterLabels();
    DrawRegisterValues();
}

// The PSW value and the flag digits show the same F, so an edit of either row has to redraw both.
void DrawFlagFields() {
    RegistersWindow.Activate();
    WriteFieldRow(PswRow);
    WriteFieldRow(FlagRow);
}

RegisterText RegisterFieldText(int row, int column) {
    const RegisterSet& set = machine::theMachine.machineState.registerSets[column == 2 ? 1 : 0];
    unsigned value = 0;
    switch (row) {
        case PcRow: value = machine::theMachine.machineState.pc; break;
        case SpRow: value = machine::theMachine.machineState.sp; break;
        case PswRow: value = set.f; break;
        case FlagRow:
            // On this row the column is a flag number plus one, not a register set: column 2 is Z
            // of the main set, so the set chosen above is not used.
            value =
                machine::FlagOf(machine::theMachine.machineState.registerSets[0], (column - 1) % 6);
            break;
        case IxRow: value = machine::theMachine.machineState.ix; break;
        case IyRow: value = machine::theMachine.machineState.iy; break;
        case IRow: value = machine::theMachine.machineState.i; break;
        case RRow: value = machine::theMachine.machineState.r; break;
        case ImRow: value = machine::theMachine.machineState.interruptMode; break;
        case IffRow:
            value = column == 2 ? machine::theMachine.machineState.iff2
                                : machine::theMachine.machineState.iff1;
            break;
        case LineRow:
            value = column == 2 ? machine::theMachine.machineState.nmiLine
                                : machine::theMachine.machineState.intLine;
            break;
        default:
            if (row >= FirstByteRow && row <= LastByteRow)
                value = set.*ByteRegisters[row - FirstByteRow];
            break;
    }
    // A one-bit value is the digit 0 or 1 like any other one-digit field.
    RegisterText text;
    // Takes the digits from the highest down: 1A2F with width 4 is shifted by 12, 8, 4 and 0,
    // giving 1, A, 2, F. Width 1 leaves just the shift by 0.
    for (int shift = 4 * (FieldRowAt(row).width - 1); shift >= 0; shift -= 4)
        text.PushBack(ui::NibbleToHexDigit(static_cast<uint8_t>(value >> shift)));
    return text;
}

void SetRegisterField(debugger::Debugger& d, int row, int column, uint16_t value) {
    machine::MachineState& state = d.Processor();
    const int setIndex = column == 2 ? 1 : 0;
    RegisterSet& set = state.registerSets[setIndex];
    // Byte registers keep the low eight bits, so 0x1234 would be stored as 34.
    const auto low = static_cast<uint8_t>(value);
    const machine::Mode mode = d.ProcessorMode();
    switch (row) {
        case PcRow: state.pc = value; break;
        case SpRow: state.sp = value; break;
        case PswRow: machine::EditF(set, low, mode); break;
        case FlagRow:
            machine::EditFlag(state.registerSets[0], (column - 1) % 6, value != 0, mode);
            break;
        case IxRow: state.ix = value; break;
        case IyRow: state.iy = value; break;
        case IRow: state.i = low; break;
        case RRow: state.r = low; break;
        // The field accepts any hex digit, but the modes are 0-2, so 3 to F are stored as 2.
        case ImRow: state.interruptMode = low >= 3 ? 2 : low; break;
        case IffRow: (column == 2 ? state.iff2 : state.iff1) = value != 0; break;
        case LineRow:
            // Only the level: an NMI request comes from the run-time key alone.
            (column == 2 ? state.nmiLine : state.intLine) = value != 0;
            break;
        default:
            // Row 3 is A and row 9 is L; the set chosen by the column decides between A and A'.
            if (row >= FirstByteRow && row <= LastByteRow)
                set.*ByteRegisters[row - FirstByteRow] = low;
            break;
    }
}

WindowResult RunRegistersWindow(debugger::Debugger& d) {
    session.activeWindowNumber = RegistersWindowNumber;
    // Set before the frame is drawn, and cleared before it is drawn again at the end, because the
    // frame shows whether the window has the focus.
    session.focusedWindow = RegistersWindowNumber;
    DrawKeyBar();
    DrawMainFrame(RegistersWindowNumber);
    platform::ShowCursor(true);

    int row = registerCursor.row;
    int column = registerCursor.column;
    constexpr ui::KeySet BitKeys{'0', '1'};
    const ui::KeySet endKeys = GlobalHotKeys + ui::NavigationKeys;
    // Reused for every field: the editor reserves its room once, not per key.
    std::string text;
    uint8_t key = 0;
    do {
        const RegisterFieldRow& field = FieldRowAt(row);
        // Repeated for each field, since storing PC or SP draws other windows in between.
        RegistersWindow.Activate();
        platform::SetCursor(field.valueColumn[column - 1], field.windowRow);
        const RegisterText shown = RegisterFieldText(row, column);
        text.assign(shown.View());
        key = ui::EditField(text, field.bitField ? BitKeys : ui::HexDigitKeys, endKeys);

        // Passing through a field without changing it stores nothing. A changed text is stored
        // whichever key ended the edit, Esc and the hot keys included.
        if (text != shown.View()) {
            SetRegisterField(d, row, column, ui::HexToWord(text));
            // A clamped or masked value shows as it was stored.
            WriteField(row, column);
            if (row == PswRow || row == FlagRow) {
                DrawFlagFields();
            } else if (row == PcRow) {
                FollowTypedPc(d);
            } else if (row == SpRow) {
                ShowStackAtSp();
            }
        }
        // Comes after the store, which needs the row and column of the field just edited. Esc is
        // no cursor key, so it leaves the position as it is.
        MoveCursor(key, row, column);
    } while (key != keys::Esc && !IsGlobalHotKey(key));

    platform::ShowCursor(false);
    session.focusedWindow = 0;
    DrawMainFrame(RegistersWindowNumber);
    // The loop worked on copies; saving them lets the next visit start at the same field.
    registerCursor = {row, column};
    return {key, false};
}

}  // namespace screen
