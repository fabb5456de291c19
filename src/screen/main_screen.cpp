#include "screen/main_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/cpm_console.h"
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

namespace {

// The cost of the last run command, "+states т/instructions к", empty before
// the first. It gives way before the file name does: it drops the instruction
// count where the status text would lose its end to it, then shows the states
// in thousands or millions ("+6317M т"), and goes altogether where even that
// would cut the name below MinimumName characters.
constexpr std::size_t CostWidth = 15;
constexpr std::size_t MinimumName = 12;

// `room`: what is left after the whole status text; `roomCutting`: what is
// left when the name keeps only its minimum.
std::string_view CostText(const debugger::CommandCost& cost, char (&text)[48], std::size_t room,
                          std::size_t roomCutting) {
    if (!cost.measured) return {};
    const auto states = static_cast<unsigned long long>(cost.tStates);
    int length = std::snprintf(text, sizeof text, "+%llu т/%llu к"_cp866.data(), states,
                               static_cast<unsigned long long>(cost.instructions));
    if (static_cast<std::size_t>(length) <= std::min(CostWidth, room)) return {text, static_cast<std::size_t>(length)};
    const std::size_t fit = std::min(CostWidth, roomCutting);
    length = std::snprintf(text, sizeof text, "+%llu т"_cp866.data(), states);
    if (static_cast<std::size_t>(length) <= fit) return {text, static_cast<std::size_t>(length)};
    struct Unit {
        unsigned long long size;
        std::string_view format;
    };
    static constexpr Unit Units[] = {{1'000ULL, "+%lluk т"_cp866},
                                     {1'000'000ULL, "+%lluM т"_cp866},
                                     {1'000'000'000ULL, "+%lluG т"_cp866}};
    for (const Unit& unit : Units) {
        length = std::snprintf(text, sizeof text, unit.format.data(),
                               (states + unit.size / 2) / unit.size);
        if (static_cast<std::size_t>(length) <= fit) return {text, static_cast<std::size_t>(length)};
    }
    return {};
}

// Row 25 up to column 50: the status text, and the cost right-aligned at its
// end, taking only the room it needs. Built in place: the count calls this
// after every shown step, which must not allocate.
void DrawStatusAndCost(const debugger::Debugger& d) {
    char line[StatusWidth];
    std::size_t used = 0;
    auto append = [&](std::string_view part) {
        const std::size_t n = std::min(part.size(), StatusWidth - used);
        std::memcpy(line + used, part.data(), n);
        used += n;
    };
    append(" Модель Z80 "_cp866);
    // The processor running undocumented instructions is marked for as long as it is on.
    if (d.ProcessorMode() == machine::Mode::Silicon) append(SiliconMarker);
    std::size_t shortest = used;
    if (session.programLoaded) {
        append("   Загpужен файл: "_cp866);
        shortest = std::min<std::size_t>(used + std::min(session.programFileName.size(), MinimumName),
                                         StatusWidth);
        append(session.programFileName);
    }
    // The cost stands one blank after the text where it fits; otherwise the text
    // gives up its end to it, down to the name's minimum.
    char costBuffer[48];
    const auto roomAfter = [](std::size_t n) { return n + 1 < StatusWidth ? StatusWidth - n - 1 : 0; };
    const std::string_view cost = CostText(d.LastCommandCost(), costBuffer, roomAfter(used), roomAfter(shortest));
    const std::size_t textEnd = cost.empty() ? StatusWidth : StatusWidth - cost.size() - 1;
    if (used > textEnd) used = textEnd;
    std::memset(line + used, ' ', StatusWidth - used);
    WholeScreen();
    ui::SetColours(Role::Status);
    ui::WriteAt(1, 25, std::string_view(line, StatusWidth));
    ui::SetColours(Role::Clock);
    ui::WriteAt(StatusWidth + 1 - static_cast<int>(cost.size()), 25, cost);
}

}  // namespace

void DrawStatusLine(const debugger::Debugger& d) {
    DrawStatusAndCost(d);
}

void DrawClockCount(const debugger::Debugger& d) {
    WholeScreen();
    ui::SetColours(Role::Plain);
    ui::WriteAt(52, 25, "F10:");
    // The counter wraps at its own width and is shown signed, whatever that
    // width is; the field is 15 columns, so a longer number keeps its last 15.
    using Signed = std::make_signed_t<machine::TStateCounter>;
    char count[24];
    const int length =
        std::snprintf(count, sizeof count, "%15lld",
                      static_cast<long long>(static_cast<Signed>(machine::theMachine.tStateCounter)));
    ui::SetColours(Role::Clock);
    // Called after every shown step: nothing here may allocate.
    ui::WriteAt(56, 25, std::string_view(count + (length > 15 ? length - 15 : 0), 15));
    ui::WriteAt(71, 25, " тактов"_cp866);
    DrawStatusAndCost(d);
}

void PlaceProgramWindow() {
    ScreenLayout[ProgramRow].x1 = screen::session.symbolsShown ? 16 : 37;
    ProgramWindow.Init(ScreenLayout[ProgramRow]);
}

void DrawMainScreen() {
    PlaceProgramWindow();
    DrawRegisterLabels();
    ProgramWindow.Clear();
    DrawMainFrame(ProgramWindowNumber);
    DrawStackFrame();
}

void RefreshMainScreen(debugger::Debugger& d) {
    PositionListing(d, false, session.viewAddress);
    // Each window draws itself whole; the one with the focus keeps its frame
    // over the shared edges whatever the order.
    DrawRegistersWindow();
    DrawTraceWindow();
    DrawProgramWindow(d);
    DrawStackWindow();
    DrawClockCount(d);
}

void RedrawChangedScreen(debugger::Debugger& d) {
    listingView.stale = true;
    RefreshMainScreen(d);
}

void ResetAndShow(debugger::Debugger& d, bool beep) {
    d.ResetProcessor();
    RestartCpmProgram(d);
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
    session.viewAddress = 0;
    RedrawChangedScreen(d);
}

}  // namespace screen
