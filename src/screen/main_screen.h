// The fixed main screen: the four main windows, the status line on row 25,
// and the Reset command that clears the processor and redraws them.
#pragma once

#include "debugger/debugger.h"

namespace screen {

// Whole screen active, white on black, cleared, cursor shown.
void RestorePlainScreen();
// Row 25, columns 1-50: " Модель Z80 ", "[Кpисталл]" while the silicon processor
// is chosen, and the loaded file's name.
void DrawStatusLine(const debugger::Debugger& d);
// Row 25 from column 52: "F10:" and the clock-state count in columns 56-70;
// the status line again, for the last command's cost.
void DrawClockCount(const debugger::Debugger& d);
// The program window's left edge by symbolsShown (16 or 37), window rebuilt.
void PlaceProgramWindow();
// The fixed parts: registers labels, empty program window, stack frame.
void DrawMainScreen();
// The listing placed for viewAddress, then every main window drawn whole, and
// the clock.
void RefreshMainScreen(debugger::Debugger& d);
// After a command that changed memory or the machine: the listing starts
// afresh at viewAddress, then RefreshMainScreen.
void RedrawChangedScreen(debugger::Debugger& d);
// Reset: control state cleared, clock and trace emptied, stack top from SP,
// listing rebuilt. beep: the three-tone signal first.
void ResetAndShow(debugger::Debugger& d, bool beep);

}  // namespace screen
