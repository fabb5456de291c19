// The screen buffer as the bytes a terminal understands. The escape sequences are
// the terminal's own (its terminfo description); what one update sends is composed
// into one string, so that it reaches the terminal in one write however many cells
// changed and whatever keys wait to be read.
//
// Colours: 16 text colours where the terminal has them, else 8 with the bright ones
// drawn bold; on a terminal without colours a coloured background shows as reverse
// video and a bright text colour as bold.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace platform {

class TerminalOutput {
  public:
    // Reads the description of the terminal called name (TERM when null). False,
    // with the reason, when there is none or it cannot put the cursor at a place.
    bool Load(const char* name, std::string& error);
    void Unload();
    bool Loaded() const { return loaded; }

    // A capability without parameters ("clear", "smcup", ...), its padding taken out;
    // empty when the terminal has none.
    std::string Capability(const char* name) const;

    // The next update clears the terminal, paints every cell and sets the cursor
    // again: for the start, a resize, or a return from a stop or a child program.
    void Invalidate() { repaint = true; }

    // Appends what brings a terminal of rows x columns up to date with the screen
    // buffer: the cells that changed since the last update, then the cursor.
    // Appends nothing when nothing changed.
    void ComposeUpdate(const Screen& screen, int rows, int columns, std::string& out);
    // Appends the message for a terminal smaller than the screen buffer; the next
    // update after it repaints everything.
    void ComposeTooSmall(int rows, int columns, std::string& out);

  private:
    void AppendMove(int row, int column, std::string& out) const;  // counted from 0
    void AppendAttribute(uint8_t attribute, std::string& out);
    void AppendCursorShown(bool shown, std::string& out);

    bool loaded = false;
    std::string move, foreground, background;  // with parameters
    // The moves to every cell of the screen buffer and the 16 text and 8 background
    // colours, worked out once: filling in a parameter costs more than the rest of
    // a small update.
    std::vector<std::string> moves, foregrounds, backgrounds;
    std::string clear, plain, bold, reverse, hideCursor, showCursor, wrapOff, wrapOn;
    bool coloursInPcOrder = false;  // setf/setb rather than setaf/setab
    bool hasColour = false;
    bool fullColour = false;       // 16 text colours, not 8 and bold
    bool wrapsAtLastCell = false;  // writing the bottom-right cell would scroll

    // What the terminal shows, as far as we know it.
    std::array<Cell, ScreenColumns * ScreenRows> presented{};
    bool repaint = true;
    int style = -1;  // bold 1 + reverse 2; -1 unknown
    int shownForeground = -1, shownBackground = -1;
    int cursorState = -1;                   // 0 hidden, 1 shown, -1 unknown
    int cursorRow = -1, cursorColumn = -1;  // where the last update left it
};

}  // namespace platform
