#include "app/main_loop.h"

#include "app/command_line.h"
#include "app/commands.h"
#include "files/config_record.h"
#include "files/disk_menu.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "screen/breakpoint_window.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/memory_window.h"
#include "screen/ports_window.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "tools/edit_compile_window.h"
#include "tools/exit_dialog.h"
#include "tools/title_screen.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "z80text/symbol_table.h"

namespace app {

using platform::operator""_cp866;
using screen::activeWindowNumber;
using screen::menuChoice;
using screen::pendingKey;
namespace key = platform::keys;

namespace {

void ResetCommand() {
    screen::ResetProcessor(true);
    pendingKey = 0;
}

ui::MenuBar mainMenu;

// The menu's commands in bar order; "Break" and "Edit" are appended after the
// first eight, which moves every item (the bar's own layout rule).
void BuildMainMenu() {
    const ui::MenuEntry first[] = {
        {"rAm", "Пpосмотp и pедактиpование памяти (Alt-A)"_cp866},
        {"Ports", "Пpосмотp и pедактиpование поpтов (Alt-P)"_cp866},
        {"Step", "Выполнение шага пpогpаммы (Alt-S)"_cp866},
        {"Over", "Выполнение пpоцедуpы/шага пpогpаммы (Alt-O)"_cp866},
        {"Go", "Запуск пpогpаммы (Alt-G)"_cp866},
        {"Nstep", "Выполнение N шагов пpогpаммы (Alt-N)"_cp866},
        {"Reset", "Сбpос микpопpоцессоpа (Alt-R)"_cp866},
        {"Disk", "Выбоp pабочего диска, чтение/запись файла пpогpаммы (Alt-D)"_cp866},
    };
    mainMenu.Init(ui::MainMenuBarLayout, first);
    mainMenu.Append({"Break", "Задание условий останова(Alt-B)"_cp866});
    mainMenu.Append({"Edit", "Pедактиpование и компиляция текста (Alt-E)"_cp866});
}

// The user-interface objects and the configuration, steps 6-8 of start-up.
void PrepareSettings(const std::vector<std::string>& parameters) {
    files::ReadConfigFile();
    TakeCommandLine(parameters);
    // The record's name field and the session's name are one setting; the
    // command line, when given, wins over the saved one.
    if (screen::commandLineFile) files::config.programFileName.Set(screen::programFileName);
    files::SettleConfigAtStartUp(screen::commandLineFile);
    screen::programFileName = std::string(files::config.programFileName.View());
}

}  // namespace

CommandTable commands = {
    .registersWindow = &screen::RunRegistersWindow,
    .traceWindow = &screen::RunTraceWindow,
    .programWindow = &screen::RunProgramWindow,
    .stackWindow = &screen::RunStackWindow,
    .breakpointWindow = &screen::RunBreakpointWindow,
    .memoryWindow = &screen::RunMemoryWindow,
    .portsWindow = &screen::RunPortsWindow,
    .runCommand = &screen::RunCommand,
    .resetCommand = &ResetCommand,
    .diskMenu = &files::RunDiskMenu,
    .conditionsWindow = &screen::RunConditionsWindow,
    .editCompileWindow = &tools::RunEditCompileWindow,
    .exitDialog = &tools::RunExitDialog,
};

void StartUp(const std::vector<std::string>& parameters) {
    using screen::ColourPalette;
    screen::RestorePlainScreen();
    ui::SetColours(ColourPalette[screen::White], ColourPalette[screen::Blue]);
    platform::ClearRegion();
    tools::ShowTitleScreen();
    platform::ShowCursor(false);

    PrepareSettings(parameters);
    // The stop test reads the break conditions, so after the configuration.
    screen::InstallRunHooks();
    screen::BuildScreenWindows();
    BuildMainMenu();
    files::BuildFilePicker();

    machine::InitialiseMachine();

    platform::SetActiveRegion(platform::WholeScreen);
    ui::SetColours(ColourPalette[screen::White], ColourPalette[screen::Black]);
    platform::ClearRegion();
    screen::DrawStatusLine();
    screen::DrawMainScreen();
    screen::RefreshMainScreen();
}

void MapKey() {
    switch (pendingKey) {
        case key::AltA: menuChoice = 1; break;
        case key::AltP: menuChoice = 2; break;
        case key::AltS:
        case key::F7: menuChoice = 3; break;
        case key::AltO:
        case key::F8: menuChoice = 4; break;
        case key::AltG:
        case key::CtrlF9: menuChoice = 5; break;
        case key::AltN: menuChoice = 6; break;
        case key::AltR: menuChoice = 7; break;
        case key::AltD: menuChoice = 8; break;
        case key::AltB: menuChoice = 9; break;
        case key::AltE:
        case key::F9: menuChoice = 10; break;
        case key::Alt1:
        case key::Alt2:
        case key::Alt3:
        case key::Alt4:
            // Tab moves to the window after activeWindowNumber.
            activeWindowNumber = pendingKey - key::Alt1;
            pendingKey = key::Tab;
            break;
        default: break;
    }
}

namespace {

void FocusNextWindow() {
    switch (activeWindowNumber) {
        case 1:
            // The widened program window covers the trace while symbols are shown.
            if (z80text::symbolsShown)
                commands.programWindow();
            else
                commands.traceWindow();
            break;
        case 2: commands.programWindow(); break;
        case 3: commands.stackWindow(); break;
        default: commands.registersWindow(); break;
    }
}

// Alt-K: the other processor. Every register and byte stays; the listing is
// rebuilt, since the two read undocumented opcodes differently.
void ToggleProcessorMode() {
    using machine::Mode;
    machine::processorMode =
        machine::processorMode == Mode::Silicon ? Mode::Documented : Mode::Silicon;
    screen::DrawStatusLine();
    screen::displayStale = true;
}

void ToggleSymbols() {
    z80text::symbolsShown = !z80text::symbolsShown && z80text::SymbolCount() > 0;
    screen::PlaceProgramWindow();
    screen::ProgramWindow.Draw();
    screen::RefreshMainScreen();
}

// Every command starts with pendingKey 0 and leaves there the key that ended
// it; a command that forgets to cannot make the loop repeat it for ever.
void CarryOutMenuChoice() {
    const uint8_t startKey = pendingKey;
    pendingKey = 0;
    switch (menuChoice) {
        case 0: quitRequested = commands.exitDialog(); break;
        case 1: commands.memoryWindow(); break;
        case 2: commands.portsWindow(); break;
        case 3:
        case 4:
        case 5:
        case 6: commands.runCommand(menuChoice); break;
        case 7: commands.resetCommand(); break;
        case 8: commands.diskMenu(); break;
        case 9:
            pendingKey = startKey;
            commands.conditionsWindow(pendingKey);
            break;
        case 10: commands.editCompileWindow(startKey); break;
        default: break;
    }
}

}  // namespace

void CarryOutKey() {
    if (pendingKey == key::Tab) {
        pendingKey = 0;
        FocusNextWindow();
    } else if (pendingKey == key::CtrlF8) {
        pendingKey = 0;
        commands.breakpointWindow();
    } else if (pendingKey == key::F10) {
        machine::tStateCounter = 0;
        screen::DrawClockCount();
        pendingKey = 0;
    } else if (pendingKey == key::F3) {
        ToggleSymbols();
        pendingKey = 0;
    } else if (pendingKey == key::AltK) {
        ToggleProcessorMode();
        pendingKey = 0;
    } else if (pendingKey == key::Enter || pendingKey == key::Esc ||
               screen::IsGlobalHotKey(pendingKey)) {
        CarryOutMenuChoice();
    }
}

void RunMainLoopPass() {
    platform::SetActiveRegion(platform::WholeScreen);
    mainMenu.Run(menuChoice, pendingKey);
    MapKey();
    CarryOutKey();
    if (screen::displayStale) screen::RefreshMainScreen();
    if (pendingKey != key::Tab) activeWindowNumber = 0;
    if (!screen::IsGlobalHotKey(pendingKey)) pendingKey = 0;
}

void RunMainLoop() {
    while (!quitRequested) RunMainLoopPass();
}

void ShutDown() {
    screen::RestorePlainScreen();
    mainMenu.Done();
    files::config.programFileName.Set(screen::programFileName);
    files::WriteConfigFile(files::filePicker.Path());
}

}  // namespace app

namespace app {

Ending Run(const std::vector<std::string>& parameters) {
    try {
        StartUp(parameters);
        RunMainLoop();
        ShutDown();
    } catch (const ui::ProgramTerminated&) {
        // The reader has already said so on row 25; nothing is written.
        return Ending::Terminated;
    }
    return Ending::Normal;
}

}  // namespace app
