// The program's colours by role. A call site names what it draws (a title, the
// line at PC, a lit hint); this table alone says in which colours, so another
// scheme is one table away.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ui {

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

enum class Role : uint8_t {
    Text,         // the main windows' frames, text and lines
    Title,        // their titles, labels and markers
    Header,       // column headers over a window's lines
    CurrentLine,  // the line of the instruction at PC
    UsedStack,    // stack bytes at and above SP
    Dialog,       // dialogs, prompts, information boxes, the key bar
    DialogLabel,  // names inside a dialog, marked files
    Field,        // the field being edited, the button with the focus
    Cursor,       // the file picker's entry under the cursor
    Hint,         // a function-key hint
    LitHint,      // a hint while its action runs
    Error,        // error boxes and the exit dialog
    ErrorFrame,   // an error box's frame
    Menu,         // the menu bar
    MenuChoice,   // the menu bar's chosen item
    Status,       // the status line
    Clock,        // the clock-state count
    Plain,        // the plain screen and the tools' output line
    Shadow,       // a pop-up's shadow (the characters under it stay)
    Watched,      // the marker of a watched memory cell
    Count,
};

struct ColourPair {
    Colour foreground;
    Colour background;
};

inline constexpr std::array<ColourPair, static_cast<std::size_t>(Role::Count)> Palette = {{
    {White, Blue},        // Text
    {Yellow, Blue},       // Title
    {Yellow, Red},        // Header
    {Black, Green},       // CurrentLine
    {White, Brown},       // UsedStack
    {Black, LightGrey},   // Dialog
    {Yellow, LightGrey},  // DialogLabel
    {Black, Cyan},        // Field
    {Yellow, Green},      // Cursor
    {Black, LightGrey},   // Hint
    {LightCyan, Red},     // LitHint
    {White, Red},         // Error
    {Black, Red},         // ErrorFrame
    {White, Black},       // Menu
    {Black, LightGrey},   // MenuChoice
    {LightCyan, Black},   // Status
    {Yellow, Red},        // Clock
    {White, Black},       // Plain
    {White, Black},       // Shadow
    {LightRed, Blue},     // Watched
}};

constexpr ColourPair ColoursOf(Role role) {
    return Palette[static_cast<std::size_t>(role)];
}
constexpr Colour ForegroundOf(Role role) {
    return ColoursOf(role).foreground;
}
constexpr Colour BackgroundOf(Role role) {
    return ColoursOf(role).background;
}
// The cell attribute: background * 16 + foreground.
constexpr uint8_t AttributeOf(Role role) {
    return static_cast<uint8_t>(BackgroundOf(role) * 16 + ForegroundOf(role));
}

static_assert(AttributeOf(Role::CurrentLine) == 0x20);
static_assert(AttributeOf(Role::Header) == 0x4E);

}  // namespace ui
