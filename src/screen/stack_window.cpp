// Placeholder until the stack window is written; only the top-of-stack rule
// is real, because Reset relies on it.
#include "screen/stack_window.h"

#include "machine/machine_state.h"
#include "screen/session.h"

namespace screen {

void SetStackTopFromSp() {
    const uint16_t sp = machine::machineState.sp;
    uint16_t top = sp < 2 ? sp : static_cast<uint16_t>(sp - 2);
    stackTop = top > 0xFFED ? 0xFFED : top;
}

void DrawStackFrame() {}
void DrawStackLines(uint16_t) {}
void RunStackWindow() { pendingKey = 0; }

}  // namespace screen
