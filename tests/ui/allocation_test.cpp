// The key loops allocate nothing per key press: the number of allocations during a loop
// does not grow with the number of keys it handles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/test_support.h"
#include "support/allocation_counter.h"
#include "ui/file_picker.h"
#include "ui/hex_grid.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "ui/menu.h"

namespace ui {
namespace {

using platform::HeadlessSession;
using platform::KeyCode;
namespace keys = platform::keys;

std::string Repeat(std::string_view word, int times) {
    std::string script;
    for (int i = 0; i < times; ++i) (script += word) += ' ';
    return script;
}

// Allocations made by run() with `times` repetitions of the script words queued.
template <typename Run>
long AllocationsFor(std::string_view words, int times, std::string_view ending, Run run) {
    HeadlessSession session(Repeat(words, times) + std::string(ending));
    return support::AllocationsDuring(run);
}

TEST(KeyLoops, AllocateNothingPerKeyPress) {
    // Balanced edits, so that the field never fills: a refusal beep is recorded by the
    // test platform, which allocates.
    const auto editLine = [] {
        std::string text = "1234";
        EditLine(text, 20, 1, 1, KeyRange(32, 126), KeySet{keys::Enter});
    };
    EXPECT_EQ(AllocationsFor("a b Left Del Home x End Backspace Backspace", 2, "Enter", editLine),
              AllocationsFor("a b Left Del Home x End Backspace Backspace", 40, "Enter", editLine));

    uint8_t cells[256]{};
    static uint8_t* data = cells;
    HexGrid grid;
    grid.Init({1, 1, 60, 20, 15, 1, 14, DoubleFrame, true, {}}, StandardGridLayout,
              KeySet{keys::Esc});
    grid.SetCellAccess([](uint16_t a) { return data[a & 0xFF]; },
                       [](uint16_t a, uint8_t v) { data[a & 0xFF] = v; });
    const auto editGrid = [&] {
        grid.ShowAt(0);
        grid.EditGrid();
    };
    EXPECT_EQ(AllocationsFor("1 2 Down 3 Enter PgDn Left Up", 2, "Esc", editGrid),
              AllocationsFor("1 2 Down 3 Enter PgDn Left Up", 40, "Esc", editGrid));

    MenuBar bar;
    const MenuEntry entries[] = {{"One", "first"}, {"Two", "second"}, {"Three", "third"}};
    bar.Init(MainMenuBarLayout, entries);
    const auto runBar = [&] {
        int choice = 1;
        bar.Run(choice);
    };
    EXPECT_EQ(AllocationsFor("Right Left Right x", 2, "Esc", runBar),
              AllocationsFor("Right Left Right x", 40, "Esc", runBar));
}

TEST(KeyLoops, FilePickerMovesAndMarksAllocateNothing) {
    char pattern[] = "/tmp/picker-alloc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    for (int i = 0; i < 150; ++i) std::ofstream(dir / ("f" + std::to_string(100 + i)));
    FilePicker picker;
    picker.Init(ColumnsPickerLayout);
    picker.SetPath(dir.string());
    picker.Refresh();
    const auto run = [&] {
        picker.Run(KeySet{keys::Esc});
    };
    const char* moves = "Ins PgDn Down End Right Up PgUp Left Home";
    EXPECT_EQ(AllocationsFor(moves, 2, "Esc", run), AllocationsFor(moves, 40, "Esc", run));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ui
