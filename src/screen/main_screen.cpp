#include "screen/main_screen.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

#include "debugger/run_loops.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/trace_window.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;

namespace {

constexpr int StatusWidth = 50;
// After the model's name while the silicon processor is chosen (the "p" is Latin).
constexpr std::string_view SiliconMarker = "[Кpисталл]"_cp866;

void WholeScreen() {
    platform::SetActiveRegion(platform::WholeScreen);
}

}  // namespace

void RestorePlainScreen() {
    WholeScreen();
    ui::SetColours(Role::Plain);
    platform::ClearRegion();
    platform::ShowCursor(true);
}

void DrawStatusLine() {
    WholeScreen();
    ui::SetColours(Role::Status);
    ui::WriteAt(1, 25, std::string(StatusWidth, ' '));
    std::string text = std::string(" Модель Z80 "_cp866);
    // The processor running undocumented instructions is marked for as long as it is on.
    if (machine::processorMode == machine::Mode::Silicon) text += std::string(SiliconMarker);
    if (programLoaded) text += std::string("   Загpужен файл: "_cp866) + programFileName;
    // A long path must not run into the clock count from column 52.
    if (text.size() > StatusWidth) text.resize(StatusWidth);
    ui::WriteAt(1, 25, text);
}

void DrawClockCount() {
    WholeScreen();
    ui::SetColours(Role::Plain);
    ui::WriteAt(52, 25, "F10:");
    // The counter wraps at its own width and is shown signed, whatever that
    // width is; the field is 15 columns, so a longer number keeps its last 15.
    using Signed = std::make_signed_t<machine::TStateCounter>;
    char count[24];
    const int length =
        std::snprintf(count, sizeof count, "%15lld",
                      static_cast<long long>(static_cast<Signed>(machine::tStateCounter)));
    ui::SetColours(Role::Clock);
    // Called after every shown step: nothing here may allocate.
    ui::WriteAt(56, 25, std::string_view(count + (length > 15 ? length - 15 : 0), 15));
    ui::WriteAt(71, 25, " тактов"_cp866);
}

void PlaceProgramWindow() {
    ScreenLayout[ProgramRow].x1 = screen::symbolsShown ? 16 : 37;
    ProgramWindow.Init(ScreenLayout[ProgramRow]);
}

void DrawMainScreen() {
    PlaceProgramWindow();
    DrawRegisterLabels();
    ProgramWindow.Clear();
    DrawMainFrame(ProgramWindowNumber);
    DrawStackFrame();
}

void RefreshMainScreen() {
    PositionListing(false, viewAddress, pendingKey);
    // Each window draws itself whole; the one with the focus keeps its frame
    // over the shared edges whatever the order.
    DrawRegistersWindow();
    DrawTraceWindow();
    DrawProgramWindow();
    DrawStackWindow();
    DrawClockCount();
}

void ResetProcessor(bool beep) {
    debugger::ResetProcessor();
    if (beep) {
        // high, low, high: the processor was reset
        for (unsigned hertz : {1200u, 800u, 1200u}) {
            platform::ToneOn(hertz);
            platform::Delay(300);
        }
        platform::ToneOff();
    }
    traceView = {};
    SetStackTopFromSp();
    displayStale = true;
    viewAddress = 0;
    RefreshMainScreen();
}

}  // namespace screen
