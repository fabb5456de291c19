// The program window: the memory as a disassembly listing, one instruction a
// line, with a cursor line whose address is the shared viewAddress.
//
// Instructions have different lengths, so a listing can only be computed
// forwards from a known instruction start. The window therefore remembers the
// line addresses it has already shown (ListingHistory) and scrolls back up
// through them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "debugger/debugger.h"
#include "screen/session.h"
#include "ui/palette.h"
#include "ui/short_string.h"

namespace screen {

constexpr int ListingLineCount = 19;  // window rows 3-21
constexpr int HistorySize = 4096;

// What the program window shows and remembers.
struct ListingView {
    // Entry i (0-18) is the address of listing line i + 1, entry 19 the address
    // after line 19. At the end of memory the entries repeat the last instruction.
    std::array<uint16_t, ListingLineCount + 1> ListingLines{};
    // Instruction starts already listed, in order; entries historyTop ..
    // historyTop + 18 are the lines on the screen after every positioning.
    std::array<uint16_t, HistorySize> ListingHistory{};
    int historyTop = 0;
    // The lowest address from which the current history was started.
    uint16_t historyBase = 0;
    int cursorLine = 1;  // 1-19
    // The cursor line's address when the listing was last left.
    uint16_t lastCursorAddress = 0;
    // The lines remembered may no longer be the right ones: memory or the
    // machine changed, or the cursor loop was left by F2, F3, F7 or F8. The
    // next positioning then starts afresh at its address, and the window asks
    // for the view address when it takes the focus.
    bool stale = false;
};
inline ListingView listingView;

// A listing line as cp866 text, at most the 54 columns of the wide window;
// kept in the caller so drawing a line allocates nothing.
using ListingText = ui::ShortString<64>;

// The text of the line for the instruction at address: breakpoint marker,
// address, bytes (or " ??" where the instruction would reach the end of
// memory), the label column while symbols are shown, the instruction text.
// Advances address by the instruction's length; after a " ??" line to
// (FFFF + length) mod 65536, so a walker stepping through memory ends there.
void FormatListingLine(const debugger::Debugger& d, uint16_t& address, ListingText& text);
// The same as a string, for the text-listing writer and the breakpoint window.
std::string ListingLineText(const debugger::Debugger& d, uint16_t& address);

// What the code views decode: the debugger's memory as its processor reads it,
// with the program's labels while symbols are shown.
z80text::CodeSource ShownCode(const debugger::Debugger& d);

// Fills ListingLines from start.
void BuildListingLines(uint16_t start);
// Window row 2: the column header in yellow on red.
void DrawListingHeader();
// The 19 lines, the one at PC black on green, the others white on blue.
void DrawListing(const debugger::Debugger& d);
// Places the listing for address (reusing the history when address is on or
// near the lines already shown); when interactive, runs the cursor loop and
// returns its ending key (0 otherwise). address becomes the cursor line's address.
uint8_t PositionListing(debugger::Debugger& d, bool interactive, uint16_t& address);
// Moves the listing by s lines (1 or 12) and draws it. Down stops where the end
// of memory is on the screen; up only returns to lines already listed.
void ScrollListingDown(const debugger::Debugger& d, int s);
void ScrollListingUp(const debugger::Debugger& d, int s);

// The whole window from ListingLines: frame (the focus frame while its key loop
// runs), title, markers, header and the 19 lines, the one at PC lit.
void DrawProgramWindow(const debugger::Debugger& d);
// PositionListing(false, viewAddress), then the whole window.
void RefreshListing(debugger::Debugger& d);
// After steps and runs: restarts the listing at PC when PC left the 19 lines
// shown, then draws the window; then the stack window.
void FollowPc(debugger::Debugger& d);
// The key loop; takes the focus (activeWindowNumber = 3) and returns the key
// that ended it, and as changed whether the listing is left stale.
WindowResult RunProgramWindow(debugger::Debugger& d);

// Whether the instruction at address would reach or pass the last byte of
// memory: its line then shows only the first byte and " ??".
bool ReachesEndOfMemory(uint16_t address);
// The window row (frame row 1) of listing line 1-19.
int ListingWindowRow(int line);
// The program window's inner width: 33 columns, 54 while symbols are shown.
int ListingWidth();
// The colours of a listing line by whether its address is PC.
ui::Role ListingLineRole(uint16_t address);
uint8_t ListingLineAttribute(uint16_t address);

}  // namespace screen
