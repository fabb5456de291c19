// Labels, menu items, the horizontal menu bar and the function-key hints of rows 23-24.
// All texts are cp866 (the _cp866 literal for the program's own texts).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/keys.h"
#include "ui/palette.h"
#include "ui/short_string.h"

namespace ui {

// A text at a fixed place (relative to the active region) with a normal and a highlighted
// colour pair.
class Label {
  public:
    void Init(int column, int row, uint8_t normalFg, uint8_t normalBg, uint8_t highlightFg,
              uint8_t highlightBg, std::string_view text);
    void SetPosition(int newColumn, int newRow);
    void SetColours(uint8_t newNormalFg, uint8_t newNormalBg, uint8_t newHighlightFg,
                    uint8_t newHighlightBg);
    void Draw() const;
    void Highlight();
    void Normal();
    bool IsHighlighted() const { return highlighted; }
    std::string_view Text() const { return text; }

    uint8_t column = 1, row = 1;
    uint8_t normalFg = 7, normalBg = 0;
    ShortString<80> text;
    uint8_t highlightFg = 0, highlightBg = 7;
    bool highlighted = false;
};

// A label with a description line, shown from column 2 of its row while it is selected.
class MenuItem : public Label {
  public:
    void Init(int column, int row, uint8_t normalFg, uint8_t normalBg, uint8_t highlightFg,
              uint8_t highlightBg, int descriptionRow, std::string_view text,
              std::string_view description);
    void Select();
    void Unselect();

    uint8_t descriptionRow = 24;
    ShortString<79> description;
};

struct MenuBarLayout {
    uint8_t barRow, descriptionRow;
    uint8_t normalFg, normalBg, highlightFg, highlightBg;
    bool letterSelection;
};

// The main menu's: the bar and its chosen item in their roles, letters select.
inline constexpr MenuBarLayout MainMenuBarLayout{23,
                                                 24,
                                                 ForegroundOf(Role::Menu),
                                                 BackgroundOf(Role::Menu),
                                                 ForegroundOf(Role::MenuChoice),
                                                 BackgroundOf(Role::MenuChoice),
                                                 true};

// One command of a built-in menu table: a name of up to 16 characters, a description of
// up to 79.
struct MenuEntry {
    std::string_view name;
    std::string_view description;
};

inline constexpr int MaxMenuItems = 16;

class MenuBar {
  public:
    // Lays out up to eight entries across the bar row. Draws nothing.
    void Init(const MenuBarLayout& layout, std::span<const MenuEntry> entries);
    // Adds one item and lays all items out again (by its own rule: see the .cpp).
    void Append(const MenuEntry& entry);
    // The choice loop; choice (item number from 1; 0 after Esc) is read and written.
    // Returns Enter for a chosen item, else the key that ended the bar. With a
    // pending key (not 0) it returns that key at once and draws nothing.
    platform::KeyCode Run(int& choice, platform::KeyCode pending = 0);
    void Done() { itemCount = 0; }

    const MenuItem& Item(int number) const { return items[number - 1]; }

    uint8_t normalFg = ForegroundOf(Role::Menu), normalBg = BackgroundOf(Role::Menu);
    uint8_t highlightFg = ForegroundOf(Role::MenuChoice);
    uint8_t highlightBg = BackgroundOf(Role::MenuChoice);
    uint8_t descriptionRow = 24;
    int itemCount = 0;
    uint8_t barRow = 23;
    bool letterSelection = true;
    std::array<MenuItem, MaxMenuItems> items;  // numbered from 1: items[number - 1]
};

struct KeyHintColours {
    uint8_t normalFg, normalBg, highlightFg, highlightBg;
};
// Every hint of the program, plain and lit.
inline constexpr KeyHintColours StandardKeyHintColours{
    ForegroundOf(Role::Hint), BackgroundOf(Role::Hint), ForegroundOf(Role::LitHint),
    BackgroundOf(Role::LitHint)};

// A function key on row 23 over its meaning on row 24, lit while its action runs.
class KeyHint {
  public:
    // Both texts are centred (the odd blank on the right) in the width of the longer one.
    void Init(std::string_view keyText, std::string_view description, int column,
              const KeyHintColours& colours = StandardKeyHintColours);
    // Both make the whole screen the active region (and leave it so) and keep the text
    // colours that were current before.
    void Highlight();
    void Normal();

    Label keyLabel;
    Label textLabel;

  private:
    void DrawBoth(bool lit);
};

}  // namespace ui
