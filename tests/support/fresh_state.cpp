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
#include "platform/screen.h"
#include "screen/breakpoint_window.h"
#include "screen/cpm_console.h"
#include "screen/ports_window.h"
#include "screen/profile_window.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "tools/run_program.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace {

void ResetStateOwners() {
    platform::screen = {};

    machine::InitialiseMachine();
    machine::stepHooks = machine::NeutralHooks();
    machine::processorMode = machine::Mode::Documented;

    z80text::symbolTable = {};
    screen::session.symbolsShown = false;

    files::settings = {};
    files::configRead = false;

    debugger::theDebugger.Reset();

    screen::session = {};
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

    tools::lastStartError = 0;
    tools::lastExitStatus = 0;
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
