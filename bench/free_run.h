// The debugger's own free run (Go) over the ZEXDOC image: Debugger::RunFree with
// the screen's callbacks on the headless platform, the real stop test, trace
// recording and the keyboard test,
// so its speed can be set beside the bare Step loop's.
#pragma once

#include "machine/zexdoc_image.h"

namespace free_run {

// Runs the image with RunFree, stopping at breakpoints on 0000 (the end) and 0005
// (the console call, answered between runs). steps is left 0: the program is the
// same as the bare loop's, so the output and the clock-state total must match and the
// count is the bare one.
zexdoc::RunResult RunFreeOnMachine(const zexdoc::Image& image);

// The whole exerciser as one subroutine stepped over with Over (Debugger::StepOver): a CALL
// at 0050 into it, and the warm boot at 0000 sent back to the return address with
// the caller's SP. Console calls just return, so nothing is printed. tStates is the
// clock-state counter's own 32-bit total, without the four instructions around it,
// to set against the bare run's total.
zexdoc::RunResult RunOverOnMachine(const zexdoc::Image& image);

}  // namespace free_run
