#include "ui/hex_grid.h"

#include "platform/screen.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"

namespace ui {

namespace keys = platform::keys;

namespace {

// Used when no reader is set: each cell then shows as 00.
uint8_t NoCell(uint16_t) {
    return 0;
}
void NoWrite(uint16_t, uint8_t) {}

}  // namespace

void HexGrid::Init(const WindowLayout& windowLayout, const GridLayout& newGridLayout,
                   const KeySet& newExitKeys) {
    Window::Init(windowLayout);
    gridLayout = newGridLayout;
    exitKeys = newExitKeys;
    cursorColumn = 0;
    cursorRow = 0;
    pageBase = 0;
    modified = false;
    if (readCell == nullptr) readCell = NoCell;
    if (writeCell == nullptr) writeCell = NoWrite;
}

void HexGrid::SetCellAccess(ReadCellFunction read, WriteCellFunction write) {
    readCell = read != nullptr ? read : NoCell;
    writeCell = write != nullptr ? write : NoWrite;
}

uint16_t HexGrid::CurrentAddress() const {
    // With pageBase 0x1200, row 3 and column 5 give 0x1235.
    return static_cast<uint16_t>(pageBase + 16 * cursorRow + cursorColumn);
}

std::string HexGrid::CellText(uint16_t address) const {
    return ByteToHex(readCell(address));
}

void HexGrid::Decorate(int column, int row, uint16_t address) const {
    if (gridLayout.decorated && decorateCell != nullptr) decorateCell(decorationContext, column, row, address);
}

void HexGrid::ShowAt(uint16_t address) {
    Activate();
    pageBase = address & 0xFF00;
    cursorColumn = address % 16;
    cursorRow = (address % 256) / 16;
    // A shorter table may not show the wanted row. With lastRow 7, address 0x12F3 gives row 15,
    // which becomes 7, so CurrentAddress is then 0x1273.
    if (cursorRow > gridLayout.lastRow) cursorRow = gridLayout.lastRow;

    // Keeps the colours in force after Activate, to be put back for the cells once the labels are
    // drawn.
    const uint8_t foreground = platform::screen.foreground;
    const uint8_t background = platform::screen.background;
    SetColours(gridLayout.labelColour, gridLayout.labelBackground);
    for (int i = 0; i <= lastColumn; ++i) {
        const char digit = NibbleToHexDigit(static_cast<uint8_t>(i));
        WriteAt(gridLayout.firstColumn + gridLayout.columnStep * i, gridLayout.headerRow,
                {&digit, 1});
    }
    // More than 4 digits would make the substr start negative. With labelDigits 2 the row at
    // 0x1230 is labelled 30.
    const int digits = gridLayout.labelDigits > 4 ? 4 : gridLayout.labelDigits;
    for (int r = 0; r <= gridLayout.lastRow; ++r) {
        const std::string label = WordToHex(static_cast<uint16_t>(pageBase + 16 * r));
        WriteAt(gridLayout.labelColumn, gridLayout.firstRow + r,
                std::string_view(label).substr(4 - digits));
    }
    SetColours(foreground, background);

    for (int r = 0; r <= gridLayout.lastRow; ++r) {
        for (int c = 0; c <= lastColumn; ++c) {
            const auto a = static_cast<uint16_t>(pageBase + 16 * r + c);
            const int x = gridLayout.firstColumn + gridLayout.columnStep * c;
            const int y = gridLayout.firstRow + r;
            Decorate(x, y, a);
            WriteAt(x, y, CellText(a));
        }
    }
}

void HexGrid::MoveUp() {
    cursorRow = cursorRow == 0 ? gridLayout.lastRow : cursorRow - 1;
}
void HexGrid::MoveDown() {
    cursorRow = cursorRow >= gridLayout.lastRow ? 0 : cursorRow + 1;
}

platform::KeyCode HexGrid::EditGrid() {
    platform::KeyCode key = 0;
    Activate();
    modified = false;
    const KeySet endKeys =
        exitKeys + NavigationKeys + KeySet{keys::CtrlPgUp, keys::CtrlPgDn, keys::CtrlD};
    const bool paged = gridLayout.addressMask > 0xFF;
    std::string text;
    text.reserve(255);
    do {
        const uint16_t a = CurrentAddress();
        const std::string shown = CellText(a);
        const int x = CellColumn();
        const int y = CellRow();
        Decorate(x, y, a);
        platform::SetCursor(x, y);
        platform::ShowCursor(true);
        text = shown;
        key = EditField(text, HexDigitKeys, endKeys);
        platform::ShowCursor(false);
        if (text != shown) {
            modified = true;
            writeCell(a, static_cast<uint8_t>(HexToWord(text)));
            Decorate(x, y, a);
            // What reading it back gives: a port or ROM-like cell may not keep the value.
            WriteAt(x, y, CellText(a));
        }

        switch (key) {
            case keys::Up: MoveUp(); break;
            case keys::Down: MoveDown(); break;
            case keys::Left:
                if (cursorColumn == 0) {
                    cursorColumn = lastColumn;
                    MoveUp();
                } else {
                    --cursorColumn;
                }
                break;
            case keys::Right:
                if (cursorColumn >= lastColumn) {
                    cursorColumn = 0;
                    MoveDown();
                } else {
                    ++cursorColumn;
                }
                break;
            case keys::Home:
                cursorColumn = 0;
                cursorRow = 0;
                break;
            case keys::End:
                cursorColumn = lastColumn;
                cursorRow = gridLayout.lastRow;
                break;
            case keys::PgUp:
                if (paged) {
                    pageBase = (pageBase - 256) & gridLayout.addressMask;
                    ShowAt(CurrentAddress());
                } else {
                    cursorRow = 0;
                }
                break;
            case keys::PgDn:
                if (paged) {
                    pageBase = (pageBase + 256) & gridLayout.addressMask;
                    ShowAt(CurrentAddress());
                } else {
                    cursorRow = gridLayout.lastRow;
                }
                break;
            case keys::CtrlPgUp:
            case keys::CtrlD:
                if (paged) {
                    pageBase = 0;
                    ShowAt(CurrentAddress());
                }
                break;
            case keys::CtrlPgDn:
                if (paged) {
                    pageBase = gridLayout.addressMask & 0xFF00;
                    ShowAt(CurrentAddress());
                }
                break;
            default: break;
        }
    } while (!exitKeys.Contains(key));
    return key;
}

}  // namespace ui
