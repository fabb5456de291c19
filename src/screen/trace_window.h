// The trace window: the most recently executed instructions from the trace
// ring, oldest at the top, ending with the instruction at PC. Nothing here
// draws while symbols are shown: the program window then covers this one.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"
#include "screen/session.h"

namespace screen {

constexpr int TraceLineCount = 19;  // window rows 3-21
constexpr int TraceLineWidth = 20;  // window columns 2-21

// What the trace window shows: the ring entry on its first line, and the line
// counter of the running commands (the current PC's line is window row
// traceRow + 1). The processor reset puts both back.
struct TraceView {
    uint16_t traceFirstShown = 0;
    uint8_t traceRow = 2;
};
inline TraceView traceView;

// How many ring entries lie after the first one shown, (head - traceFirstShown)
// mod 1024.
uint16_t TraceDistance();
// One trace line at window row row: the address, a blank and the instruction
// decoded from the entry's bytes for the entry's processor (" ??" where it would
// run past the end of memory), 20 cells in attribute.
void DrawTraceLine(int row, const machine::TraceEntry& ran, uint8_t attribute);
// Ring entries from first (mod 1024) on window rows 3 onwards; the head's
// position shows the instruction at PC, highlighted, and ends the lines, as do
// 19 lines.
void DrawTraceLines(uint16_t first);
// After a step: the first line moves on as far as needed for the window to end
// with PC's line, and traceRow follows.
void FollowTraceHead();
// Before a run: the newest entries, up to the window's 18 before PC's line.
void ShowNewestTrace();
// The whole window from the ring and traceView: frame (the focus frame while its
// key loop runs), title, marker, header and the lines from traceFirstShown.
void DrawTraceWindow();
// The key loop; takes the focus (activeWindowNumber = 2) and returns the
// key that ended it.
WindowResult RunTraceWindow();

}  // namespace screen
