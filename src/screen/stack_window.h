// The stack window: 19 memory bytes from stackTop, coloured against SP.
#pragma once

#include <cstdint>

#include "screen/session.h"

namespace screen {

constexpr int StackLineCount = 19;            // window rows 3-21
constexpr uint16_t HighestStackTop = 0xFFED;  // the last line then shows FFFFh

struct StackView {
    // The address on the stack window's first line, at most FFEDh.
    uint16_t stackTop = 0;
};
inline StackView stackView;

// stackTop = SP - 2; SP itself when SP is below 2; at most FFEDh.
void SetStackTopFromSp();
// Clears the window, draws its frame (the focus frame while its key loop runs),
// title, marker and header.
void DrawStackFrame();
// The whole window: DrawStackFrame, then the lines from stackTop.
void DrawStackWindow();
// Writes the 19 lines from top: white on brown at and above SP, white on blue
// below it.
void DrawStackLines(uint16_t top);
// SetStackTopFromSp, then the lines from there.
void ShowStackAtSp();
// Redraws the lines from stackTop when address is one of the 19 shown.
void RedrawStackIfShown(uint16_t address);
// The key loop; takes the focus (activeWindowNumber = 4) and returns the
// key that ended it, and as changed whether a byte was changed.
WindowResult RunStackWindow();

}  // namespace screen
