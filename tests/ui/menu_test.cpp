#include "ui/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/cp866.h"
#include "platform/test_support.h"

namespace ui {
namespace {

using platform::AttributeAt;
using platform::HeadlessSession;
using platform::KeyCode;
using platform::RowText;
using platform::RowTextTrimmed;
using platform::operator""_cp866;
namespace keys = platform::keys;

const MenuEntry mainEntries[] = {
    {"rAm"_cp866, "Пpосмотp и pедактиpование памяти (Alt-A)"_cp866},
    {"Ports"_cp866, "Пpосмотp и pедактиpование поpтов (Alt-P)"_cp866},
    {"Step"_cp866, "Выполнение шага пpогpаммы (Alt-S)"_cp866},
    {"Over"_cp866, "Выполнение пpоцедуpы/шага пpогpаммы (Alt-O)"_cp866},
    {"Go"_cp866, "Запуск пpогpаммы (Alt-G)"_cp866},
    {"Nstep"_cp866, "Выполнение N шагов пpогpаммы (Alt-N)"_cp866},
    {"Reset"_cp866, "Сбpос микpопpоцессоpа (Alt-R)"_cp866},
    {"Disk"_cp866, "Выбоp pабочего диска, чтение/запись файла пpогpаммы (Alt-D)"_cp866},
};
const MenuEntry breakEntry{"Break"_cp866, "Задание условий останова(Alt-B)"_cp866};
const MenuEntry editEntry{"Edit"_cp866, "Pедактиpование и компиляция текста (Alt-E)"_cp866};

std::vector<int> Columns(const MenuBar& bar) {
    std::vector<int> columns;
    for (int i = 1; i <= bar.itemCount; ++i) columns.push_back(bar.Item(i).column);
    return columns;
}

MenuBar MainMenu() {
    MenuBar bar;
    bar.Init(MainMenuBarLayout, mainEntries);
    bar.Append(breakEntry);
    bar.Append(editEntry);
    return bar;
}

// The item whose cells on row 23 are lit (black on light grey), or 0.
int LitItem(const MenuBar& bar) {
    int lit = 0;
    for (int i = 1; i <= bar.itemCount; ++i) {
        if (AttributeAt(bar.Item(i).column, 23) == 0x70) {
            EXPECT_EQ(lit, 0) << "two items lit";
            lit = i;
        }
    }
    return lit;
}

std::string Description(int number) {
    return platform::Cp866ToUtf8(MainMenu().Item(number).description);
}

TEST(MenuBar, InitAndTwoAppendsGiveTheMainMenuColumns) {
    MenuBar bar;
    bar.Init(MainMenuBarLayout, mainEntries);
    EXPECT_EQ(Columns(bar), (std::vector<int>{4, 12, 22, 31, 40, 47, 57, 67}));
    bar.Append(breakEntry);
    EXPECT_EQ(Columns(bar), (std::vector<int>{3, 10, 19, 27, 35, 41, 50, 59, 67}));
    bar.Append(editEntry);
    EXPECT_EQ(Columns(bar), (std::vector<int>{2, 8, 16, 23, 30, 35, 43, 51, 58, 66}));
    EXPECT_EQ(bar.Item(1).Text(), " rAm ");
    EXPECT_EQ(bar.Item(10).row, 23);
    EXPECT_EQ(bar.Item(10).descriptionRow, 24);

    MenuBar single;
    single.Init(MainMenuBarLayout, std::span(mainEntries, 1));
    EXPECT_EQ(Columns(single), std::vector<int>{10});
}

TEST(MenuBar, RunDrawsTheBarAndStartsOnTheChoice) {
    HeadlessSession session("F7");
    platform::WriteAbsolute(1, 23, std::string(80, '#'), 0x4E);
    MenuBar bar = MainMenu();
    int choice = 8;
    KeyCode key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(key, keys::F7);
    EXPECT_EQ(choice, 8);
    EXPECT_EQ(RowTextTrimmed(23),
              "  rAm   Ports   Step   Over   Go   Nstep   Reset   Disk   Break   Edit");
    // The blanks between items get the normal background; the foreground is left alone.
    EXPECT_EQ(AttributeAt(1, 23) >> 4, 0);
    EXPECT_EQ(platform::CharacterAt(1, 23), ' ');
    EXPECT_EQ(LitItem(bar), 8) << "F7 leaves the current item lit";
    EXPECT_EQ(RowTextTrimmed(24), " " + Description(8));
}

TEST(MenuBar, ChoiceZeroStartsOnTheFirstItem) {
    HeadlessSession session("Enter");
    MenuBar bar = MainMenu();
    int choice = 0;
    KeyCode key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(key, keys::Enter);
    EXPECT_EQ(LitItem(bar), 1);
}

TEST(MenuBar, LeftAndRightWrapAround) {
    HeadlessSession session("Left Enter");
    MenuBar bar = MainMenu();
    int choice = 1;
    KeyCode key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(choice, 10);
    EXPECT_EQ(key, keys::Enter);

    session.Keys("Right Enter");
    key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(LitItem(bar), 1);
}

struct KeyCase {
    const char* script;
    int choice;  // after the run, starting from 3
    KeyCode key;
};

TEST(MenuBar, LettersChooseOtherKeysEndTheBar) {
    const KeyCase cases[] = {
        {"e", 10, keys::Enter},
        {"E", 10, keys::Enter},
        {"a", 1, keys::Enter},
        {"b", 9, keys::Enter},
        {"m x Ю d", 8, keys::Enter},  // no item holds M, X or Ю: ignored
        {"5", 3, '5'},
        {"Tab", 3, keys::Tab},
        {"Backspace", 3, keys::Backspace},
        {",", 3, ','},
        {"Alt-A", 3, keys::AltA},  // the extended key of the letter Ю's code ends the bar
        {"Alt-3", 3, keys::Alt3},
        {"Ctrl-C", 3, keys::CtrlC},  // an ordinary key here: the bar does not end the program
        {"Right Right Esc", 0, keys::Esc},
    };
    for (const KeyCase& c : cases) {
        HeadlessSession session(c.script);
        MenuBar bar = MainMenu();
        int choice = 3;
        KeyCode key = 0;
        key = bar.Run(choice, key);
        EXPECT_EQ(choice, c.choice) << c.script;
        EXPECT_EQ(key, c.key) << c.script;
        EXPECT_TRUE(session.platform.keys.empty()) << c.script;
        EXPECT_EQ(LitItem(bar), c.choice) << c.script;
    }
}

TEST(MenuBar, EscLeavesNoHighlightAndNoDescription) {
    HeadlessSession session("Right Esc");
    MenuBar bar = MainMenu();
    int choice = 7;
    KeyCode key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(key, keys::Esc);
    EXPECT_EQ(LitItem(bar), 0);
    for (int i = 1; i <= bar.itemCount; ++i) {
        const Label& item = bar.Item(i);
        for (int k = 0; k < static_cast<int>(item.text.size()); ++k) {
            EXPECT_EQ(AttributeAt(item.column + k, 23), 0x0F) << i;
        }
    }
    EXPECT_EQ(RowTextTrimmed(24), "");
}

TEST(MenuBar, AShorterDescriptionLeavesNoRemains) {
    HeadlessSession session("Right F7");
    MenuBar bar = MainMenu();
    int choice = 8;  // "Disk" has the longest description, "Break" a short one
    KeyCode key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(choice, 9);
    EXPECT_EQ(RowTextTrimmed(24), " " + Description(9));
}

TEST(MenuBar, APendingKeyReturnsAtOnceWithoutDrawing) {
    HeadlessSession session;
    const auto before = platform::screen.cells;
    MenuBar bar = MainMenu();
    int choice = 4;
    KeyCode key = keys::AltS;
    key = bar.Run(choice, key);
    EXPECT_EQ(key, keys::AltS);
    EXPECT_EQ(choice, 4);
    EXPECT_EQ(platform::screen.cells, before);
}

TEST(MenuBar, LetterSelectionOffIgnoresLetters) {
    HeadlessSession session("e Esc");
    MenuBar bar;
    MenuBarLayout layout = MainMenuBarLayout;
    layout.letterSelection = false;
    bar.Init(layout, mainEntries);
    int choice = 2;
    KeyCode key = 0;
    key = bar.Run(choice, key);
    EXPECT_EQ(key, keys::Esc);
    EXPECT_EQ(choice, 0);
}

TEST(Label, DrawsInItsNormalOrHighlightColours) {
    HeadlessSession session;
    platform::SetActiveRegion({11, 3, 60, 20});
    Label label;
    label.Init(2, 3, 0, 7, 14, 7, "prog.hex");
    EXPECT_EQ(RowText(5, 12, 19), "        ") << "Init draws nothing";
    label.Draw();
    EXPECT_EQ(RowText(5, 12, 19), "prog.hex");
    EXPECT_EQ(AttributeAt(12, 5), 0x70);
    label.Highlight();
    EXPECT_TRUE(label.IsHighlighted());
    EXPECT_EQ(AttributeAt(19, 5), 0x7E);
    label.SetPosition(1, 1);
    label.Normal();
    EXPECT_EQ(AttributeAt(11, 3), 0x70);
}

TEST(KeyHint, CentresBothTextsAndLightsThem) {
    HeadlessSession session;
    platform::SetActiveRegion({10, 5, 50, 15});
    platform::SetTextColour(14);
    platform::SetBackground(1);
    KeyHint hint;
    hint.Init("Enter", "Чтение файла"_cp866, 3);
    EXPECT_EQ(RowText(23, 3, 14), "   Enter    ");
    EXPECT_EQ(RowText(24, 3, 14), "Чтение файла");
    EXPECT_EQ(AttributeAt(3, 23), 0x70);
    EXPECT_EQ(AttributeAt(14, 24), 0x70);
    EXPECT_EQ(platform::ActiveRegion(), platform::WholeScreen);
    EXPECT_EQ(platform::screen.foreground, 14);
    EXPECT_EQ(platform::screen.background, 1);

    hint.Highlight();
    EXPECT_EQ(AttributeAt(3, 23), 0x4B);
    EXPECT_EQ(AttributeAt(14, 24), 0x4B);
    EXPECT_EQ(platform::CurrentAttribute(), 0x1E);
    hint.Normal();
    EXPECT_EQ(AttributeAt(8, 23), 0x70);
}

}  // namespace
}  // namespace ui
