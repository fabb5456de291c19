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

uint8_t RunPortsWindow() {
    session.portsWindowOpen = true;
    DrawKeyBar();
    ui::HexGrid& grid = PortsGrid();
    if (!grid.Open()) {
        session.portsWindowOpen = false;
        DrawKeyBar();
        return 0;
    }
    grid.ShowAt(portsView.portViewAddress);
    platform::KeyCode key = 0;
    do {
        key = grid.EditGrid();
        portsView.portViewAddress = grid.CurrentAddress();
    } while (key != platform::keys::Esc && !IsGlobalHotKey(key));
    grid.Close();
    session.portsWindowOpen = false;
    return key;
}

}  // namespace screen
