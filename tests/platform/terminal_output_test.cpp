#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp866.h"

namespace platform {
namespace {

// The PC colour numbers as the terminal's (ANSI) colour numbers.
constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Just enough of an xterm-like terminal of 80 x 25 to show what the bytes did: cursor
// moves, clears, colours and bold/reverse, the cursor shown or hidden, and text that
// wraps at the right edge as a terminal with automatic margins does.
struct MiniTerminal {
    struct Shown {
        char32_t character = U' ';
        int fg = -1, bg = -1;  // -1: the terminal's default
        bool bold = false, reverse = false;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> cells = std::vector<Shown>(ScreenColumns * ScreenRows);
    int row = 0, column = 0;
    bool cursorShown = true;
    Shown pen;
    std::string unknown;  // sequences this terminal does not know

    void Apply(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<uint8_t>(bytes[i]);
            if (b == 0x1B) {
                i = Escape(bytes, i + 1);
            } else if (b == 0x0F) {
                ++i;  // back to the usual character set
            } else if (b < 0x20) {
                unknown += "control ";
                ++i;
            } else {
                Put(DecodeUtf8(bytes, i));
            }
        }
    }

    void Put(char32_t c) {
        if (column == ScreenColumns) {  // the wrap is left pending until the next character
            column = 0;
            ++row;
        }
        if (row >= ScreenRows) {
            unknown += "scrolled ";
            return;
        }
        Shown s = pen;
        s.character = c;
        cells[static_cast<std::size_t>(row * ScreenColumns + column)] = s;
        ++column;
    }

    std::size_t Escape(const std::string& bytes, std::size_t i) {
        if (i < bytes.size() && bytes[i] == '(') return i + 2;  // character set
        if (i >= bytes.size() || bytes[i] != '[') {
            unknown += "esc ";
            return i;
        }
        ++i;
        const bool privateMode = i < bytes.size() && bytes[i] == '?';
        if (privateMode) ++i;
        std::vector<int> params{0};
        while (i < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
            if (bytes[i] == ';')
                params.push_back(0);
            else
                params.back() = params.back() * 10 + (bytes[i] - '0');
            ++i;
        }
        const char final = i < bytes.size() ? bytes[i] : 0;
        if (privateMode) {
            if (params[0] == 25)
                cursorShown = final == 'h';
            else if (params[0] != 12 && params[0] != 7)
                unknown += "private ";
        } else if (final == 'H') {
            row = (params.size() > 0 && params[0] > 0 ? params[0] : 1) - 1;
            column = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
        } else if (final == 'J') {
            for (Shown& s : cells) s = Shown{U' ', pen.fg, pen.bg, false, false};
        } else if (final == 'h' || final == 'l') {
            // modes of no concern here (e.g. the cursor's visibility on screen)
        } else if (final == 'm') {
            for (int p : params) Select(p);
        } else {
            unknown += std::string("csi ") + final + " ";
        }
        return i + 1;
    }

    void Select(int p) {
        if (p == 0)
            pen = Shown{};
        else if (p == 1)
            pen.bold = true;
        else if (p == 7)
            pen.reverse = true;
        else if (p >= 30 && p <= 37)
            pen.fg = p - 30;
        else if (p >= 90 && p <= 97)
            pen.fg = p - 90 + 8;
        else if (p >= 40 && p <= 47)
            pen.bg = p - 40;
        else if (p == 39)
            pen.fg = -1;
        else if (p == 49)
            pen.bg = -1;
        else
            unknown += "sgr " + std::to_string(p) + " ";
    }
};

// How a cell should look on each kind of terminal.
enum class Kind { FullColour, EightColours, NoColour };

MiniTerminal::Shown Expected(const Cell& cell, Kind kind) {
    const int fg = cell.attribute & 0x0F;
    const int bg = (cell.attribute >> 4) & 7;
    MiniTerminal::Shown s;
    s.character = cell.character == 0 ? U' ' : ToUnicode(cell.character);
    switch (kind) {
        case Kind::FullColour:
            s.fg = Ansi[fg & 7] + (fg & 8);
            s.bg = Ansi[bg];
            break;
        case Kind::EightColours:
            s.fg = Ansi[fg & 7];
            s.bg = Ansi[bg];
            s.bold = (fg & 8) != 0;
            break;
        case Kind::NoColour:
            s.bold = (fg & 8) != 0;
            s.reverse = bg != 0;
            break;
    }
    return s;
}

class TerminalOutputTest : public ::testing::Test {
  protected:
    void Load(const char* name) {
        std::string error;
        ASSERT_TRUE(output.Load(name, error)) << name << ": " << error;
    }
    void TearDown() override { output.Unload(); }

    TerminalOutput output;
    Screen shown;
};

// Random cells, colours and cursor states over several updates: after each update
// the terminal shows exactly the buffer, whatever was sent before.
TEST_F(TerminalOutputTest, EachUpdateLeavesTheTerminalShowingTheBuffer) {
    const struct {
        const char* name;
        Kind kind;
        bool hidesCursor;
    } terminals[] = {{"xterm-256color", Kind::FullColour, true},
                     {"tmux-256color", Kind::FullColour, true},
                     {"xterm", Kind::EightColours, true},
                     {"screen", Kind::EightColours, true},
                     {"vt100", Kind::NoColour, false}};
    for (const auto& t : terminals) {
        SCOPED_TRACE(t.name);
        Load(t.name);
        std::mt19937 random(7);
        MiniTerminal terminal;
        Screen buffer;
        for (int round = 0; round < 12; ++round) {
            // Few changes in some rounds, many in others, and runs along a row.
            const int changes = round % 3 == 0 ? 3 : 400;
            for (int k = 0; k < changes; ++k) {
                const std::size_t i = random() % buffer.cells.size();
                const int run = static_cast<int>(random() % 6) + 1;
                const Cell cell{static_cast<uint8_t>(random() % 256),
                                static_cast<uint8_t>(random() % 256)};
                for (std::size_t j = i; j < i + run && j < buffer.cells.size(); ++j)
                    buffer.cells[j] = cell;
            }
            buffer.cursorShown = round % 4 != 1;
            buffer.cursorColumn = static_cast<int>(random() % 81) + 1;  // 81: past the edge
            buffer.cursorRow = static_cast<int>(random() % 25) + 1;
            if (round == 5) output.Invalidate();
            std::string bytes;
            output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
            terminal.Apply(bytes);
            ASSERT_EQ(terminal.unknown, "") << "round " << round;
            for (int r = 1; r <= ScreenRows; ++r)
                for (int c = 1; c <= ScreenColumns; ++c)
                    ASSERT_EQ(terminal.cells[(r - 1) * ScreenColumns + (c - 1)],
                              Expected(buffer.At(c, r), t.kind))
                        << "round " << round << " at (" << c << "," << r << ")";
            if (t.hidesCursor) {
                EXPECT_EQ(terminal.cursorShown, buffer.cursorShown) << "round " << round;
            }
            if (buffer.cursorShown) {
                EXPECT_EQ(terminal.row, buffer.cursorRow - 1) << "round " << round;
                EXPECT_EQ(terminal.column, std::min(buffer.cursorColumn, ScreenColumns) - 1)
                    << "round " << round;
            }
        }
        output.Unload();
    }
}

TEST_F(TerminalOutputTest, SendsOnlyWhatChanged) {
    Load("xterm-256color");
    Screen buffer;
    buffer.cursorShown = false;
    std::string bytes;
    output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
    EXPECT_NE(bytes, "");

    bytes.clear();
    output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
    EXPECT_EQ(bytes, "") << "nothing changed";

    // One cell: yellow on red, "Ж" (0x86).
    buffer.At(5, 3) = Cell{0x86, MakeAttribute(14, 4)};
    output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
    EXPECT_EQ(bytes, "\x1b[3;5H\x1b[93m\x1b[41m\xd0\x96");

    // The cursor alone, shown at a new place.
    bytes.clear();
    buffer.cursorShown = true;
    buffer.cursorColumn = 10;
    buffer.cursorRow = 2;
    output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
    EXPECT_EQ(bytes, "\x1b[2;10H\x1b[?12l\x1b[?25h");
    bytes.clear();
    output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
    EXPECT_EQ(bytes, "");
}

// A terminal whose bottom-right cell scrolls it (automatic margins, no newline
// glitch, no way to turn the margins off) keeps that one cell blank at 80 x 25.
TEST_F(TerminalOutputTest, BottomRightCellNeverScrollsTheTerminal) {
    Load("ansi");
    Screen buffer;
    buffer.At(80, 25) = Cell{'X', 0x07};
    buffer.At(79, 25) = Cell{'Y', 0x07};
    for (const auto& [rows, columns, painted] :
         {std::tuple{25, 80, false}, std::tuple{26, 81, true}}) {
        output.Invalidate();
        std::string bytes;
        output.ComposeUpdate(buffer, rows, columns, bytes);
        EXPECT_NE(bytes.find('Y'), std::string::npos);
        EXPECT_EQ(bytes.find('X') != std::string::npos, painted) << rows << "x" << columns;
    }
}

TEST_F(TerminalOutputTest, TooSmallMessageIsCutToTheWidth) {
    Load("xterm-256color");
    std::string bytes;
    output.ComposeTooSmall(20, 12, bytes);
    EXPECT_NE(bytes.find("12x20"), std::string::npos);
    EXPECT_NE(bytes.find("Terminal too"), std::string::npos);
    EXPECT_EQ(bytes.find("Terminal too "), std::string::npos);
    EXPECT_NE(bytes.find("Окно мало: н"), std::string::npos);
    EXPECT_EQ(bytes.find("Окно мало: ну"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos) << "cursor hidden";

    // Rows beyond the terminal's height are left out.
    bytes.clear();
    output.ComposeTooSmall(2, 80, bytes);
    EXPECT_NE(bytes.find("80x2"), std::string::npos);
    EXPECT_EQ(bytes.find("z80model needs"), std::string::npos);

    // The update after it paints everything again.
    Screen buffer;
    bytes.clear();
    output.ComposeUpdate(buffer, ScreenRows, ScreenColumns, bytes);
    EXPECT_GT(bytes.size(), std::size_t{ScreenRows * ScreenColumns});
}

TEST_F(TerminalOutputTest, RefusesUnknownTerminalsAndOnesThatCannotMoveTheCursor) {
    std::string error;
    EXPECT_FALSE(output.Load("no-such-terminal-z80", error));
    EXPECT_EQ(error, "the terminal type is unknown (TERM)");
    EXPECT_FALSE(output.Load("dumb", error));
    EXPECT_EQ(error, "the terminal cannot move the cursor (TERM=dumb)");
    EXPECT_FALSE(output.Loaded());
}

}  // namespace
}  // namespace platform
