// The fixed screen: the colour palette, one layout row per window of the
// debugger, and the window objects built once from those rows.
#pragma once

#include <array>
#include <cstdint>

#include "ui/window.h"

namespace screen {

// The 16 text colours by number; backgrounds use 0-7 only.
enum Colour : uint8_t {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGrey = 7,
    DarkGrey = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

// Every colour the program draws in is looked up here, so a different scheme
// is one table away; entry n is colour n.
inline constexpr std::array<uint8_t, 16> ColourPalette = {0, 1, 2,  3,  4,  5,  6,  7,
                                                          8, 9, 10, 11, 12, 13, 14, 15};

constexpr uint8_t Attribute(Colour foreground, Colour background) {
    return static_cast<uint8_t>(ColourPalette[background] * 16 + ColourPalette[foreground]);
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

// The window records. PlaceProgramWindow moves the program window's left edge
// in its row; everything else stays as built.
extern std::array<ui::WindowLayout, LayoutRowCount> ScreenLayout;

// The main windows' own frames; each puts its frame back when the focus
// leaves it. The shared border columns get T-pieces.
inline constexpr ui::FrameStyle RegistersFrame{0xDA, 0xC0, 0xC2, 0xC1, 0xC4, 0xB3};  // ┌└┬┴─│
inline constexpr ui::FrameStyle MiddleFrame{0xC2, 0xC1, 0xC2, 0xC1, 0xC4, 0xB3};  // ┬┴┬┴─│
inline constexpr ui::FrameStyle StackFrame{0xC2, 0xC1, 0xBF, 0xD9, 0xC4, 0xB3};  // ┬┴┐┘─│
inline constexpr ui::FrameStyle FocusFrame = ui::DoubleFrame;  // ╔╚╗╝═║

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
