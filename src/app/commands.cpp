#include "app/commands.h"

#include "app/main_loop.h"
#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "screen/cpm_console.h"
#include "screen/breakpoint_window.h"
#include "screen/disk_menu.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/memory_window.h"
#include "screen/ports_window.h"
#include "screen/profile_window.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "tools/edit_compile_window.h"
#include "tools/exit_dialog.h"
#include "z80text/symbol_table.h"

namespace app {

using platform::operator""_cp866;
namespace key = platform::keys;

namespace {

CommandResult FromWindow(screen::WindowResult window) {
    return {.nextKey = window.key, .redraw = window.changed};
}

CommandResult ExitCommand(debugger::Debugger& d, uint8_t) {
    return {.quit = tools::RunExitDialog(d)};
}
CommandResult MemoryCommand(debugger::Debugger& d, uint8_t) {
    return FromWindow(screen::RunMemoryWindow(d));
}
CommandResult PortsCommand(debugger::Debugger&, uint8_t) {
    return {.nextKey = screen::RunPortsWindow()};
}
template <screen::RunKind Kind>
CommandResult RunCommand(debugger::Debugger& d, uint8_t) {
    return {.nextKey = screen::RunCommand(d, Kind)};
}
CommandResult ResetCommand(debugger::Debugger& d, uint8_t) {
    screen::ResetAndShow(d, true);
    return {};
}
// A load resets the processor, which draws the main windows again.
CommandResult DiskCommand(debugger::Debugger& d, uint8_t) {
    return {.nextKey = screen::RunDiskMenu(d)};
}
CommandResult BreakCommand(debugger::Debugger& d, uint8_t) {
    return {.nextKey = screen::RunConditionsWindow(d.conditions)};
}
CommandResult EditCommand(debugger::Debugger& d, uint8_t startKey) {
    return FromWindow(tools::RunEditCompileWindow(d, startKey));
}
CommandResult ProfileCommand(debugger::Debugger& d, uint8_t) {
    return {.nextKey = screen::RunProfileWindow(d)};
}
CommandResult BreakpointsCommand(debugger::Debugger& d, uint8_t) {
    return {.nextKey = screen::RunBreakpointWindow(d)};
}

// Tab moves to the window after activeWindowNumber.
CommandResult NextWindowCommand(debugger::Debugger& d, uint8_t) {
    switch (screen::session.activeWindowNumber) {
        case 1:
            // The widened program window covers the trace while symbols are shown.
            return FromWindow(focusWindows[screen::session.symbolsShown ? 2 : 1](d));
        case 2: return FromWindow(focusWindows[2](d));
        case 3: return FromWindow(focusWindows[3](d));
        default: return FromWindow(focusWindows[0](d));
    }
}

// The listing starts afresh at the view address in its new width.
CommandResult SymbolsCommand(debugger::Debugger& d, uint8_t) {
    screen::session.symbolsShown = !screen::session.symbolsShown && d.Labels().count > 0;
    screen::PlaceProgramWindow();
    screen::ProgramWindow.Draw();
    screen::RedrawChangedScreen(d);
    return {};
}

// The console of the CP/M program as it has written it, until a key.
CommandResult UserScreenCommand(debugger::Debugger& d, uint8_t) {
    screen::ShowUserScreen(d);
    return {};
}

// The profile (Alt-T) adds up what the count does: it starts afresh with it.
CommandResult ClockResetCommand(debugger::Debugger& d, uint8_t) {
    machine::theMachine.tStateCounter = 0;
    d.CurrentProfile().Clear();
    screen::DrawClockCount(d);
    return {};
}

// The other processor. Every register and byte stays; the listing is rebuilt,
// since the two read undocumented opcodes differently.
CommandResult ProcessorCommand(debugger::Debugger& d, uint8_t) {
    using machine::Mode;
    d.SetProcessorMode(d.ProcessorMode() == Mode::Silicon ? Mode::Documented : Mode::Silicon);
    screen::DrawStatusLine(d);
    return {.redraw = true};
}

constexpr ui::KeySet None{};

// clang-format off
constexpr CommandTable Table = {{
    // menu item, description (the bar's texts)                                   keys                   global keys          handler
    {{}, None, None, ExitCommand},
    {{"rAm", "Пpосмотp и pедактиpование памяти (Alt-A)"_cp866},                  {key::AltA},           {key::AltA},           MemoryCommand},
    {{"Ports", "Пpосмотp и pедактиpование поpтов (Alt-P)"_cp866},                {key::AltP},           {key::AltP},           PortsCommand},
    {{"Step", "Выполнение шага пpогpаммы (Alt-S)"_cp866},                        {key::AltS, key::F7},  {key::AltS},           RunCommand<screen::RunKind::Step>},
    {{"Over", "Выполнение пpоцедуpы/шага пpогpаммы (Alt-O)"_cp866},              {key::AltO, key::F8},  {key::AltO},           RunCommand<screen::RunKind::Over>},
    {{"Go", "Запуск пpогpаммы (Alt-G)"_cp866},                                   {key::AltG, key::CtrlF9}, {key::AltG, key::CtrlF9}, RunCommand<screen::RunKind::Go>},
    {{"Nstep", "Выполнение N шагов пpогpаммы (Alt-N)"_cp866},                    {key::AltN},           {key::AltN},           RunCommand<screen::RunKind::Nstep>},
    {{"Reset", "Сбpос микpопpоцессоpа (Alt-R)"_cp866},                           {key::AltR},           {key::AltR},           ResetCommand},
    {{"Disk", "Выбоp pабочего диска, чтение/запись файла пpогpаммы (Alt-D)"_cp866}, {key::AltD},        {key::AltD},           DiskCommand},
    {{"Break", "Задание условий останова(Alt-B)"_cp866},                         {key::AltB},           None,                  BreakCommand},
    {{"Edit", "Pедактиpование и компиляция текста (Alt-E)"_cp866},               {key::AltE, key::F9},  {key::F9},             EditCommand},
    // keys that act at once
    {{}, {key::CtrlF8}, {key::CtrlF8}, BreakpointsCommand},
    {{}, {key::Tab, key::Alt1, key::Alt2, key::Alt3, key::Alt4},
         {key::Tab, key::Alt1, key::Alt2, key::Alt3, key::Alt4}, NextWindowCommand},
    {{}, {key::F3}, None, SymbolsCommand},
    {{}, {key::F10}, None, ClockResetCommand},
    {{}, {key::AltK}, None, ProcessorCommand},
    {{}, {key::AltU}, {key::AltU}, RunCommand<screen::RunKind::StepOut>},
    {{}, {key::AltZ}, {key::AltZ}, RunCommand<screen::RunKind::StepBack>},
    {{}, {key::AltC}, None, UserScreenCommand},
    {{}, {key::AltT}, None, ProfileCommand},
}};
// clang-format on

constexpr ui::KeySet GlobalKeysOf(const CommandTable& table) {
    ui::KeySet keys{key::AltM};  // Alt-M carries out the menu choice again
    for (const Command& c : table) keys = keys + c.global;
    return keys;
}

// The screen keeps its own copy of the global keys, for every window's key
// loop below this layer; it must say what the table says.
static_assert(GlobalKeysOf(Table) == screen::GlobalHotKeys);

}  // namespace

const CommandTable StandardCommands = Table;
CommandTable commands = Table;

const FocusWindows StandardFocusWindows = {
    &screen::RunRegistersWindow, [](debugger::Debugger&) { return screen::RunTraceWindow(); },
    &screen::RunProgramWindow, [](debugger::Debugger&) { return screen::RunStackWindow(); }};
FocusWindows focusWindows = StandardFocusWindows;

}  // namespace app
