// Placeholder until the registers window is written: the frame only, and
// no key handed back.
#include "screen/registers_window.h"

#include "screen/layout.h"
#include "screen/session.h"

namespace screen {

void DrawRegisterLabels() {
    RegistersWindow.Draw();
}
void DrawRegisterValues() {}
void DrawFlagFields() {}
RegisterText RegisterFieldText(int, int) {
    return {};
}
void SetRegisterField(int, int, uint16_t) {}
const std::array<RegisterFieldRow, RegisterFieldRows> RegisterFieldTable{};
void RunRegistersWindow() {
    pendingKey = 0;
}

}  // namespace screen
