#include "screen/breakpoint_window.h"

#include <string>
#include <type_traits>

#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/dialogs.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "ui/hex_grid.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "ui/window.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;
namespace keys = platform::keys;

namespace {

constexpr char CheckMark = '\xFB';

// The window widens with the program window while symbols are shown, so the
// listing line with its label column fits.
ui::WindowLayout BreakpointWindowLayout() {
    ui::WindowLayout layout = ScreenLayout[BreakpointRow];
    layout.x1 = screen::session.symbolsShown ? 19 : 24;
    layout.x2 = screen::session.symbolsShown ? 64 : 59;
    return layout;
}

void WriteConditionMark(const debugger::BreakSettings& conditions, int index) {
    ui::SetColours(Role::Dialog);
    const bool on = conditions.conditions[static_cast<std::size_t>(index)].enabled;
    ui::WriteAt(5, index + 2, std::string(1, on ? CheckMark : ' '));
}

}  // namespace

std::string ConditionText(const debugger::BreakSettings& conditions, int index) {
    const debugger::BreakCondition& c = conditions.conditions[static_cast<std::size_t>(index)];
    return debugger::IsWordCondition(index) ? ui::WordToHex(c.value)
                                            : ui::ByteToHex(static_cast<uint8_t>(c.value));
}

uint8_t RunBreakpointWindow(debugger::Debugger& d) {
    ui::Window breakpointWindow;
    breakpointWindow.Init(BreakpointWindowLayout());
    breakpointWindow.Open();
    const ui::WindowLayout& w = breakpointWindow.layout;
    const int innerWidth = w.x2 - w.x1 - 3;
    ui::SetColours(Role::Dialog);
    ui::WriteAt(3, 2, "Адpес: "_cp866);
    ui::WriteAt(7, 5, "(Ins - установка/сбpос КТ)"_cp866);
    const ui::KeySet endKeys = GlobalHotKeys + ui::KeySet{keys::Enter, keys::Esc, keys::Ins};
    bool changed = false;
    uint8_t key = 0;
    do {
        std::string text = ui::WordToHex(breakpointView.breakpointAddress);
        uint16_t lineAddress = breakpointView.breakpointAddress;
        std::string line = ListingLineText(d, lineAddress);
        line.resize(static_cast<std::size_t>(innerWidth), ' ');
        ui::SetColours(Role::Text);
        ui::WriteAt(3, 3, line);
        ui::SetColours(Role::CurrentLine);
        platform::ShowCursor(true);
        key = ui::EditLine(text, AddressFieldWidth, 10, 2, AddressKeys, endKeys);
        platform::ShowCursor(false);
        // A label of the program names its address too; a text that names
        // nothing keeps the address shown and beeps.
        if (const auto address = AddressOfText(d.Labels(), text)) {
            breakpointView.breakpointAddress = *address;
        } else {
            ui::Beep();
            continue;
        }
        if (key == keys::Ins) {
            machine::ToggleBreakpoint(breakpointView.breakpointAddress);
            changed = true;
        }
    } while (key != keys::Esc && !IsGlobalHotKey(key));
    if (key == keys::Esc || key == keys::CtrlF8) key = 0;
    breakpointWindow.Close();
    // After the close: the background it puts back still holds the old markers.
    if (changed) RefreshListing(d);
    return key;
}

uint8_t RunConditionsWindow(debugger::BreakSettings& conditions) {
    DrawConditionsKeyBar();
    BreakConditionsWindow.Open();
    ui::SetColours(Role::DialogLabel);
    for (int k = 0; k < debugger::BreakConditionCount; ++k)
        ui::WriteAt(6, k + 2, ConditionLabels[static_cast<std::size_t>(k)]);
    for (int k = 0; k < debugger::BreakConditionCount; ++k) {
        WriteConditionMark(conditions, k);
        ui::WriteAt(10, k + 2, ConditionText(conditions, k));
    }
    platform::ShowCursor(true);
    int r = 0;
    uint8_t key = 0;
    do {
        std::string text = ConditionText(conditions, r);
        ui::SetColours(Role::Dialog);
        key = ui::EditLineOverwrite(text, static_cast<int>(text.size()), 10, r + 2,
                                    ui::HexDigitKeys, ui::NavigationKeys);
        debugger::BreakCondition& c = conditions.conditions[static_cast<std::size_t>(r)];
        c.value = ui::HexToWord(text);
        if (key == keys::Enter) {
            c.enabled = !c.enabled;
            WriteConditionMark(conditions, r);
        } else if (key == keys::Up) {
            r = r == 0 ? debugger::BreakConditionCount - 1 : r - 1;
        } else if (key == keys::Down) {
            r = r == debugger::BreakConditionCount - 1 ? 0 : r + 1;
        }
    } while (key != keys::Esc);
    platform::ShowCursor(false);
    BreakConditionsWindow.Close();
    return key;
}

static_assert(std::is_same_v<decltype(&MarkBreakpointCell), ui::HexGrid::DecorateCellFunction>,
              "the memory grid calls MarkBreakpointCell as its cell decoration");

void MarkBreakpointCell(const void*, int column, int row, uint16_t address) {
    ui::WriteAt(column - 1, row,
                std::string(1, machine::IsBreakpoint(address) ? BreakpointGlyph : ' '));
}

}  // namespace screen
