#include "ui/hex_grid.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/test_support.h"
#include "ui/keyboard.h"

namespace ui {
namespace {

using platform::AttributeAt;
using platform::HeadlessSession;
using platform::KeyCode;
using platform::RowText;
namespace keys = platform::keys;

std::array<uint8_t, 65536> cells;
int writes = 0;
std::vector<uint16_t> decorated;

uint8_t ReadTestCell(uint16_t a) {
    return cells[a];
}
void WriteTestCell(uint16_t a, uint8_t v) {
    cells[a] = v;
    ++writes;
}
// A cell that keeps only its low four bits, as some port latches do.
void WriteLowNibble(uint16_t a, uint8_t v) {
    cells[a] = v & 0x0F;
}
// Records only when the grid hands back the context it was given.
void RecordDecoration(const void* context, int, int, uint16_t a) {
    if (context == &decorated) decorated.push_back(a);
}

// The window's frame starts at screen (10,3): cell (c,r) is at screen (16 + 3c, 5 + r).
constexpr WindowLayout GridWindow{10, 3, 65, 22, 15, 1, 14, DoubleFrame, true, {}};
int CellX(int c) {
    return 16 + 3 * c;
}
int CellY(int r) {
    return 5 + r;
}

class HexGridTest : public testing::Test {
  protected:
    void SetUp() override {
        for (int a = 0; a < 65536; ++a) cells[a] = static_cast<uint8_t>(a ^ (a >> 8));
        writes = 0;
        decorated.clear();
        grid.Init(GridWindow, StandardGridLayout, KeySet{keys::Esc, keys::Tab, keys::Ins});
        grid.SetCellAccess(ReadTestCell, WriteTestCell);
    }

    // Opens the grid at address, runs the script through EditGrid, returns the end key.
    KeyCode Edit(uint16_t address, std::string_view script) {
        session.Keys(script);
        grid.Draw();
        grid.ShowAt(address);
        KeyCode key = 0;
        key = grid.EditGrid();
        EXPECT_TRUE(session.platform.keys.empty()) << script;
        return key;
    }

    HeadlessSession session;
    HexGrid grid;
};

TEST_F(HexGridTest, ShowAtDrawsThePageHoldingTheAddress) {
    grid.Draw();
    grid.ShowAt(0x12A7);
    EXPECT_EQ(grid.pageBase, 0x1200);
    EXPECT_EQ(grid.cursorRow, 10);
    EXPECT_EQ(grid.cursorColumn, 7);
    EXPECT_EQ(grid.CurrentAddress(), 0x12A7);
    EXPECT_EQ(RowText(4, 16, 61), "0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F");
    EXPECT_EQ(RowText(5, 11, 14), "1200");
    EXPECT_EQ(RowText(6, 11, 14), "1210");
    EXPECT_EQ(RowText(20, 11, 14), "12F0");
    EXPECT_EQ(AttributeAt(11, 5), 0x1E);
    EXPECT_EQ(AttributeAt(16, 4), 0x1E);
    // Cells in the window's own colours: 12A7 holds A7 ^ 12 = B5.
    EXPECT_EQ(RowText(CellY(10), CellX(7), CellX(7) + 1), "B5");
    EXPECT_EQ(RowText(5, 16, 20), "12 13");
    EXPECT_EQ(AttributeAt(CellX(7), CellY(10)), 0x1F);
    EXPECT_EQ(platform::CurrentAttribute(), 0x1F);
}

TEST_F(HexGridTest, TwoDigitsWriteTheCellAndMoveOn) {
    EXPECT_EQ(Edit(0x0400, "a b 1 2 Esc"), keys::Esc);
    EXPECT_EQ(cells[0x0400], 0xAB);
    EXPECT_EQ(cells[0x0401], 0x12);
    EXPECT_EQ(grid.CurrentAddress(), 0x0402);
    EXPECT_TRUE(grid.IsModified());
    EXPECT_EQ(RowText(CellY(0), CellX(0), CellX(1) + 1), "AB 12");
}

TEST_F(HexGridTest, TypingWrapsToTheNextRowAndTheFirstCellOfThePage) {
    EXPECT_EQ(Edit(0x040F, "1 1 Esc"), keys::Esc);
    EXPECT_EQ(grid.CurrentAddress(), 0x0410);
    EXPECT_EQ(Edit(0x04FF, "2 2 Esc"), keys::Esc);
    EXPECT_EQ(cells[0x04FF], 0x22);
    EXPECT_EQ(grid.CurrentAddress(), 0x0400) << "same page";
}

TEST_F(HexGridTest, OneDigitThenEnterWritesItAndMovesDown) {
    EXPECT_EQ(Edit(0x2033, "5 Enter Esc"), keys::Esc);
    EXPECT_EQ(cells[0x2033], 0x05);
    EXPECT_EQ(grid.CurrentAddress(), 0x2043);
    EXPECT_EQ(RowText(CellY(3), CellX(3), CellX(3) + 1), "05");
}

TEST_F(HexGridTest, DeletingBothDigitsWritesZero) {
    cells[0x2000] = 0x3F;
    EXPECT_EQ(Edit(0x2000, "Del Del Enter Esc"), keys::Esc);
    EXPECT_EQ(cells[0x2000], 0x00);
    EXPECT_EQ(RowText(CellY(0), CellX(0), CellX(0) + 1), "00");
}

TEST_F(HexGridTest, RetypingTheShownValueWritesNothing) {
    cells[0x3000] = 0x3F;
    EXPECT_EQ(Edit(0x3000, "3 f Esc"), keys::Esc);
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(grid.IsModified());
    EXPECT_EQ(grid.CurrentAddress(), 0x3001);
}

TEST_F(HexGridTest, ModifiedIsClearedAtEachEdit) {
    EXPECT_EQ(Edit(0x3000, "7 7 Esc"), keys::Esc);
    EXPECT_TRUE(grid.IsModified());
    EXPECT_EQ(Edit(0x3000, "Right Esc"), keys::Esc);
    EXPECT_FALSE(grid.IsModified());
}

TEST_F(HexGridTest, AnExitKeyKeepsTheDigitsTypedSoFar) {
    EXPECT_EQ(Edit(0x5005, "7 Tab"), keys::Tab);
    EXPECT_EQ(cells[0x5005], 0x07);
    EXPECT_EQ(grid.CurrentAddress(), 0x5005) << "an exit key does not move";
    EXPECT_EQ(Edit(0x5006, "c Ins"), keys::Ins);
    EXPECT_EQ(cells[0x5006], 0x0C);
}

TEST_F(HexGridTest, TheCellShowsWhatReadingItBackGives) {
    grid.SetCellAccess(ReadTestCell, WriteLowNibble);
    EXPECT_EQ(Edit(0x6000, "a b Esc"), keys::Esc);
    EXPECT_EQ(cells[0x6000], 0x0B);
    EXPECT_EQ(RowText(CellY(0), CellX(0), CellX(0) + 1), "0B");
}

struct MoveCase {
    uint16_t start;
    const char* script;  // followed by Esc
    uint16_t end;
};

TEST_F(HexGridTest, MovesWrapWithinThePageAndPagingWrapsTheAddressSpace) {
    const MoveCase cases[] = {
        {0x1234, "Up", 0x1224},        {0x1204, "Up", 0x12F4},  // row 0 to the last row, same page
        {0x12F4, "Down", 0x1204},      {0x1235, "Left", 0x1234},
        {0x1230, "Left", 0x122F},  // column 0 to column 15 of the row above
        {0x1200, "Left", 0x12FF},      {0x123F, "Right", 0x1240},
        {0x12FF, "Right", 0x1200},     {0x1234, "Home", 0x1200},
        {0x1234, "End", 0x12FF},       {0x1234, "PgUp", 0x1134},
        {0x1234, "PgDn", 0x1334},      {0x0034, "PgUp", 0xFF34},
        {0xFF34, "PgDn", 0x0034},      {0x1234, "Ctrl-PgDn", 0xFF34},
        {0x1234, "Ctrl-PgUp", 0x0034}, {0x1234, "Ctrl-D", 0x0034},
        {0x1234, "F5 Alt-X", 0x1234},  // other keys do not move
    };
    for (const MoveCase& c : cases) {
        std::string script = std::string(c.script) + " Esc";
        EXPECT_EQ(Edit(c.start, script), keys::Esc) << c.script;
        EXPECT_EQ(grid.CurrentAddress(), c.end) << c.script << " from " << c.start;
        EXPECT_EQ(writes, 0) << c.script;
    }
}

TEST_F(HexGridTest, PagingRedrawsLabelsAndCells) {
    EXPECT_EQ(Edit(0x0010, "PgUp Esc"), keys::Esc);
    EXPECT_EQ(grid.pageBase, 0xFF00);
    EXPECT_EQ(RowText(5, 11, 14), "FF00");
    EXPECT_EQ(RowText(20, 11, 14), "FFF0");
    EXPECT_EQ(RowText(CellY(1), CellX(0), CellX(0) + 1), "EF");  // FF10 ^ FF
}

TEST_F(HexGridTest, ASinglePageGridPagesWithinItsRows) {
    GridLayout onePage = StandardGridLayout;
    onePage.addressMask = 0x00FF;
    grid.Init(GridWindow, onePage, KeySet{keys::Esc});
    const MoveCase cases[] = {
        {0x0034, "PgUp", 0x0004},
        {0x0034, "PgDn", 0x00F4},
        {0x0034, "Ctrl-PgDn", 0x0034},
        {0x0034, "Ctrl-PgUp", 0x0034},
    };
    for (const MoveCase& c : cases) {
        EXPECT_EQ(Edit(c.start, std::string(c.script) + " Esc"), keys::Esc);
        EXPECT_EQ(grid.CurrentAddress(), c.end) << c.script;
    }
}

TEST_F(HexGridTest, DecorationIsCalledOnlyForADecoratedGrid) {
    grid.SetCellDecoration(RecordDecoration, &decorated);
    EXPECT_EQ(Edit(0x0100, "Esc"), keys::Esc);
    EXPECT_TRUE(decorated.empty());

    GridLayout withMarks = StandardGridLayout;
    withMarks.decorated = true;
    grid.Init(GridWindow, withMarks, KeySet{keys::Esc});
    grid.SetCellDecoration(RecordDecoration, &decorated);
    EXPECT_EQ(Edit(0x0100, "4 2 Esc"), keys::Esc);
    // 256 cells by ShowAt, the edited cell before and after its write, the next cell.
    ASSERT_EQ(decorated.size(), 256u + 3u);
    EXPECT_EQ(decorated[0], 0x0100);
    EXPECT_EQ(decorated[255], 0x01FF);
    EXPECT_EQ(decorated[256], 0x0100);
    EXPECT_EQ(decorated[257], 0x0100);
    EXPECT_EQ(decorated[258], 0x0101);
}

TEST_F(HexGridTest, TheCursorIsShownOnlyWhileACellIsEdited) {
    EXPECT_EQ(Edit(0x0100, "Esc"), keys::Esc);
    EXPECT_FALSE(platform::screen.cursorShown);
}

}  // namespace
}  // namespace ui
