// Placeholder bodies until the trace window lands (next commit).
#include "screen/trace_window.h"

#include "screen/session.h"

namespace screen {

uint16_t TraceDistance() { return 0; }
void DrawTraceLine(int, uint16_t, uint8_t) {}
void DrawTraceLines(uint16_t) {}
void DrawTraceWindow() {}
void RunTraceWindow() { pendingKey = 0; }

}  // namespace screen
