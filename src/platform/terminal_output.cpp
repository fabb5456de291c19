#include "platform/terminal_output.h"

#include <ncursesw/term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp866.h"

namespace platform {

namespace {

// The PC text colours (1 blue, 4 red) as ANSI colour numbers (1 red, 4 blue).
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const char* StringCapability(const char* name) {
    const char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Terminfo strings may ask for delays ("$<5>"), which only a slow serial line needs.
void AppendWithoutPadding(std::string& out, const char* s) {
    if (s == nullptr) return;
    while (*s != 0) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = std::strchr(s, '>');
            if (end != nullptr) {
                s = end + 1;
                continue;
            }
        }
        out += *s++;
    }
}

std::string Raw(const char* name) {
    const char* s = StringCapability(name);
    return s == nullptr ? std::string() : std::string(s);
}

}  // namespace

bool TerminalOutput::Load(const char* name, std::string& error) {
    Unload();
    int status = 0;
    if (setupterm(name, STDOUT_FILENO, &status) != 0) {
        error = "the terminal type is unknown (TERM)";
        return false;
    }
    loaded = true;
    move = Raw("cup");
    // A terminal that cannot put the cursor at a place (TERM=dumb) would show a blank
    // screen with the status line only, and no way to tell why.
    if (move.empty()) {
        const char* term = name != nullptr ? name : std::getenv("TERM");
        error = std::string("the terminal cannot move the cursor (TERM=") +
                (term != nullptr ? term : "") + ")";
        Unload();
        return false;
    }
    clear = Capability("clear");
    plain = Capability("sgr0");
    bold = Capability("bold");
    reverse = Capability("rev");
    hideCursor = Capability("civis");
    showCursor = Capability("cnorm");
    wrapOff = Capability("rmam");
    wrapOn = Capability("smam");
    wrapsAtLastCell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;

    foreground = Raw("setaf");
    background = Raw("setab");
    coloursInPcOrder = false;
    if (foreground.empty() || background.empty()) {
        foreground = Raw("setf");
        background = Raw("setb");
        coloursInPcOrder = true;
    }
    const int colours = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    fullColour = colours >= 16 && pairs > 128;
    hasColour = !foreground.empty() && !background.empty() && colours >= 8 && pairs >= 64;

    moves.assign(ScreenRows * ScreenColumns, std::string());
    for (int r = 0; r < ScreenRows; ++r)
        for (int c = 0; c < ScreenColumns; ++c)
            AppendWithoutPadding(moves[r * ScreenColumns + c], tiparm(move.c_str(), r, c));
    foregrounds.assign(16, std::string());
    backgrounds.assign(8, std::string());
    if (hasColour) {
        for (int pc = 0; pc < 16; ++pc) {
            const int colour = coloursInPcOrder ? (pc & 7) : AnsiColour[pc & 7];
            AppendWithoutPadding(foregrounds[pc],
                                 tiparm(foreground.c_str(), colour + (fullColour ? (pc & 8) : 0)));
            if (pc < 8) AppendWithoutPadding(backgrounds[pc], tiparm(background.c_str(), colour));
        }
    }

    repaint = true;
    return true;
}

void TerminalOutput::Unload() {
    if (!loaded) return;
    loaded = false;
    del_curterm(cur_term);
    cur_term = nullptr;
}

std::string TerminalOutput::Capability(const char* name) const {
    std::string out;
    AppendWithoutPadding(out, StringCapability(name));
    return out;
}

void TerminalOutput::AppendMove(int row, int column, std::string& out) const {
    if (row < ScreenRows && column < ScreenColumns)
        out += moves[row * ScreenColumns + column];
    else
        AppendWithoutPadding(out, tiparm(move.c_str(), row, column));
}

void TerminalOutput::AppendAttribute(uint8_t attribute, std::string& out) {
    const int text = attribute & 0x0F;
    const int back = (attribute >> 4) & 0x07;
    const int wanted = ((text & 8) && !fullColour ? 1 : 0) | (!hasColour && back != 0 ? 2 : 0);
    if (wanted != style) {
        // Bold and reverse are only ever switched off all at once, colours with them.
        out += plain;
        if (wanted & 1) out += bold;
        if (wanted & 2) out += reverse;
        style = wanted;
        shownForeground = shownBackground = -1;
    }
    if (!hasColour) return;
    // Bright and plain text colours are one to a terminal with 8 colours.
    const int fg = fullColour ? text : text & 7;
    if (fg != shownForeground) {
        out += foregrounds[fg];
        shownForeground = fg;
    }
    if (back != shownBackground) {
        out += backgrounds[back];
        shownBackground = back;
    }
}

void TerminalOutput::AppendCursorShown(bool shown, std::string& out) {
    if (cursorState == (shown ? 1 : 0)) return;
    out += shown ? showCursor : hideCursor;
    cursorState = shown ? 1 : 0;
}

void TerminalOutput::ComposeUpdate(const Screen& screen, int termRows, int termColumns,
                                   std::string& out) {
    const std::size_t start = out.size();
    const bool all = repaint;
    if (all) {
        out += plain;
        out += clear;
        style = 0;
        shownForeground = shownBackground = -1;
        cursorState = -1;
    }
    repaint = false;
    // Only the bottom-right cell of a terminal exactly the screen's size can scroll it.
    const bool lastCellScrolls =
        wrapsAtLastCell && termRows == ScreenRows && termColumns == ScreenColumns;
    int row = -1, column = -1;  // where the terminal's cursor is now, if known
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenColumns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * ScreenColumns + c);
            const Cell& cell = screen.cells[i];
            if (!all && presented[i] == cell) continue;
            presented[i] = cell;
            const bool last = r == ScreenRows - 1 && c == ScreenColumns - 1;
            if (last && lastCellScrolls && (wrapOff.empty() || wrapOn.empty())) continue;
            if (row != r || column != c) AppendMove(r, c, out);
            AppendAttribute(cell.attribute, out);
            if (last && lastCellScrolls) out += wrapOff;
            // Byte 0 is a blank on the text screen; U+0000 is nothing to a terminal.
            AppendUtf8(out, cell.character == 0 ? U' ' : ToUnicode(cell.character));
            if (last && lastCellScrolls) out += wrapOn;
            row = r;
            column = c + 1;
            // After the last column terminals differ in where the cursor stands.
            if (column == ScreenColumns) row = -1;
        }
    }
    const bool shown = screen.cursorShown && screen.cursorColumn >= 1 && screen.cursorRow >= 1 &&
                       screen.cursorRow <= ScreenRows;
    // The cursor went along with any cell painted.
    if (out.size() != start) cursorRow = cursorColumn = -1;
    if (shown) {
        const int r = screen.cursorRow - 1;
        const int c =
            (screen.cursorColumn > ScreenColumns ? ScreenColumns : screen.cursorColumn) - 1;
        if (r != cursorRow || c != cursorColumn) {
            AppendMove(r, c, out);
            cursorRow = r;
            cursorColumn = c;
        }
    }
    AppendCursorShown(shown, out);
}

void TerminalOutput::ComposeTooSmall(int termRows, int termColumns, std::string& out) {
    out += plain;
    style = 0;
    shownForeground = shownBackground = -1;
    AppendAttribute(MakeAttribute(7, 0), out);
    out += clear;
    char size[64];
    std::snprintf(size, sizeof size, "%dx%d", termColumns, termRows);
    const char* message[] = {"Terminal too small:", size, "z80model needs 80x25.",
                             "Please enlarge it.",  "",   "Окно мало: нужно 80x25."};
    int r = 0;
    for (const char* line : message) {
        if (r >= termRows) break;
        AppendMove(r++, 0, out);
        // Cut to the width in characters; the Russian line is two bytes a letter.
        const std::string_view text(line);
        std::size_t i = 0;
        for (int shown = 0; i < text.size() && shown < termColumns; ++shown) {
            DecodeUtf8(text, i);
        }
        out.append(text.substr(0, i));
    }
    AppendCursorShown(false, out);
    cursorRow = cursorColumn = -1;
    repaint = true;
}

}  // namespace platform
