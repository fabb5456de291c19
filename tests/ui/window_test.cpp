#include "ui/window.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "platform/test_support.h"

namespace ui {
namespace {

using platform::AttributeAt;
using platform::CharacterAt;
using platform::HeadlessSession;
using platform::RowText;
using platform::operator""_cp866;

// Every cell different, so a cell restored to the wrong place shows.
void FillScreen() {
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            platform::screen.At(column, row) = {static_cast<uint8_t>('A' + (column + row) % 26),
                                                static_cast<uint8_t>(0x10 + row % 8)};
        }
    }
}

WindowLayout Layout(int x1, int y1, int x2, int y2, std::string_view title = {},
                    bool framed = true) {
    return {static_cast<uint8_t>(x1),
            static_cast<uint8_t>(y1),
            static_cast<uint8_t>(x2),
            static_cast<uint8_t>(y2),
            15,
            1,
            14,
            DoubleFrame,
            framed,
            title};
}

TEST(Window, OpenSavesTheRectangleWithItsShadowAndCloseRestoresIt) {
    HeadlessSession session;
    FillScreen();
    const auto before = platform::screen.cells;
    Window w;
    w.Init(Layout(17, 3, 71, 21));
    EXPECT_EQ(platform::screen.cells, before) << "Init draws nothing";

    ASSERT_TRUE(w.Open());
    EXPECT_TRUE(w.backgroundSaved);
    EXPECT_TRUE(w.shadowShown);
    EXPECT_EQ(w.SavedRectangle(), (platform::Rect{17, 3, 72, 22}));
    ASSERT_EQ(w.savedCells.size(), 56u * 20u);
    EXPECT_EQ(w.savedCells.front(), before[(3 - 1) * 80 + 16]);
    EXPECT_EQ(w.savedCells.back(), before[(22 - 1) * 80 + 71]);

    // The shadow: attribute 15 under the old characters, right edge below the first row
    // and bottom edge right of the first column.
    for (int row = 4; row <= 21; ++row) {
        EXPECT_EQ(AttributeAt(72, row), 15) << row;
        EXPECT_EQ(CharacterAt(72, row), before[(row - 1) * 80 + 71].character) << row;
    }
    for (int column = 18; column <= 72; ++column) {
        EXPECT_EQ(AttributeAt(column, 22), 15) << column;
        EXPECT_EQ(CharacterAt(column, 22), before[21 * 80 + column - 1].character) << column;
    }
    EXPECT_EQ(platform::screen.At(72, 3), before[2 * 80 + 71]);
    EXPECT_EQ(platform::screen.At(17, 22), before[21 * 80 + 16]);
    EXPECT_EQ(platform::screen.At(73, 10), before[9 * 80 + 72]);

    // Drawn: frame in textColour on background, inside blank, the window active.
    EXPECT_EQ(CharacterAt(17, 3), 0xC9);
    EXPECT_EQ(CharacterAt(71, 21), 0xBC);
    EXPECT_EQ(AttributeAt(17, 3), 0x1F);
    EXPECT_EQ(RowText(10, 18, 70), std::string(53, ' '));
    EXPECT_EQ(AttributeAt(40, 10), 0x1F);
    EXPECT_EQ(platform::ActiveRegion(), (platform::Rect{17, 3, 71, 21}));

    // Open again saves nothing new: closing still gives the first screen back.
    platform::WriteAbsolute(30, 10, "inside", 0x4E);
    EXPECT_TRUE(w.Open());
    EXPECT_EQ(RowText(10, 30, 35), "      ");
    w.Close();
    EXPECT_EQ(platform::screen.cells, before);
    EXPECT_FALSE(w.backgroundSaved);
    EXPECT_FALSE(w.shadowShown);
    EXPECT_TRUE(w.savedCells.empty());
    EXPECT_EQ(platform::ActiveRegion(), (platform::Rect{17, 3, 71, 21})) << "left as it was";

    // Usable again without Init.
    ASSERT_TRUE(w.Open());
    w.Close();
    EXPECT_EQ(platform::screen.cells, before);
}

TEST(Window, NoShadowAtTheRightOrBottomEdge) {
    for (const WindowLayout& layout : {Layout(50, 5, 80, 10), Layout(5, 20, 30, 25)}) {
        HeadlessSession session;
        FillScreen();
        const auto before = platform::screen.cells;
        Window w;
        w.Init(layout);
        ASSERT_TRUE(w.Open());
        EXPECT_FALSE(w.shadowShown);
        EXPECT_EQ(w.SavedRectangle(), w.Rectangle());
        EXPECT_EQ(w.savedCells.size(),
                  static_cast<size_t>(w.Rectangle().Width() * w.Rectangle().Height()));
        // The cells right of and below the window are untouched.
        if (layout.y2 < 25) {
            EXPECT_EQ(platform::screen.At(layout.x1 + 1, layout.y2 + 1),
                      before[layout.y2 * 80 + layout.x1]);
        } else {
            EXPECT_EQ(platform::screen.At(layout.x2 + 1, layout.y1 + 1),
                      before[layout.y1 * 80 + layout.x2]);
        }
        w.Close();
        EXPECT_EQ(platform::screen.cells, before);
    }
}

TEST(Window, TitleIsCentredInTheTopLineAndCut) {
    HeadlessSession session;
    Window w;
    w.Init(Layout(37, 2, 71, 8, "Пpогpамма"_cp866));
    w.Draw();
    EXPECT_EQ(RowText(2, 50, 58), "Пpогpамма");
    EXPECT_EQ(CharacterAt(49, 2), 0xCD);
    EXPECT_EQ(CharacterAt(59, 2), 0xCD);
    EXPECT_EQ(AttributeAt(50, 2), 0x1E);  // titleColour 14 on blue
    EXPECT_EQ(AttributeAt(49, 2), 0x1F);

    Window small;
    small.Init(Layout(1, 10, 10, 12, "ABCDEFGHIJKL"));
    small.Draw();
    EXPECT_EQ(RowText(10, 1, 10), "╔ABCDEFGH╗");

    // SetTitle keeps the first 50 characters.
    w.SetTitle(std::string(60, 'x'));
    EXPECT_EQ(w.layout.title.size(), 50u);
}

TEST(Window, FrameDrawsAllSixCharactersAndKeepsTheInside) {
    HeadlessSession session;
    FillScreen();
    Window w;
    w.Init({3, 4, 8, 7, 0x1E, 2, 15, SingleFrame, true, {}});  // textColour taken mod 16
    const uint8_t inside = CharacterAt(5, 5);
    w.DrawFrame();
    EXPECT_EQ(RowText(4, 3, 8), "┌────┐");
    EXPECT_EQ(RowText(5, 3, 3), "│");
    EXPECT_EQ(RowText(6, 8, 8), "│");
    EXPECT_EQ(RowText(7, 3, 8), "└────┘");
    EXPECT_EQ(AttributeAt(3, 4), 0x2E);
    EXPECT_EQ(CharacterAt(5, 5), inside);
}

TEST(Window, UnframedWindowIsOnlyCleared) {
    HeadlessSession session;
    FillScreen();
    Window w;
    w.Init(Layout(10, 10, 20, 12, "Title", false));
    w.Draw();
    for (int row = 10; row <= 12; ++row) EXPECT_EQ(RowText(row, 10, 20), std::string(11, ' '));
    EXPECT_EQ(AttributeAt(10, 10), 0x1F);
    EXPECT_NE(CharacterAt(9, 10), ' ');
}

TEST(Window, CloseAfterAFailedOpenClearsTheRectangle) {
    HeadlessSession session;
    FillScreen();
    const auto before = platform::screen.cells;
    Window w;
    w.Init(Layout(17, 3, 71, 21, "Box"));
    platform::FailNextSave();
    EXPECT_FALSE(w.Open());
    EXPECT_EQ(platform::screen.cells, before) << "a failed Open draws nothing";
    EXPECT_FALSE(w.backgroundSaved);
    EXPECT_FALSE(w.shadowShown);

    w.Close();
    for (int row = 3; row <= 21; ++row) EXPECT_EQ(RowText(row, 17, 71), std::string(55, ' '));
    EXPECT_EQ(AttributeAt(17, 3), 0x1F);
    EXPECT_EQ(AttributeAt(71, 21), 0x1F);
    EXPECT_EQ(platform::screen.At(72, 10), before[9 * 80 + 71]) << "no shadow to remove";
    EXPECT_EQ(platform::ActiveRegion(), platform::WholeScreen);
}

TEST(Window, NestedWindowsCloseInReverseOrder) {
    HeadlessSession session;
    FillScreen();
    const auto before = platform::screen.cells;
    Window outer, inner;
    outer.Init(Layout(5, 5, 40, 15));
    inner.Init(Layout(20, 10, 60, 20));
    ASSERT_TRUE(outer.Open());
    const auto withOuter = platform::screen.cells;
    ASSERT_TRUE(inner.Open());
    inner.Close();
    EXPECT_EQ(platform::screen.cells, withOuter);
    outer.Close();
    EXPECT_EQ(platform::screen.cells, before);
}

}  // namespace
}  // namespace ui
