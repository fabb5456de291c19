// The fixed screen: one layout row per window of the debugger, and the window objects built once
// from those rows.
#pragma once

#include <array>
#include <cstdint>

#include "ui/palette.h"
#include "ui/window.h"

namespace screen {

using ui::Role;

// A window record whose text and frame are drawn in role text and its title in
// role title, on text's background.
constexpr ui::WindowLayout MakeWindowLayout(int x1, int y1, int x2, int y2, Role text, Role title,
                                            const ui::FrameStyle& frame, bool framed = true) {
    return ui::WindowLayout{
        .x1 = static_cast<uint8_t>(x1),
        .y1 = static_cast<uint8_t>(y1),
        .x2 = static_cast<uint8_t>(x2),
        .y2 = static_cast<uint8_t>(y2),
        .textColour = ui::ForegroundOf(text),
        .background = ui::BackgroundOf(text),
        .titleColour = ui::ForegroundOf(title),
        .frame = frame,
        .framed = framed,
        .title = {},
    };
}

enum LayoutRow : int {
    RegistersRow,
    TraceRow,
    ProgramRow,
    StackRow,
    MemoryRow,
    PortsRow,
    BreakpointRow,
    BreakConditionsRow,
    EditCompileRow,
    BottomAreaRow,
    InputBoxRow,
    LayoutRowCount,
};

// The window records: ScreenLayout starts as StandardScreenLayout;
// PlaceProgramWindow moves the program window's left edge in its row, and
// everything else stays as built.
extern const std::array<ui::WindowLayout, LayoutRowCount> StandardScreenLayout;
extern std::array<ui::WindowLayout, LayoutRowCount> ScreenLayout;

// The main windows' own frames; each puts its frame back when the focus
// leaves it. The shared border columns get T-pieces.
inline constexpr ui::FrameStyle RegistersFrame{0xDA, 0xC0, 0xC2, 0xC1, 0xC4, 0xB3};  // ┌└┬┴─│
inline constexpr ui::FrameStyle MiddleFrame{0xC2, 0xC1, 0xC2, 0xC1, 0xC4, 0xB3};  // ┬┴┬┴─│
inline constexpr ui::FrameStyle StackFrame{0xC2, 0xC1, 0xBF, 0xD9, 0xC4, 0xB3};  // ┬┴┐┘─│
inline constexpr ui::FrameStyle FocusFrame = ui::DoubleFrame;  // ╔╚╗╝═║

// The main windows by number: Alt-1 ... Alt-4, the "[n]" markers, the focus.
enum MainWindowNumber : int {
    RegistersWindowNumber = 1,
    TraceWindowNumber = 2,
    ProgramWindowNumber = 3,
    StackWindowNumber = 4,
};

// The program's window objects, built from their rows by BuildScreenWindows.
// The memory and ports hex grids and the breakpoint window build their own
// from ScreenLayout[MemoryRow], [PortsRow] and [BreakpointRow].
inline ui::Window RegistersWindow;
inline ui::Window TraceWindow;
inline ui::Window ProgramWindow;
inline ui::Window StackWindow;
inline ui::Window BottomArea;
inline ui::Window InputBox;
inline ui::Window BreakConditionsWindow;
inline ui::Window EditCompileWindow;

void BuildScreenWindows();

}  // namespace screen
