#include "screen/ports_window.h"

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/hex_grid.h"

namespace screen {

namespace {

// Built at start-up and kept, so its cursor and page live as long as the run.
ui::HexGrid portsGrid;

ui::HexGrid& PortsGrid() {
    return portsGrid;
}

}  // namespace

void BuildPortsGrid() {
    portsGrid.Init(ScreenLayout[PortsRow], ui::StandardGridLayout,
                   ui::KeySet{platform::keys::Esc} + GlobalHotKeys);
    // The port space itself: no input prompt, no effect beyond the store.
    portsGrid.SetCellAccess(machine::ReadPort, machine::WritePort);
}

void RunPortsWindow() {
    pendingKey = 0;
    session.portsWindowOpen = true;
    DrawKeyBar();
    ui::HexGrid& grid = PortsGrid();
    if (!grid.Open()) {
        session.portsWindowOpen = false;
        DrawKeyBar();
        return;
    }
    grid.ShowAt(portsView.portViewAddress);
    do {
        platform::KeyCode key = 0;
        grid.EditGrid(key);
        pendingKey = key;
        portsView.portViewAddress = grid.CurrentAddress();
    } while (pendingKey != platform::keys::Esc && !IsGlobalHotKey(pendingKey));
    grid.Close();
    session.portsWindowOpen = false;
}

}  // namespace screen
