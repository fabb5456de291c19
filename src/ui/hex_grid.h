// A window showing 256 consecutive byte cells as a 16 x 16 table of hexadecimal values,
// edited in place. The grid does not know what it shows: it reaches its data only through
// the read and write callbacks, and may let a third one draw a marker beside each cell.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "ui/key_set.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace ui {

// Where the table sits inside the window; positions relative to the window's frame.
struct GridLayout {
    uint8_t headerRow;    // the column header
    uint8_t labelColumn;  // the row labels
    uint8_t firstColumn;  // cells of column 0
    uint8_t firstRow;     // cells of row 0
    uint8_t columnStep;
    uint8_t labelDigits;  // the last digits of the four-digit address shown per row
    uint8_t lastRow;      // rows - 1
    uint8_t labelColour;
    uint8_t labelBackground;
    uint16_t addressMask;  // paging ANDs the page base with it; 255 or less: one page only
    bool decorated;        // call the decoration callback for each cell
};

// The memory and the ports grids differ only in decoration.
inline constexpr GridLayout StandardGridLayout{
    2, 2, 7, 3, 3, 4, 15, ForegroundOf(Role::Title), BackgroundOf(Role::Title), 0xFFFF, false};

class HexGrid : public Window {
  public:
    using ReadCellFunction = uint8_t (*)(uint16_t address);
    using WriteCellFunction = void (*)(uint16_t address, uint8_t value);
    // column and row are the cell's window position; context is the one given
    // with the function.
    using DecorateCellFunction = void (*)(const void* context, int column, int row, uint16_t address);

    void Init(const WindowLayout& windowLayout, const GridLayout& newGridLayout,
              const KeySet& newExitKeys);
    void SetCellAccess(ReadCellFunction read, WriteCellFunction write);
    void SetCellDecoration(DecorateCellFunction decorate, const void* context) {
        decorateCell = decorate;
        decorationContext = context;
    }

    uint16_t CurrentAddress() const;
    bool IsModified() const { return modified; }
    std::string CellText(uint16_t address) const;  // two digits: no heap

    // Makes the page holding the address current, puts the cursor on its cell and draws
    // the whole table.
    void ShowAt(uint16_t address);
    // The edit loop. Returns the key of exitKeys that ended it; CurrentAddress
    // is then the cursor's cell.
    platform::KeyCode EditGrid();

    GridLayout gridLayout = StandardGridLayout;
    uint8_t cursorColumn = 0;
    uint8_t cursorRow = 0;
    uint8_t lastColumn = 15;
    bool modified = false;
    uint16_t pageBase = 0;
    KeySet exitKeys;
    ReadCellFunction readCell = nullptr;
    WriteCellFunction writeCell = nullptr;
    DecorateCellFunction decorateCell = nullptr;
    const void* decorationContext = nullptr;

  private:
    int CellColumn() const { return gridLayout.firstColumn + gridLayout.columnStep * cursorColumn; }
    int CellRow() const { return gridLayout.firstRow + cursorRow; }
    void Decorate(int column, int row, uint16_t address) const;
    void MoveUp();
    void MoveDown();
};

}  // namespace ui
