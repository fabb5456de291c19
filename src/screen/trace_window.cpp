// Placeholder until the trace window is written: the frame only.
#include "screen/trace_window.h"

#include "screen/layout.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace screen {

void DrawTraceWindow() {
    // The widened program window covers the trace while symbols are shown.
    if (!z80text::symbolsShown) TraceWindow.Draw();
}
void RunTraceWindow() {
    pendingKey = 0;
}

}  // namespace screen
