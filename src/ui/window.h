// A framed rectangle of the screen: drawn in place (the main windows), or opened over the
// screen as a pop-up, with the cells under it saved, a one-cell shadow along its right and
// bottom edges, and the saved cells put back exactly on Close.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "ui/short_string.h"

namespace ui {

// Six code-page-866 bytes in this order: upper-left, lower-left, upper-right, lower-right
// corner, horizontal line, vertical line.
struct FrameStyle {
    uint8_t upperLeft, lowerLeft, upperRight, lowerRight, horizontal, vertical;
    friend constexpr bool operator==(const FrameStyle&, const FrameStyle&) = default;
};

inline constexpr FrameStyle SingleFrame{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};  // ┌└┐┘─│
inline constexpr FrameStyle DoubleFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};  // ╔╚╗╝═║

inline constexpr std::size_t MaxTitleLength = 50;
using WindowTitle = ShortString<MaxTitleLength>;

// A window's description, kept in tables and copied into each window. Texts are cp866
// (the _cp866 literal), so a table of layouts can be constexpr.
struct WindowLayout {
    uint8_t x1, y1, x2, y2;  // frame corners, screen positions
    uint8_t textColour;      // text and frame lines, 0-15
    uint8_t background;      // 0-7
    uint8_t titleColour;
    FrameStyle frame;
    bool framed;  // draw the frame and the title
    WindowTitle title;
};

// No virtual operations: a window is a record with drawing procedures. Other code moves
// the corners in `layout` directly and calls Init again.
class Window {
  public:
    void Init(const WindowLayout& newLayout);
    void SetTitle(std::string_view text) { layout.title.Assign(text); }  // keeps the first 50
    void SetFrame(const FrameStyle& style) { layout.frame = style; }

    // The rectangle, frame included, becomes the active region in the window's colours.
    void Activate() const;
    // Activate, then blanks over the whole rectangle; the cursor goes to (1,1).
    void Clear() const;
    // The frame and the centred title, over whatever the edge holds; the inside is kept.
    void DrawFrame() const;
    // Clear, then DrawFrame if framed. The window stays the active region.
    void Draw() const;
    // Saves the cells under the window (and its shadow), paints the shadow and draws it.
    // False, with nothing drawn, when there is no memory for the copy.
    bool Open();
    // Puts the saved cells back; without a saved copy, clears the rectangle instead.
    void Close();

    platform::Rect Rectangle() const { return {layout.x1, layout.y1, layout.x2, layout.y2}; }
    // The rectangle that Open saved: the window's own, plus the shadow's column and row.
    platform::Rect SavedRectangle() const;

    WindowLayout layout{1, 1, 80, 25, 7, 0, 7, SingleFrame, false, {}};
    std::vector<platform::Cell> savedCells;  // owned between Open and Close
    bool backgroundSaved = false;
    bool shadowShown = false;
};

}  // namespace ui
