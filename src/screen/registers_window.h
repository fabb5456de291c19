// The registers window: the register and flag fields at the left of the main
// screen, and its key loop for editing them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "debugger/debugger.h"
#include "screen/session.h"
#include "ui/short_string.h"

namespace screen {

constexpr int RegisterFieldRows = 18;
constexpr int MaxRegisterColumns = 6;

// One field row of the window: where it stands, its labels and how wide its
// values are. Positions are window-relative (the frame's corner is (1,1)).
struct RegisterFieldRow {
    uint8_t windowRow;
    uint8_t columns;  // 1, 2 or 6: bounds the edit cursor
    std::array<uint8_t, MaxRegisterColumns> valueColumn;
    uint8_t width;                 // digits of each value: 4, 2 or 1
    bool bitField;                 // accepts only "0" and "1"
    std::string_view label;        // main-set label, "" on the flag row
    std::string_view secondLabel;  // second column's label; "" when none
};

extern const std::array<RegisterFieldRow, RegisterFieldRows> RegisterFieldTable;

// The edit cursor (row 1-18, column 1-6); kept while the window is left.
struct RegisterCursor {
    int row = 1;
    int column = 1;
};
inline RegisterCursor registerCursor;

// A field's text: at most four digits, kept in the caller so no redraw or key
// press touches the heap.
using RegisterText = ui::ShortString<4>;

// Clears the window and draws its frame (the focus frame while its key loop
// runs), title, marker and fixed labels.
void DrawRegisterLabels();
// Writes every register value from the machine state.
void DrawRegisterValues();
// The whole window: labels, then values.
void DrawRegistersWindow();
// Rewrites the two PSW values and the six flag digits.
void DrawFlagFields();
// The text of one field (row 1-18, column 1-6) as it is shown.
RegisterText RegisterFieldText(int row, int column);
// Stores a parsed value into d's register behind the field; narrower
// registers take its low bits, and F and the flags follow d's processor.
void SetRegisterField(debugger::Debugger& d, int row, int column, uint16_t value);
// The key loop; takes the focus (activeWindowNumber = 1) and returns the
// key that ended it.
WindowResult RunRegistersWindow(debugger::Debugger& d);

}  // namespace screen
