// Breakpoints by address (Ctrl-F8), the break-conditions window (Break) and the
// breakpoint marker of the memory grid.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "debugger/break_settings.h"
#include "debugger/debugger.h"

namespace screen {

// The labels the condition window shows and the stop message quotes, by entry.
inline constexpr std::array<const char*, 11> ConditionLabels = {
    "PSW=", "ACC=", "  C=", "  B=", "  E=", "  D=", "  L=", "  H=", " SP=", " IX=", " IY="};
// The entry's value as 4 hexadecimal digits for a word entry, 2 (its low byte) otherwise.
std::string ConditionText(const debugger::BreakSettings& conditions, int index);

struct BreakpointView {
    // The address the breakpoint window showed last; offered when it opens again.
    uint16_t breakpointAddress = 0x0000;
};
inline BreakpointView breakpointView;

// Sets and clears breakpoints by address; returns its ending key (0 for Esc
// and for Ctrl-F8, which only closes the window).
uint8_t RunBreakpointWindow(debugger::Debugger& d);
// Edits the break conditions given; returns the key that ended it (always Esc).
uint8_t RunConditionsWindow(debugger::BreakSettings& conditions);
// The triangle that marks a breakpoint in the memory grid.
constexpr char BreakpointGlyph = '\x10';
// The memory grid's cell decoration: the triangle one column left of a cell
// whose address carries a breakpoint, a blank otherwise, in the current colours.
void MarkBreakpointCell(const void* context, int column, int row, uint16_t address);

}  // namespace screen
