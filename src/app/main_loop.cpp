#include "app/main_loop.h"

#include <array>

#include "app/command_line.h"
#include "app/commands.h"
#include "debugger/debugger.h"
#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "screen/disk_menu.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/session.h"
#include "tools/title_screen.h"
#include "tools/tool_commands.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "z80text/symbol_table.h"

namespace app {

using platform::operator""_cp866;
namespace key = platform::keys;

namespace {

ui::MenuBar mainMenu;

// The bar's items from the command table, in bar order.
void BuildMainMenu() {
    std::array<ui::MenuEntry, FirstBarItems> first;
    for (int row = 1; row <= FirstBarItems; ++row) first[row - 1] = commands[row].item;
    mainMenu.Init(ui::MainMenuBarLayout, first);
    for (int row = FirstBarItems + 1; row <= LastMenuItem; ++row)
        mainMenu.Append(commands[row].item);
}

// The configuration and the command line: the saved settings, with the name
// given on the command line in place of the saved one.
void PrepareSettings(debugger::Debugger& d, const std::vector<std::string>& parameters) {
    files::ReadConfigFile();
    TakeCommandLine(parameters);
    // The record's name field and the session's name are one setting; the
    // command line, when given, wins over the saved one. A name the field cannot
    // hold as it is leaves the field empty rather than cut or converted.
    if (screen::session.commandLineFile) {
        files::settings.programFileName = screen::RecordedProgramFileName();
    }
    files::SettleConfigAtStartUp(screen::session.commandLineFile);
    if (!files::configRead) tools::ChooseDefaultTools();
    if (!screen::session.commandLineFile) {
        screen::session.programFileName = files::settings.programFileName;
    }
    d.conditions = debugger::LoadBreakSettings(files::settings.breakConditions);
}

}  // namespace

void StartUp(debugger::Debugger& d, const std::vector<std::string>& parameters) {
    screen::RestorePlainScreen();
    ui::SetColours(ui::Role::Text);
    platform::ClearRegion();
    tools::ShowTitleScreen();
    platform::ShowCursor(false);

    PrepareSettings(d, parameters);
    screen::BuildScreenWindows();
    BuildMainMenu();
    screen::BuildFilePicker();

    machine::InitialiseMachine();
    // The profile window (Alt-T) shows where the runs went since the count was
    // zeroed; the runs pay for it with about half their speed.
    d.SetProfiling(true);

    platform::SetActiveRegion(platform::WholeScreen);
    ui::SetColours(ui::Role::Plain);
    platform::ClearRegion();
    screen::DrawStatusLine(d);
    screen::DrawMainScreen();
    screen::RefreshMainScreen(d);
}

uint8_t MapKey(uint8_t pressed) {
    if (pressed >= key::Alt1 && pressed <= key::Alt4) {
        // Tab moves to the window after activeWindowNumber.
        screen::session.activeWindowNumber = pressed - key::Alt1;
        return key::Tab;
    }
    for (int row = 1; row <= LastMenuItem; ++row) {
        if (commands[static_cast<std::size_t>(row)].keys.Contains(pressed)) {
            screen::session.menuChoice = row;
            break;
        }
    }
    return pressed;
}

namespace {

CommandResult CarryOut(debugger::Debugger& d, int row, uint8_t startKey) {
    return commands[static_cast<std::size_t>(row)].handler(d, startKey);
}

}  // namespace

CommandResult CarryOutKey(debugger::Debugger& d, uint8_t pressed) {
    int& stepOutChoice = screen::session.stepOutChoice;
    for (int row = LastMenuItem + 1; row < CommandCount; ++row) {
        if (commands[static_cast<std::size_t>(row)].keys.Contains(pressed)) {
            stepOutChoice = row == StepOut ? screen::session.menuChoice : -1;
            return CarryOut(d, row, pressed);
        }
    }
    if (pressed == key::Enter && stepOutChoice == screen::session.menuChoice)
        return CarryOut(d, StepOut, pressed);
    if (pressed == key::Enter || pressed == key::Esc || screen::IsGlobalHotKey(pressed)) {
        stepOutChoice = -1;
        if (screen::session.menuChoice >= 0 && screen::session.menuChoice <= LastMenuItem)
            return CarryOut(d, screen::session.menuChoice, pressed);
    }
    return {.nextKey = pressed};
}

CommandResult RunMainLoopPass(debugger::Debugger& d, uint8_t carriedKey) {
    platform::SetActiveRegion(platform::WholeScreen);
    uint8_t pressed = carriedKey;
    pressed = mainMenu.Run(screen::session.menuChoice, pressed);
    CommandResult result = CarryOutKey(d, MapKey(pressed));
    if (result.redraw) screen::RedrawChangedScreen(d);
    if (result.nextKey != key::Tab) screen::session.activeWindowNumber = 0;
    if (!screen::IsGlobalHotKey(result.nextKey)) result.nextKey = 0;
    return result;
}

void RunMainLoop(debugger::Debugger& d) {
    uint8_t carriedKey = 0;
    for (;;) {
        const CommandResult result = RunMainLoopPass(d, carriedKey);
        if (result.quit) return;
        carriedKey = result.nextKey;
    }
}

int ShutDown(debugger::Debugger& d) {
    screen::RestorePlainScreen();
    mainMenu.Done();
    files::settings.programFileName = screen::RecordedProgramFileName();
    debugger::StoreBreakSettings(d.conditions, files::settings.breakConditions);
    return files::WriteConfigFile(screen::filePicker.Path()).error;
}

}  // namespace app

namespace app {

RunEnding Run(debugger::Debugger& d, const std::vector<std::string>& parameters) {
    try {
        StartUp(d, parameters);
        RunMainLoop(d);
        return {.ending = Ending::Normal, .settingsError = ShutDown(d)};
    } catch (const ui::ProgramTerminated&) {
        // The reader has already said so on row 25; nothing is written.
        return {.ending = Ending::Terminated};
    }
}

}  // namespace app
