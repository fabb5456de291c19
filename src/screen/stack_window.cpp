#include "screen/stack_window.h"

#include <array>
#include <string>
#include <string_view>

#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"

namespace screen {

namespace keys = platform::keys;
using platform::operator""_cp866;

namespace {

constexpr int FirstLineRow = 3;  // window row of line 0
constexpr int LineColumn = 2;
constexpr int ByteColumn = 8;  // the byte's two digits, after the address and two blanks
constexpr int PageLines = 12;

// At and above SP the bytes are the occupied stack.
Role LineRole(uint16_t address) {
    return address >= machine::theMachine.machineState.sp ? Role::UsedStack : Role::Text;
}

// Line index (0-18) showing address, written in the colours of its place
// against SP; the window must be active.
void DrawStackLine(int index, uint16_t address) {
    std::array<char, 8> line{};
    for (int i = 0; i < 4; ++i)
        line[i] = ui::NibbleToHexDigit(static_cast<uint8_t>(address >> (12 - 4 * i)));
    line[4] = line[5] = ' ';
    const uint8_t value = machine::ReadByte(address);
    line[6] = ui::NibbleToHexDigit(value >> 4);
    line[7] = ui::NibbleToHexDigit(value);
    platform::WriteRelative(LineColumn, FirstLineRow + index, {line.data(), line.size()},
                            ui::AttributeOf(LineRole(address)));
}

// The lines' rectangle inside the frame, in screen positions.
platform::Rect LinesRectangle() {
    const ui::WindowLayout& w = StackWindow.layout;
    return {w.x1 + 1, w.y1 + FirstLineRow - 1, w.x2 - 1, w.y1 + FirstLineRow + StackLineCount - 2};
}

}  // namespace

void SetStackTopFromSp() {
    const uint16_t sp = machine::theMachine.machineState.sp;
    const uint16_t top = sp < 2 ? sp : static_cast<uint16_t>(sp - 2);
    stackView.stackTop = top > HighestStackTop ? HighestStackTop : top;
}

void DrawStackFrame() {
    StackWindow.Clear();
    DrawMainFrame(StackWindowNumber);
    platform::WriteRelative(LineColumn, 2, "Адp. Код"_cp866, ui::AttributeOf(Role::Header));
}

void DrawStackLines(uint16_t top) {
    StackWindow.Activate();
    for (int i = 0; i < StackLineCount; ++i) DrawStackLine(i, static_cast<uint16_t>(top + i));
}

void DrawStackWindow() {
    DrawStackFrame();
    DrawStackLines(stackView.stackTop);
}

void ShowStackAtSp() {
    SetStackTopFromSp();
    DrawStackLines(stackView.stackTop);
}

void RedrawStackIfShown(uint16_t address) {
    if (static_cast<uint16_t>(address - stackView.stackTop) < StackLineCount)
        DrawStackLines(stackView.stackTop);
}

WindowResult RunStackWindow() {
    session.activeWindowNumber = StackWindowNumber;
    session.focusedWindow = StackWindowNumber;
    DrawKeyBar();
    DrawMainFrame(StackWindowNumber);
    platform::ShowCursor(true);

    const ui::KeySet endKeys = GlobalHotKeys + ui::NavigationKeys;
    // Reused for every line: the editor reserves its room once, not per key.
    std::string text;
    int r = 1;  // edit line, 1-19
    WindowResult result;
    uint8_t& key = result.key;
    do {
        const auto a = static_cast<uint16_t>(stackView.stackTop + r - 1);
        const uint8_t before = machine::ReadByte(a);
        StackWindow.Activate();
        ui::SetColours(LineRole(a));
        platform::SetCursor(ByteColumn, FirstLineRow + r - 1);
        text.assign(ui::ByteToHex(before));
        key = ui::EditField(text, ui::HexDigitKeys, endKeys);

        // Passing over a line rewrites its byte too; an emptied field stores 00.
        const auto value = static_cast<uint8_t>(ui::HexToWord(text));
        machine::WriteByte(a, value);
        // The field may show a single digit: put the byte back in its two.
        DrawStackLine(r - 1, a);
        // The byte may also be code in the listing.
        if (value != before) result.changed = true;

        switch (key) {
            case keys::Up:
            case keys::Left:
                if (r > 1) {
                    --r;
                } else if (stackView.stackTop > 0) {
                    --stackView.stackTop;
                    platform::ScrollDown(LinesRectangle());
                    DrawStackLine(0, stackView.stackTop);
                }
                break;
            case keys::Down:
            case keys::Right:
                if (r < StackLineCount) {
                    ++r;
                } else if (stackView.stackTop < HighestStackTop) {
                    ++stackView.stackTop;
                    platform::ScrollUp(LinesRectangle());
                    DrawStackLine(StackLineCount - 1,
                                  static_cast<uint16_t>(stackView.stackTop + StackLineCount - 1));
                }
                break;
            case keys::PgUp:
                if (r > PageLines) {
                    r -= PageLines;
                } else if (stackView.stackTop > 0) {
                    stackView.stackTop =
                        stackView.stackTop <= PageLines
                            ? 0
                            : static_cast<uint16_t>(stackView.stackTop - PageLines);
                    r = 1;
                    DrawStackLines(stackView.stackTop);
                }
                break;
            case keys::PgDn:
                // From line 6 on the view pages, although lines 6 and 7 could
                // still move the cursor down by 12: the two keys are not mirrors.
                if (r < 6) {
                    r += PageLines;
                } else if (stackView.stackTop < HighestStackTop) {
                    stackView.stackTop =
                        stackView.stackTop >= HighestStackTop - PageLines
                            ? HighestStackTop
                            : static_cast<uint16_t>(stackView.stackTop + PageLines);
                    r = StackLineCount;
                    DrawStackLines(stackView.stackTop);
                }
                break;
            case keys::Home:
                r = 1;
                ShowStackAtSp();
                break;
            case keys::End:
                r = StackLineCount;
                stackView.stackTop = HighestStackTop;
                DrawStackLines(stackView.stackTop);
                break;
            default: break;
        }
    } while (key != keys::Esc && !IsGlobalHotKey(key));

    platform::ShowCursor(false);
    session.focusedWindow = 0;
    DrawMainFrame(StackWindowNumber);
    return result;
}

}  // namespace screen
