#include "screen/memory_window.h"

#include <string>

#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "screen/block_operations.h"
#include "screen/breakpoint_window.h"
#include "screen/dialogs.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"

namespace screen {

namespace keys = platform::keys;
using platform::operator""_cp866;

namespace {

ui::HexGrid memoryGrid;

// The small square of code page 866.
constexpr char WatchGlyph = '\xFE';

// The breakpoint marker, and a watched cell's marker slot in the watch colour
// (the square where no breakpoint stands).
void MarkMemoryCell(const void* watches, int column, int row, uint16_t address) {
    MarkBreakpointCell(nullptr, column, row, address);
    if (!static_cast<const debugger::MemoryWatches*>(watches)->Covers(address)) return;
    const uint8_t foreground = platform::screen.foreground;
    const uint8_t background = platform::screen.background;
    // A breakpoint's marker stays, in the watch colour.
    const char glyph = machine::IsBreakpoint(address) ? BreakpointGlyph : WatchGlyph;
    ui::SetColours(Role::Watched);
    ui::WriteAt(column - 1, row, std::string_view(&glyph, 1));
    ui::SetColours(foreground, background);
}

// Each returns the key of the last dialog or message box it showed, 0 for none.
uint8_t AddWatch(debugger::MemoryWatches& watches, uint16_t first, uint16_t last) {
    if (watches.Add(first, last)) return 0;
    return ShowError(std::string("Все "_cp866) + std::to_string(debugger::MaxWatches) +
                     std::string(" областей слежения заняты: снимите одну (F4)"_cp866));
}

// F4: the cell's watch off, or a watch on the cell alone.
uint8_t ToggleWatch(debugger::MemoryWatches& watches, uint16_t address) {
    if (watches.RemoveAt(address)) return 0;
    return AddWatch(watches, address, address);
}

// F7: a watch over the given number of bytes from the cell, up to FFFF.
uint8_t PromptWatchRange(debugger::MemoryWatches& watches, uint16_t address) {
    uint16_t length = 1;
    WatchRangeHint.Highlight();
    const DialogResult answer = PromptValue("Длина области слежения"_cp866, 4, length);
    WatchRangeHint.Normal();
    if (!answer || length == 0) return answer.key;
    const uint32_t last = uint32_t{address} + length - 1;
    const uint8_t errorKey =
        AddWatch(watches, address, static_cast<uint16_t>(last > 0xFFFF ? 0xFFFF : last));
    return errorKey != 0 ? errorKey : answer.key;
}

// A dialog's key replaces the window's own; none leaves it.
void TakeKey(uint8_t& key, uint8_t dialogKey) {
    if (dialogKey != 0) key = dialogKey;
}

}  // namespace

void BuildMemoryGrid() {
    ui::GridLayout layout = ui::StandardGridLayout;
    layout.decorated = true;
    memoryGrid.Init(ScreenLayout[MemoryRow], layout,
                    ui::KeySet{keys::Esc, keys::Ins} + GlobalHotKeys + ui::FunctionKeys);
    memoryGrid.SetCellAccess(machine::ReadByte, machine::WriteByte);
}

ui::HexGrid& MemoryGrid() {
    return memoryGrid;
}

WindowResult RunMemoryWindow(debugger::Debugger& d) {
    WindowResult result;
    uint8_t& key = result.key;
    ui::HexGrid& grid = MemoryGrid();
    grid.SetCellDecoration(MarkMemoryCell, &d.watches);
    if (!grid.Open()) return result;
    grid.ShowAt(session.viewAddress);
    DrawMemoryKeyBar();
    DrawPageHint();
    DrawWatchHints();
    // The listing under the window shows breakpoint markers too; it is
    // brought up to date when the window closes.
    bool markersChanged = false;
    do {
        key = grid.EditGrid();
        session.viewAddress = grid.CurrentAddress();
        if (grid.IsModified()) result.changed = true;
        switch (key) {
            case keys::Ins:
                // The grid draws the marker again when its loop resumes.
                machine::ToggleBreakpoint(session.viewAddress);
                markersChanged = true;
                break;
            case keys::F4:
                TakeKey(key, ToggleWatch(d.watches, session.viewAddress));
                grid.ShowAt(session.viewAddress);
                break;
            case keys::F7:
                TakeKey(key, PromptWatchRange(d.watches, session.viewAddress));
                grid.ShowAt(session.viewAddress);
                break;
            case keys::F2:
                PageHint.Highlight();
                TakeKey(key, PromptPage(d.Labels(), session.viewAddress).key);
                PageHint.Normal();
                break;
            case keys::CtrlF8:
                key = HandleMemoryKey(d, key).key;
                markersChanged = true;
                // Toggling there redraws the program listing, which lies
                // partly under this window: draw the whole window again.
                grid.Draw();
                grid.ShowAt(session.viewAddress);
                break;
            default: {
                if (key == keys::F5) markersChanged = true;
                const WindowResult operation = HandleMemoryKey(d, key);
                key = operation.key;
                if (operation.changed) result.changed = true;
                break;
            }
        }
        // A block operation or the page prompt may have changed memory or
        // the address.
        if (ui::FunctionKeys.Contains(key) || key == keys::Enter) grid.ShowAt(session.viewAddress);
    } while (key != keys::Esc && !IsGlobalHotKey(key));
    grid.Close();
    if (markersChanged) result.changed = true;
    return result;
}

}  // namespace screen
