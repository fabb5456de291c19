// Placeholder until the stack window is written: the top-of-stack rule, which
// Reset relies on, and the frame.
#include "screen/stack_window.h"

#include "machine/machine_state.h"
#include "screen/layout.h"
#include "screen/session.h"

namespace screen {

void SetStackTopFromSp() {
    const uint16_t sp = machine::machineState.sp;
    uint16_t top = sp < 2 ? sp : static_cast<uint16_t>(sp - 2);
    stackTop = top > 0xFFED ? 0xFFED : top;
}

void DrawStackFrame() {
    StackWindow.Draw();
}
void DrawStackLines(uint16_t) {}
void ShowStackAtSp() {
    SetStackTopFromSp();
    DrawStackLines(stackTop);
}
void RedrawStackIfShown(uint16_t address) {
    if (static_cast<uint16_t>(address - stackTop) < StackLineCount) DrawStackLines(stackTop);
}
void RunStackWindow() {
    pendingKey = 0;
}

}  // namespace screen
