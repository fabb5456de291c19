#include "tools/exit_dialog.h"

#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "tools/shell.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace tools {

using platform::operator""_cp866;

namespace {

constexpr int Left = 32;  // 38 - 12 / 2, from the first item's 12 characters
constexpr int Top = 11;
constexpr int ItemWidth = 14;

// Items are rows 12 and 13; the highlight spans the inside of the frame.
void PaintItem(int item, uint8_t attribute) {
    platform::ChangeAttributes(Left + 1, Top + 1 + item, ItemWidth, attribute);
}

}  // namespace

bool RunExitDialog(debugger::Debugger& d) {
    ui::Window dialog;
    dialog.Init(ui::WindowLayout{
        .x1 = Left,
        .y1 = Top,
        .x2 = Left + 12 + 3,
        .y2 = Top + 3,
        .textColour = ui::ForegroundOf(ui::Role::Error),
        .background = ui::BackgroundOf(ui::Role::Error),
        .titleColour = ui::ForegroundOf(ui::Role::Error),
        .frame = ui::DoubleFrame,
        .framed = true,
        .title = {},
    });
    if (!dialog.Open()) return false;
    ui::WriteAt(3, 2, "Конец pаботы"_cp866);
    ui::WriteAt(3, 3, "MS DOS ");

    int selected = 0;
    uint8_t k = 0;
    do {
        PaintItem(selected, ui::AttributeOf(ui::Role::Field));
        k = ui::UpperCaseKey(ui::ReadKeyCode());
        PaintItem(selected, ui::AttributeOf(ui::Role::Error));
        if (k == platform::keys::Up || k == platform::keys::Down) selected ^= 1;
    } while (k != platform::keys::Enter && k != platform::keys::Esc);
    dialog.Close();

    if (k != platform::keys::Enter) return false;
    if (selected == 0) return true;
    RunShell(d);
    return false;
}

}  // namespace tools
