// Placeholder until the trace window is written.
#include "screen/trace_window.h"

#include "screen/session.h"

namespace screen {

void DrawTraceWindow() {}
void RunTraceWindow() { pendingKey = 0; }

}  // namespace screen
