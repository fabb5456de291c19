// The text screen: an 80 x 25 buffer of cells (a code-page-866 byte and an attribute),
// with the cursor, the active region and the current colours.
//
// Every drawing operation of the program works on this buffer and nothing else; the
// terminal backend only presents it, and tests read it back. Positions are (column,
// row) counted from 1. Functions named "...Absolute" and those taking a Rect use
// screen positions; the others are relative to the active region, whose top-left
// cell is (1,1). Writing never wraps or scrolls: text is cut at the region's edge.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

// background * 16 + foreground, as on the PC text screen
constexpr uint8_t MakeAttribute(int foreground, int background) {
    return static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = MakeAttribute(7, 0);
    bool operator==(const Cell&) const = default;
};

// A rectangle of screen positions, corners included.
struct Rect {
    int x1 = 1, y1 = 1, x2 = ScreenColumns, y2 = ScreenRows;
    constexpr int Width() const { return x2 - x1 + 1; }
    constexpr int Height() const { return y2 - y1 + 1; }
    bool operator==(const Rect&) const = default;
};

inline constexpr Rect WholeScreen{1, 1, ScreenColumns, ScreenRows};

struct Screen {
    std::array<Cell, ScreenColumns * ScreenRows> cells{};
    Rect region = WholeScreen;
    int cursorColumn = 1;  // absolute
    int cursorRow = 1;     // absolute
    bool cursorShown = true;
    uint8_t foreground = 7;
    uint8_t background = 0;

    // Absolute position; the caller keeps it on the screen.
    Cell& At(int column, int row) { return cells[(row - 1) * ScreenColumns + (column - 1)]; }
    const Cell& At(int column, int row) const {
        return cells[(row - 1) * ScreenColumns + (column - 1)];
    }
};

inline Screen screen;

// Back to the start-up state: blanks in light grey on black, the whole screen as
// the active region, the cursor shown at (1,1).
void ResetScreen();

// The active region. Setting it clips the rectangle to the screen and puts the
// cursor at its (1,1).
void SetActiveRegion(const Rect& region);
inline const Rect& ActiveRegion() {
    return screen.region;
}

void SetTextColour(int foreground);  // 0-15
void SetBackground(int background);  // 0-7
inline uint8_t CurrentAttribute() {
    return MakeAttribute(screen.foreground, screen.background);
}

// Fills the active region with blanks in the current colours; cursor to (1,1).
void ClearRegion();

// The cursor, relative to the active region. A position outside the region is
// ignored, as the old text screen did.
void SetCursor(int column, int row);
int CursorColumn();
int CursorRow();
void ShowCursor(bool shown);

// Writes at the cursor in the current colours and moves the cursor past the text
// (at most one column past the region's right edge).
void WriteText(std::string_view text);

// Writes with the given attribute; the cursor stays where it is.
void WriteAbsolute(int column, int row, std::string_view text, uint8_t attribute);
void WriteRelative(int column, int row, std::string_view text, uint8_t attribute);

// Writes only the characters; each cell keeps its attribute.
void WriteCharacters(int column, int row, std::string_view text);
void WriteCharactersAbsolute(int column, int row, std::string_view text);

// Writes text centred on a row of the active region, in the current colours: it
// starts at column (width - length) / 2 + 1, cut to the region's width.
void WriteCentred(int row, std::string_view text);

// Sets the attribute of count cells from an absolute position, running on into the
// following rows as the video memory did, and stopping at the end of the screen.
void ChangeAttributes(int column, int row, int count, uint8_t attribute);

// Copies the cells of a rectangle (screen positions), row by row. Returns false,
// leaving saved empty, when there is no memory for the copy.
bool SaveRectangle(const Rect& rect, std::vector<Cell>& saved);
// Puts such a copy back. A copy of the wrong size is ignored.
void RestoreRectangle(const Rect& rect, const std::vector<Cell>& saved);

// Moves the rows of a rectangle (screen positions) one line up or down; the freed
// line is blanked in the current colours.
void ScrollUp(const Rect& rect);
void ScrollDown(const Rect& rect);

}  // namespace platform
