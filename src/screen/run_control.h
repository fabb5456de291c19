// The run commands: Step, Over, Go and Nstep, with their screen follow-up.
#pragma once

#include <cstdint>

namespace screen {

// The trace window's line counter: the current PC's line is on window row
// traceRow + 1. Reset puts it back to 2.
inline uint8_t traceRow = 2;

// kind 3 step, 4 step over, 5 free run from a start address, 6 N steps.
// Leaves pendingKey 0 unless a key ended the run.
void RunCommand(int kind);

}  // namespace screen
