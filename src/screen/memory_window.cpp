#include "screen/memory_window.h"

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "screen/block_operations.h"
#include "screen/breakpoint_window.h"
#include "screen/dialogs.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/keyboard.h"

namespace screen {

namespace keys = platform::keys;

namespace {
ui::HexGrid memoryGrid;
}

void BuildMemoryGrid() {
    ui::GridLayout layout = ui::StandardGridLayout;
    layout.decorated = true;
    memoryGrid.Init(ScreenLayout[MemoryRow], layout,
                    ui::KeySet{keys::Esc, keys::Ins} + GlobalHotKeys + ui::FunctionKeys);
    memoryGrid.SetCellAccess(machine::ReadByte, machine::WriteByte);
    memoryGrid.SetCellDecoration(MarkBreakpointCell);
}

ui::HexGrid& MemoryGrid() {
    return memoryGrid;
}

void RunMemoryWindow() {
    pendingKey = 0;
    ui::HexGrid& grid = MemoryGrid();
    if (!grid.Open()) return;
    grid.ShowAt(viewAddress);
    DrawMemoryKeyBar();
    DrawPageHint();
    // The listing under the window shows breakpoint markers too; it is
    // brought up to date when the window closes.
    bool markersChanged = false;
    do {
        platform::KeyCode key = 0;
        grid.EditGrid(key);
        pendingKey = key;
        viewAddress = grid.CurrentAddress();
        if (grid.IsModified()) displayStale = true;
        switch (pendingKey) {
            case keys::Ins:
                // The grid draws the marker again when its loop resumes.
                machine::ToggleBreakpoint(viewAddress);
                markersChanged = true;
                break;
            case keys::F2:
                PageHint.Highlight();
                PromptPage(viewAddress);
                PageHint.Normal();
                break;
            case keys::CtrlF8:
                HandleMemoryKey(pendingKey);
                markersChanged = true;
                // Toggling there redraws the program listing, which lies
                // partly under this window: draw the whole window again.
                grid.Draw();
                grid.ShowAt(viewAddress);
                break;
            default:
                if (pendingKey == keys::F5) markersChanged = true;
                HandleMemoryKey(pendingKey);
                break;
        }
        // A block operation or the page prompt may have changed memory or
        // the address.
        if (ui::FunctionKeys.Contains(pendingKey) || pendingKey == keys::Enter)
            grid.ShowAt(viewAddress);
    } while (pendingKey != keys::Esc && !IsGlobalHotKey(pendingKey));
    grid.Close();
    if (markersChanged) displayStale = true;
}

}  // namespace screen
