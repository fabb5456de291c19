/*
 * Checks the 80 by 25 cell screen kept in the global `screen`: relative writes go through the
 * active region, which offsets and clips them, while absolute writes use screen positions and
 * leave region and cursor alone. Positions count from 1 and rectangles include both corners.
 * Region, colours and cursor persist between calls, so the order of calls within a test matters.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace platform {
namespace {

class ScreenTest : public ::testing::Test {
  protected:
    // The screen is shared by all tests in the process, so a region or colour left by one would
    // change the next.
    void SetUp() override { ResetScreen(); }
};

TEST_F(ScreenTest, StartsBlankLightGreyOnBlack) {
    EXPECT_EQ(RowText(1), std::string(80, ' '));
    EXPECT_EQ(AttributeAt(80, 25), 0x07);
    EXPECT_EQ(ActiveRegion(), WholeScreen);
    EXPECT_TRUE(screen.cursorShown);
}

TEST_F(ScreenTest, RegionMakesPositionsRelativeAndClipsWriting) {
    SetActiveRegion({11, 5, 20, 8});
    SetTextColour(14);
    SetBackground(1);
    ClearRegion();
    // Clearing uses the current colours: background 1 in the high half and text 14 in the low half
    // make 0x1E.
    EXPECT_EQ(AttributeAt(11, 5), 0x1E);
    EXPECT_EQ(AttributeAt(20, 8), 0x1E);
    EXPECT_EQ(AttributeAt(10, 5), 0x07);
    EXPECT_EQ(AttributeAt(21, 8), 0x07);
    EXPECT_EQ(AttributeAt(11, 9), 0x07);

    // The region starts at column 11, row 5, so (3, 2) is 11 + 2 = 13 and 5 + 1 = 6 on the screen.
    SetCursor(3, 2);
    EXPECT_EQ(screen.cursorColumn, 13);
    EXPECT_EQ(screen.cursorRow, 6);
    WriteText("abcdefghijkl");  // 12 characters, 8 fit
    EXPECT_EQ(RowText(6, 11, 21), "  abcdefgh ");
    EXPECT_EQ(CursorColumn(), 11);  // one past the right edge
    EXPECT_EQ(CursorRow(), 2);

    // The cursor already stands one past the edge, so an unchanged position shows that the call
    // was dropped, not clamped to column 10.
    SetCursor(11, 1);  // outside the region: ignored
    EXPECT_EQ(CursorColumn(), 11);
    EXPECT_EQ(CursorRow(), 2);

    WriteRelative(9, 4, "XYZ", 0x4F);
    EXPECT_EQ(RowText(8, 19, 21), "XY ");
    EXPECT_EQ(AttributeAt(20, 8), 0x4F);
    EXPECT_EQ(AttributeAt(21, 8), 0x07);
    WriteRelative(1, 5, "below", 0x4F);  // row past the region
    EXPECT_EQ(RowText(9, 11, 15), "     ");
}

TEST_F(ScreenTest, RegionIsClippedToTheScreen) {
    SetActiveRegion({70, 20, 90, 30});
    // Columns 70 to 80 remain, so 11 of the 16 characters fit.
    EXPECT_EQ(ActiveRegion(), (Rect{70, 20, 80, 25}));
    WriteText("0123456789ABCDEF");
    EXPECT_EQ(RowText(20, 70, 80), "0123456789A");
}

TEST_F(ScreenTest, AbsoluteWritesIgnoreTheRegionAndKeepTheCursor) {
    SetActiveRegion({10, 10, 20, 12});
    WriteAbsolute(75, 1, "ABCDEFGH", 0x70);
    EXPECT_EQ(RowText(1, 75, 80), "ABCDEF");
    EXPECT_EQ(AttributeAt(80, 1), 0x70);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, CharacterWritesKeepAttributes) {
    ChangeAttributes(1, 3, 10, 0x2A);
    SetActiveRegion({1, 3, 80, 3});
    // Only the characters change here; the cells keep the 0x2A set before.
    WriteCharacters(2, 1, "hi");
    EXPECT_EQ(RowText(3, 1, 4), " hi ");
    EXPECT_EQ(AttributeAt(2, 3), 0x2A);
    EXPECT_EQ(AttributeAt(3, 3), 0x2A);
    WriteCharactersAbsolute(79, 25, "xyz");
    EXPECT_EQ(RowText(25, 79, 80), "xy");
    EXPECT_EQ(AttributeAt(79, 25), 0x07);
}

TEST_F(ScreenTest, CentredWrite) {
    SetActiveRegion({37, 1, 71, 3});  // width 35
    SetTextColour(15);
    WriteCentred(1, "Пpогpамма"_cp866);  // 9 characters start at (35 - 9) / 2 + 1 = 14
    EXPECT_EQ(RowText(1, 50, 58), "Пpогpамма");
    EXPECT_EQ(RowText(1, 49, 49), " ");
    EXPECT_EQ(AttributeAt(50, 1), 0x0F);
    SetActiveRegion({1, 1, 4, 1});
    WriteCentred(1, "abcdef");  // longer than the width: cut
    EXPECT_EQ(RowText(1, 1, 5), "abcd ");
}

TEST_F(ScreenTest, ChangeAttributesRunsOnIntoTheNextRowAndStopsAtTheEnd) {
    // The four cells are columns 79 and 80 of row 1, then 1 and 2 of row 2.
    ChangeAttributes(79, 1, 4, 0x1F);
    EXPECT_EQ(AttributeAt(78, 1), 0x07);
    EXPECT_EQ(AttributeAt(79, 1), 0x1F);
    EXPECT_EQ(AttributeAt(80, 1), 0x1F);
    EXPECT_EQ(AttributeAt(1, 2), 0x1F);
    EXPECT_EQ(AttributeAt(2, 2), 0x1F);
    EXPECT_EQ(AttributeAt(3, 2), 0x07);
    ChangeAttributes(79, 25, 100, 0x2F);  // no write past the last cell
    EXPECT_EQ(AttributeAt(80, 25), 0x2F);
}

TEST_F(ScreenTest, SaveAndRestoreRectangle) {
    // Every row gets its own letter and attribute, so a row restored to the wrong place would be
    // noticed.
    for (int y = 1; y <= 25; ++y)
        WriteAbsolute(1, y, std::string(80, static_cast<char>('A' + y % 26)),
                      static_cast<uint8_t>(y));
    const Rect r{17, 3, 72, 22};
    const auto before = screen.cells;
    std::vector<Cell> saved;
    ASSERT_TRUE(SaveRectangle(r, saved));
    // The size is 72 - 17 + 1 = 56 columns by 22 - 3 + 1 = 20 rows, stored from the top left cell
    // to the bottom right one.
    EXPECT_EQ(saved.size(), 56u * 20u);
    EXPECT_EQ(saved.front(), screen.At(17, 3));
    EXPECT_EQ(saved.back(), screen.At(72, 22));

    SetActiveRegion(r);
    SetBackground(1);
    ClearRegion();
    ChangeAttributes(72, 4, 1, 0x0F);
    EXPECT_NE(screen.cells, before);
    RestoreRectangle(r, saved);
    EXPECT_EQ(screen.cells, before);

    std::vector<Cell> wrongSize(3);
    ClearRegion();
    const auto cleared = screen.cells;
    RestoreRectangle(r, wrongSize);  // ignored, nothing overwritten
    EXPECT_EQ(screen.cells, cleared);
}

TEST_F(ScreenTest, SaveCanBeMadeToFailOnce) {
    // Starting with five cells shows that a failed save empties the vector.
    std::vector<Cell> saved(5);
    FailNextSave();
    EXPECT_FALSE(SaveRectangle({1, 1, 10, 2}, saved));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(SaveRectangle({1, 1, 10, 2}, saved));
    EXPECT_EQ(saved.size(), 20u);
}

TEST_F(ScreenTest, ScrollUpAndDownMoveOnlyTheRectangle) {
    for (int y = 1; y <= 6; ++y)
        WriteAbsolute(1, y, std::string(10, static_cast<char>('0' + y)), 0x07);
    SetTextColour(0);
    SetBackground(3);
    const Rect r{3, 2, 6, 5};
    // Rows 3 to 5 move up one within columns 3 to 6, and the freed row 5 is blanked in the current
    // colours, 0x30.
    ScrollUp(r);
    EXPECT_EQ(RowText(1, 1, 10), "1111111111");
    EXPECT_EQ(RowText(2, 1, 10), "2233332222");
    EXPECT_EQ(RowText(4, 1, 10), "4455554444");
    EXPECT_EQ(RowText(5, 1, 10), "55    5555");
    EXPECT_EQ(AttributeAt(3, 5), 0x30);
    EXPECT_EQ(AttributeAt(7, 5), 0x07);
    EXPECT_EQ(RowText(6, 1, 10), "6666666666");

    // The digits pushed off the top are not kept, so row 2 comes back blank, while rows 3 to 5
    // regain theirs.
    ScrollDown(r);
    EXPECT_EQ(RowText(2, 1, 10), "22    2222");
    EXPECT_EQ(RowText(3, 1, 10), "3333333333");
    EXPECT_EQ(RowText(5, 1, 10), "5555555555");
    EXPECT_EQ(AttributeAt(6, 2), 0x30);

    ScrollUp({1, 25, 80, 25});  // a one-row rectangle just blanks
    EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST_F(ScreenTest, ColoursAreKeptInRange) {
    SetTextColour(0x1C);
    SetBackground(9);
    // Background 9 counts as 9 - 8 = 1, which leaves the top bit of the attribute clear.
    EXPECT_EQ(CurrentAttribute(), 0x1C);
    ShowCursor(false);
    EXPECT_FALSE(screen.cursorShown);
}

}  // namespace
}  // namespace platform
