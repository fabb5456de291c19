// Every test starts from the defaults of the program's state owners, so a test
// binary passes when run directly, with all its tests in one process, shuffled
// and repeated. Each owner is reset by assigning its default; a new owner is
// added here once.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/main_loop.h"
#include "debugger/debugger.h"
#include "files/settings.h"
#include "machine/hooks.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/breakpoint_window.h"
#include "screen/cpm_console.h"
#include "screen/disk_menu.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/ports_window.h"
#include "screen/profile_window.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace {

void ResetStateOwners() {
    // The built-in headless platform, fresh: a test that installed its own and
    // did not put it back leaves no dangling one for the next.
    platform::InstallPlatform(nullptr);
    platform::screen = {};

    machine::InitialiseMachine();
    machine::stepHooks = machine::NeutralHooks();
    machine::processorMode = machine::Mode::Documented;

    screen::session.symbolsShown = false;

    files::settings = {};
    files::configRead = false;

    debugger::theDebugger.Reset();

    screen::session = {};
    // The windows as built at start-up, from the standard layout (a load with
    // labels moves the program window's edge).
    screen::ScreenLayout = screen::StandardScreenLayout;
    screen::BuildScreenWindows();
    screen::filePicker = {};
    for (ui::KeyHint* hint :
         {&screen::FillHint, &screen::ClearBreakpointsHint, &screen::MoveHint, &screen::SearchHint,
          &screen::PageHint, &screen::ViewAddressHint, &screen::RunToCursorHint, &screen::StepHint,
          &screen::StepOverHint, &screen::StepBackHint, &screen::WatchHint, &screen::WatchRangeHint,
          &screen::ReadFileHint, &screen::WriteFileHint, &screen::WriteTextHint,
          &screen::DirectoryHint, &screen::ScreenTypeHint})
        *hint = {};
    screen::cpmConsole = {};
    ui::refusalBell = {};
    screen::traceView = {};
    screen::runView = {};
    screen::listingView = {};
    screen::stackView = {};
    screen::portsView = {};
    screen::breakpointView = {};
    screen::profileView = {};
    screen::registerCursor = {};

    app::commands = app::StandardCommands;
    app::focusWindows = app::StandardFocusWindows;
}

class FreshState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetStateOwners(); }
};

// Before main: gtest's own main then runs every test with the listener in place.
const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
    return true;
}();

}  // namespace
