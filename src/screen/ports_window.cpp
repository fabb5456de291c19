#include "screen/ports_window.h"

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/hex_grid.h"

namespace screen {

namespace {

// Built on first use and kept, so its cursor and page live as long as the run.
ui::HexGrid& PortsGrid() {
    static ui::HexGrid grid = [] {
        ui::HexGrid g;
        g.Init(ScreenLayout[PortsRow], ui::StandardGridLayout,
               ui::KeySet{platform::keys::Esc} + GlobalHotKeys);
        // The port space itself: no input prompt, no effect beyond the store.
        g.SetCellAccess(machine::ReadPort, machine::WritePort);
        return g;
    }();
    return grid;
}

}  // namespace

void RunPortsWindow() {
    pendingKey = 0;
    portsWindowOpen = true;
    DrawKeyBar();
    ui::HexGrid& grid = PortsGrid();
    if (!grid.Open()) {
        portsWindowOpen = false;
        DrawKeyBar();
        return;
    }
    grid.ShowAt(portViewAddress);
    do {
        platform::KeyCode key = 0;
        grid.EditGrid(key);
        pendingKey = key;
        portViewAddress = grid.CurrentAddress();
    } while (pendingKey != platform::keys::Esc && !IsGlobalHotKey(pendingKey));
    grid.Close();
    portsWindowOpen = false;
}

}  // namespace screen
