#include "platform/screen.h"

#include <algorithm>
#include <new>

#include "platform/platform.h"

namespace platform {

namespace {

bool OnScreen(int column, int row) {
    return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
}

Rect ClipToScreen(const Rect& r) {
    return {std::max(r.x1, 1), std::max(r.y1, 1), std::min(r.x2, ScreenColumns),
            std::min(r.y2, ScreenRows)};
}

// Writes text from an absolute position, cut at column lastColumn. keepAttribute
// leaves the cells' attributes alone. Returns the number of cells written.
int PutText(int column, int row, std::string_view text, int lastColumn, bool keepAttribute,
            uint8_t attribute) {
    if (row < 1 || row > ScreenRows) return 0;
    lastColumn = std::min(lastColumn, ScreenColumns);
    int written = 0;
    for (char c : text) {
        const int x = column + written;
        if (x > lastColumn) break;
        if (x >= 1) {
            Cell& cell = screen.At(x, row);
            cell.character = static_cast<uint8_t>(c);
            if (!keepAttribute) cell.attribute = attribute;
        }
        ++written;
    }
    return written;
}

void BlankRow(const Rect& r, int row) {
    const Cell blank{' ', CurrentAttribute()};
    for (int x = r.x1; x <= r.x2; ++x) screen.At(x, row) = blank;
}

}  // namespace

void ResetScreen() {
    screen = Screen{};
}

void SetActiveRegion(const Rect& region) {
    Rect r = ClipToScreen(region);
    if (r.x2 < r.x1 || r.y2 < r.y1) r = WholeScreen;
    screen.region = r;
    screen.cursorColumn = r.x1;
    screen.cursorRow = r.y1;
}

void SetTextColour(int foreground) {
    screen.foreground = static_cast<uint8_t>(foreground & 0x0F);
}
void SetBackground(int background) {
    screen.background = static_cast<uint8_t>(background & 0x07);
}

void ClearRegion() {
    for (int y = screen.region.y1; y <= screen.region.y2; ++y) BlankRow(screen.region, y);
    screen.cursorColumn = screen.region.x1;
    screen.cursorRow = screen.region.y1;
}

void SetCursor(int column, int row) {
    const Rect& r = screen.region;
    if (column < 1 || row < 1 || column > r.Width() || row > r.Height()) return;
    screen.cursorColumn = r.x1 + column - 1;
    screen.cursorRow = r.y1 + row - 1;
}

int CursorColumn() {
    return screen.cursorColumn - screen.region.x1 + 1;
}
int CursorRow() {
    return screen.cursorRow - screen.region.y1 + 1;
}
void ShowCursor(bool shown) {
    screen.cursorShown = shown;
}

void WriteText(std::string_view text) {
    const int n = PutText(screen.cursorColumn, screen.cursorRow, text, screen.region.x2, false,
                          CurrentAttribute());
    screen.cursorColumn = std::min(screen.cursorColumn + n, screen.region.x2 + 1);
}

void WriteAbsolute(int column, int row, std::string_view text, uint8_t attribute) {
    PutText(column, row, text, ScreenColumns, false, attribute);
}

void WriteRelative(int column, int row, std::string_view text, uint8_t attribute) {
    const Rect& r = screen.region;
    if (row < 1 || row > r.Height() || column < 1) return;
    PutText(r.x1 + column - 1, r.y1 + row - 1, text, r.x2, false, attribute);
}

void WriteCharacters(int column, int row, std::string_view text) {
    const Rect& r = screen.region;
    if (row < 1 || row > r.Height() || column < 1) return;
    PutText(r.x1 + column - 1, r.y1 + row - 1, text, r.x2, true, 0);
}

void WriteCharactersAbsolute(int column, int row, std::string_view text) {
    PutText(column, row, text, ScreenColumns, true, 0);
}

void WriteCentred(int row, std::string_view text) {
    const Rect& r = screen.region;
    const int width = r.Width();
    if (static_cast<int>(text.size()) > width) text = text.substr(0, width);
    const int column = (width - static_cast<int>(text.size())) / 2 + 1;
    WriteRelative(column, row, text, CurrentAttribute());
}

void ChangeAttributes(int column, int row, int count, uint8_t attribute) {
    if (!OnScreen(column, row) || count <= 0) return;
    const int first = (row - 1) * ScreenColumns + (column - 1);
    const int last = std::min(first + count, ScreenColumns * ScreenRows);
    for (int i = first; i < last; ++i) screen.cells[i].attribute = attribute;
}

bool SaveRectangle(const Rect& rect, std::vector<Cell>& saved) {
    saved.clear();
    if (!CurrentPlatform().RoomForSavedCells()) return false;
    const Rect r = ClipToScreen(rect);
    if (r.x2 < r.x1 || r.y2 < r.y1) return true;
    try {
        saved.reserve(static_cast<std::size_t>(r.Width() * r.Height()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) saved.push_back(screen.At(x, y));
    return true;
}

void RestoreRectangle(const Rect& rect, const std::vector<Cell>& saved) {
    const Rect r = ClipToScreen(rect);
    if (r.x2 < r.x1 || r.y2 < r.y1) return;
    if (saved.size() != static_cast<std::size_t>(r.Width() * r.Height())) return;
    auto cell = saved.begin();
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) screen.At(x, y) = *cell++;
}

void ScrollUp(const Rect& rect) {
    const Rect r = ClipToScreen(rect);
    if (r.x2 < r.x1 || r.y2 < r.y1) return;
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) screen.At(x, y) = screen.At(x, y + 1);
    BlankRow(r, r.y2);
}

void ScrollDown(const Rect& rect) {
    const Rect r = ClipToScreen(rect);
    if (r.x2 < r.x1 || r.y2 < r.y1) return;
    for (int y = r.y2; y > r.y1; --y)
        for (int x = r.x1; x <= r.x2; ++x) screen.At(x, y) = screen.At(x, y - 1);
    BlankRow(r, r.y1);
}

}  // namespace platform
