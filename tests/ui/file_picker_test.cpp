#include "ui/file_picker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/test_support.h"
#include "ui/keyboard.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using platform::AttributeAt;
using platform::HeadlessSession;
using platform::KeyCode;
using platform::RowText;
using platform::RowTextTrimmed;

// An existing file is emptied first. The stream closes when the function returns, so the file has
// its full size before the picker reads the directory.
void MakeFile(const fs::path& p, std::size_t size = 0) {
    std::ofstream out(p, std::ios::binary);
    out << std::string(size, 'x');
}

// A temporary tree: work/ with the subdirectory SRC and the files A.HEX and B.BIN.
class FilePickerTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/picker-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        work = root / "work";
        fs::create_directories(work / "SRC");
        MakeFile(work / "A.HEX", 10);
        MakeFile(work / "B.BIN", 20);
        MakeFile(work / "SRC" / "main.asm");
    }
    void TearDown() override { fs::remove_all(root); }

    // The picker keeps paths as directory, slash and mask, so expected values are built from this
    // form.
    std::string Dir(const fs::path& p) const { return p.string() + "/"; }

    // Shows the picker on dir and runs the script; returns the end key.
    KeyCode Run(const PickerLayout& layout, const std::string& dir, std::string_view script,
                const KeySet& exitKeys = KeySet{keys::Esc, keys::Enter, 'R'}) {
        session.Keys(script);
        picker.Init(layout);
        picker.SetPath(dir);
        picker.Refresh();
        EXPECT_TRUE(picker.Open());
        KeyCode key = 99;
        key = picker.Run(exitKeys);
        EXPECT_TRUE(session.platform.keys.empty()) << script;
        return key;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < picker.entryCount; ++i) names.push_back(picker.entries[i].name);
        return names;
    }

    // Entry i of the columns view on screen: window (3,3), so list row 1 is screen row 5.
    static std::string ShownColumnsEntry(int position) {
        // Five entries of 14 cells make a row, and positions run across before they run down.
        // Position 7 is in column 4 + 14 * 2 = 32 of screen row 6.
        const int column = 4 + 14 * (position % 5);
        return RowText(5 + position / 5, column, column + 13);
    }

    HeadlessSession session;
    FilePicker picker;
    fs::path root, work;
};

TEST_F(FilePickerTest, InitWorksOutTheListGeometryOfBothViews) {
    picker.Init(ColumnsPickerLayout);
    EXPECT_EQ(picker.columns, 5);
    EXPECT_EQ(picker.rows, 13);
    // Positions count from the window's left edge, with 1 as the edge itself: 2 in a window at
    // column 3 is screen column 4.
    EXPECT_EQ(std::vector<int>(picker.columnPositions.begin(), picker.columnPositions.begin() + 5),
              (std::vector<int>{2, 16, 30, 44, 58}));
    EXPECT_EQ(picker.Rectangle(), (platform::Rect{3, 3, 77, 19}));
    picker.Init(DetailPickerLayout);
    EXPECT_EQ(picker.columns, 1);
    EXPECT_EQ(picker.columnPositions[0], 4);
    EXPECT_EQ(picker.rows, 13);
}

TEST_F(FilePickerTest, SetPathCompletesDirectoryAndMask) {
    picker.SetPath(work.string());
    EXPECT_EQ(picker.Path(), Dir(work) + "*.*");
    EXPECT_EQ(picker.Mask(), "*.*");
    picker.SetPath(Dir(work) + "*.hex");
    EXPECT_EQ(picker.Path(), Dir(work) + "*.hex");
    // The ".." is resolved first. What remains names no existing directory, so it is taken as a
    // mask and completed with ".*".
    picker.SetPath(Dir(work) + "SRC/../nothing");
    EXPECT_EQ(picker.Path(), Dir(work) + "nothing.*");
    // A relative path is completed from the process's current directory, so the test has to move
    // there first.
    ASSERT_EQ(chdir(root.c_str()), 0);
    picker.SetPath("work/SRC");
    EXPECT_EQ(picker.Path(), Dir(work / "SRC") + "*.*");
    // The directory part keeps its final slash, and a name without a slash has none.
    EXPECT_EQ(FilePicker::DirectoryPart("/a/b/*.*"), "/a/b/");
    EXPECT_EQ(FilePicker::DirectoryPart("name"), "");
}

// Names as they are on disk; a directory ends in "/", and a name too long for
// its column keeps its start and a "~" (CMakeLists.txt once showed as
// "cmakelists.tx").
TEST_F(FilePickerTest, ListsParentAndDirectoriesFirstThenFilesAsNamed) {
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work), "Down Down Right Right Right Esc"), keys::Esc);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SRC", "A.HEX", "B.BIN"}));
    EXPECT_EQ(ShownColumnsEntry(0), " ..           ");
    EXPECT_EQ(ShownColumnsEntry(1), " SRC/         ");
    EXPECT_EQ(ShownColumnsEntry(2), " A.HEX        ");
    EXPECT_EQ(ShownColumnsEntry(3), " B.BIN        ");
    const platform::DirEntry exact{"Makefile.asm1", false, 1, 2024, 1, 1, 0, 0, 0};
    const platform::DirEntry longer{"CMakeLists.txt", false, 1, 2024, 1, 1, 0, 0, 0};
    EXPECT_EQ(FilePicker::FormatEntry(exact, true, true).View(), " Makefile.asm1");
    EXPECT_EQ(FilePicker::FormatEntry(longer, true, true).View(), " CMakeLists.t~");
    EXPECT_FALSE(picker.entries[0].isDirectory);
    EXPECT_TRUE(picker.entries[1].isDirectory);
    // Down from the only row goes to the last entry; Right stops there.
    EXPECT_EQ(picker.cursor, 3);
    EXPECT_EQ(picker.SelectedFile(), Dir(work) + "B.BIN");
    EXPECT_EQ(RowTextTrimmed(3, 4, 76).find(Dir(work) + "*.*") != std::string::npos, true);
    // No cursor bar is left: every entry plain black on light grey.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AttributeAt(4 + 14 * i, 5), 0x70) << i;
}

TEST_F(FilePickerTest, EnterChangesIntoADirectoryAndDotDotComesBackToIt) {
    KeyCode key = Run(ColumnsPickerLayout, Dir(work), "Right Enter Esc");
    EXPECT_EQ(key, keys::Esc);
    EXPECT_EQ(picker.Path(), Dir(work / "SRC") + "*.*");
    EXPECT_EQ(picker.cursor, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "main.asm"}));

    session.Keys("Enter Esc");
    EXPECT_EQ(picker.Run(KeySet{keys::Esc}), keys::Esc);
    EXPECT_EQ(picker.Path(), Dir(work) + "*.*");
    EXPECT_EQ(picker.cursor, 1) << "back on SRC";
    EXPECT_EQ(picker.SelectedFile(), "") << "a directory is no file";
}

TEST_F(FilePickerTest, EnterOnAFileEndsWithEnterAndExitLettersAreUpperCase) {
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work), "End Enter"), keys::Enter);
    EXPECT_EQ(picker.SelectedFile(), Dir(work) + "B.BIN");
    // The typed r is compared in upper case, so exit letters must be put in the key set as
    // capitals.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work), "r"), 'R');
}

TEST_F(FilePickerTest, InsMarksFilesAndTheFirstMarkedIsSelected) {
    // Ins moves on even where it cannot mark. The first one passes SRC, the second marks A.HEX and
    // the third marks B.BIN.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work), "Right Ins Ins Ins Home Esc"), keys::Esc);
    EXPECT_FALSE(picker.entries[1].label.highlighted) << "a directory cannot be marked";
    EXPECT_TRUE(picker.entries[2].label.highlighted);
    EXPECT_TRUE(picker.entries[3].label.highlighted);
    EXPECT_EQ(picker.cursor, 0);
    // A marked file takes precedence over the entry under the cursor, which is ".." here.
    EXPECT_EQ(picker.SelectedFile(), Dir(work) + "A.HEX");
    EXPECT_EQ(AttributeAt(4 + 28, 5), 0x7E) << "marked: yellow on light grey";
    // A new reading clears the marks.
    picker.Refresh();
    EXPECT_FALSE(picker.entries[2].label.highlighted);
}

TEST_F(FilePickerTest, TheCursorBarShowsWhileTheLoopRuns) {
    session.Keys("Right");
    picker.Init(ColumnsPickerLayout);
    picker.SetPath(Dir(work));
    picker.Refresh();
    ASSERT_TRUE(picker.Open());
    EXPECT_THROW(picker.Run(KeySet{keys::Esc}), platform::KeysExhausted);
    EXPECT_EQ(AttributeAt(4, 5), 0x70);
    EXPECT_EQ(AttributeAt(18, 5), 0x2E) << "cursor: yellow on green";
}

TEST_F(FilePickerTest, RealNamesAreHandedBackWhateverTheDisplayShows) {
    MakeFile(work / "MixedCase.Txt");
    MakeFile(work / "READ");
    EXPECT_EQ(Run(DetailPickerLayout, Dir(work) + "*.*", "End Esc"), keys::Esc);
    // In the detail view a name without extension comes back as it is on disk.
    EXPECT_EQ(picker.entries[picker.cursor].name, "READ");
    EXPECT_EQ(picker.SelectedFile(), Dir(work) + "READ");
    session.Keys("Up Esc");
    EXPECT_EQ(picker.Run(KeySet{keys::Esc}), keys::Esc);
    EXPECT_EQ(picker.SelectedFile(), Dir(work) + "MixedCase.Txt");
    EXPECT_EQ(RowText(5 + picker.cursor, 23, 36), " MixedCase.Txt");
}

TEST_F(FilePickerTest, TheMaskChoosesFilesButNeverDirectories) {
    // The mask ignores case in both directions: "*.hex" finds A.HEX, and "*.HEX" below finds
    // c.Hex.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work) + "*.hex", "Esc"), keys::Esc);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SRC", "A.HEX"}));
    MakeFile(work / "README");
    MakeFile(work / "c.Hex");
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work) + "*.HEX", "Esc"), keys::Esc);
    EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SRC", "A.HEX", "c.Hex"}));
    // "*.*" also takes README, which has no dot. The order is by character code, so capitals come
    // before the small c.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(work) + "*.*", "Esc"), keys::Esc);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"..", "SRC", "A.HEX", "B.BIN", "README", "c.Hex"}));
}

TEST_F(FilePickerTest, DetailViewFormatAndMoves) {
    platform::DirEntry prog{"PROG.HEX", false, 999, 1992, 3, 5, 0, 0, 0};
    EXPECT_EQ(FilePicker::FormatEntry(prog, true, false).View(),
              " PROG.HEX          999   5-Mar-92 ");
    platform::DirEntry src{"SRC", true, 0, 2007, 12, 25, 0, 0, 0};
    EXPECT_EQ(FilePicker::FormatEntry(src, false, false).View(),
              " SRC/              DIR  25-Dec-07 ");
    platform::DirEntry dotted{".profile", false, 5, 2024, 1, 1, 0, 0, 0};
    EXPECT_EQ(FilePicker::FormatEntry(dotted, true, false).View().substr(0, 14), " .profile     ");
    EXPECT_EQ(FilePicker::FormatEntry(prog, true, true).View(), " PROG.HEX     ");

    for (int i = 0; i < 20; ++i) MakeFile(work / ("F" + std::to_string(10 + i) + ".DAT"));
    EXPECT_EQ(Run(DetailPickerLayout, Dir(work), "Right Right Left PgDn Esc"), keys::Esc);
    EXPECT_EQ(picker.cursor, 11) << "Left and Right do nothing; PgDn moves 11";
}

TEST_F(FilePickerTest, EndOnALongListShowsTheLastScreenfulThenTheLastEntry) {
    fs::path many = root / "many";
    fs::create_directory(many);
    for (int i = 0; i < 99; ++i) MakeFile(many / ("f" + std::to_string(100 + i)));
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(many), "End Esc"), keys::Esc);
    ASSERT_EQ(picker.entryCount, 100);
    EXPECT_EQ(picker.firstShown, 35);
    EXPECT_EQ(picker.cursor, 35);
    EXPECT_EQ(ShownColumnsEntry(0), " f134         ");  // entry 35 (after "..")
    EXPECT_EQ(ShownColumnsEntry(64), " f198         ");

    session.Keys("End Home Esc");
    EXPECT_EQ(picker.Run(KeySet{keys::Esc}), keys::Esc);
    EXPECT_EQ(picker.firstShown, 0) << "Home brings the first screenful";
    EXPECT_EQ(picker.cursor, 64) << "in the same screen position";
    session.Keys("Home Esc");
    EXPECT_EQ(picker.Run(KeySet{keys::Esc}), keys::Esc);
    EXPECT_EQ(picker.cursor, 0);
}

// A folder with more files than the room reserved at the start: every one is
// listed, so the alphabetically last ones are not hidden.
TEST_F(FilePickerTest, AFolderOfManyFilesIsListedWhole) {
    fs::path many = root / "many";
    fs::create_directory(many);
    for (int i = 0; i < 700; ++i) MakeFile(many / ("f" + std::to_string(1000 + i) + ".hex"));
    // This name sorts behind all the files, so finding it at index 1 shows that folders are put
    // first.
    fs::create_directory(many / "zz_dir");
    // The first End shows the last screenful, the second goes to the last entry.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(many), "End End Enter"), keys::Enter);
    ASSERT_EQ(picker.entryCount, 702);  // "..", the folder, 700 files
    EXPECT_EQ(Names()[1], "zz_dir");     // folders first
    EXPECT_EQ(picker.SelectedFile(), Dir(many) + "f1699.hex");
}

TEST_F(FilePickerTest, MovingPastTheLastRowScrollsByOneRow) {
    fs::path many = root / "many";
    fs::create_directory(many);
    for (int i = 0; i < 99; ++i) MakeFile(many / ("f" + std::to_string(100 + i)));
    // PgDn moves 11 rows of five, which is 55 entries.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(many), "PgDn Down Down Esc"), keys::Esc);
    // 55 + 5 = entry 60 is on the last row; Down scrolls one row and keeps the position.
    EXPECT_EQ(picker.firstShown, 5);
    EXPECT_EQ(picker.cursor, 65);
    EXPECT_EQ(ShownColumnsEntry(0), " f104         ");
    EXPECT_EQ(ShownColumnsEntry(60), " f164         ");
}

TEST_F(FilePickerTest, ComingBackUpKeepsTheDirectoryJustLeftOnTheScreen) {
    fs::path many = root / "many";
    for (int i = 0; i < 80; ++i) fs::create_directories(many / ("d" + std::to_string(100 + i)));
    struct {
        const char* left;
        int cursor, firstShown;
    } cases[] = {
        {"d110", 11, 11},  // a screenful from it to the end: it comes first
        {"d170", 71, 16},  // near the end: the last screenful
        {"d103", 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(ColumnsPickerLayout, Dir(many / c.left), "Enter Esc"), keys::Esc);
        EXPECT_EQ(picker.Path(), Dir(many) + "*.*");
        EXPECT_EQ(picker.cursor, c.cursor) << c.left;
        EXPECT_EQ(picker.firstShown, c.firstShown) << c.left;
        EXPECT_EQ(ShownColumnsEntry(c.cursor - c.firstShown),
                  " " + std::string(c.left) + "/        ");
    }
}

TEST_F(FilePickerTest, AnUnreadableOrEmptyListShowsNoFilesAndReturnsAtOnce) {
    // Nothing is queued, since the loop must return with key 0 before it asks for one. Even ".."
    // is absent from the list.
    EXPECT_EQ(Run(ColumnsPickerLayout, Dir(root / "missing"), ""), 0);
    EXPECT_EQ(picker.entryCount, 0);
    // The message is centred in the 73 cells from column 4 to 76: ten characters leave 63, and
    // half of that is 31 blanks in front.
    EXPECT_EQ(RowTextTrimmed(8, 4, 76), std::string(31, ' ') + "Нет файлов");
    EXPECT_EQ(picker.SelectedFile(), "");
}

TEST_F(FilePickerTest, TheRootHasNoParentEntry) {
    picker.Init(ColumnsPickerLayout);
    picker.SetPath("/");
    EXPECT_EQ(picker.Path(), "/*.*");
    picker.Refresh();
    ASSERT_GT(picker.entryCount, 0);
    EXPECT_NE(picker.entries[0].name, "..");
    // With no parent entry the list starts with a directory, which relies on the real root holding
    // at least one.
    EXPECT_TRUE(picker.entries[0].isDirectory);
}

}  // namespace
}  // namespace ui
