#include "ui/menu.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/screen.h"
#include "ui/keyboard.h"

namespace ui {

namespace keys = platform::keys;

// ---- Label ---------------------------------------------------------------------

void Label::Init(int newColumn, int newRow, uint8_t newNormalFg, uint8_t newNormalBg,
                 uint8_t newHighlightFg, uint8_t newHighlightBg, std::string_view newText) {
    SetPosition(newColumn, newRow);
    SetColours(newNormalFg, newNormalBg, newHighlightFg, newHighlightBg);
    text.Assign(newText);
    highlighted = false;
}

void Label::SetPosition(int newColumn, int newRow) {
    column = static_cast<uint8_t>(newColumn);
    row = static_cast<uint8_t>(newRow);
}

void Label::SetColours(uint8_t newNormalFg, uint8_t newNormalBg, uint8_t newHighlightFg,
                       uint8_t newHighlightBg) {
    normalFg = newNormalFg;
    normalBg = newNormalBg;
    highlightFg = newHighlightFg;
    highlightBg = newHighlightBg;
}

void Label::Draw() const {
    if (highlighted) {
        // The ui:: is needed: inside Label the member SetColours, which takes four colours, hides
        // the function that sets the current pair.
        ui::SetColours(highlightFg, highlightBg);
    } else {
        ui::SetColours(normalFg, normalBg);
    }
    WriteAt(column, row, text);
}

void Label::Highlight() {
    highlighted = true;
    Draw();
}

void Label::Normal() {
    highlighted = false;
    Draw();
}

// ---- MenuItem ------------------------------------------------------------------

void MenuItem::Init(int newColumn, int newRow, uint8_t newNormalFg, uint8_t newNormalBg,
                    uint8_t newHighlightFg, uint8_t newHighlightBg, int newDescriptionRow,
                    std::string_view newText, std::string_view newDescription) {
    Label::Init(newColumn, newRow, newNormalFg, newNormalBg, newHighlightFg, newHighlightBg,
                newText);
    descriptionRow = static_cast<uint8_t>(newDescriptionRow);
    description.Assign(newDescription);
}

void MenuItem::Select() {
    Highlight();
    ui::SetColours(normalFg, normalBg);
    // Only the characters: the description row keeps the colours the bar gave it.
    platform::WriteCharacters(2, descriptionRow, description);
}

void MenuItem::Unselect() {
    Normal();
    ui::SetColours(normalFg, normalBg);
    // Blanks just the columns Select wrote; a full description of 79 characters ends at column 2 +
    // 79 - 1 = 80.
    WriteAt(2, descriptionRow, Blanks(static_cast<int>(description.size())));
}

// ---- MenuBar -------------------------------------------------------------------

namespace {

// " " + name + " ": each item is drawn with a blank on either side.
ShortString<80> ItemText(std::string_view name) {
    ShortString<80> text(" ");
    text.Append(name);
    text.PushBack(' ');
    return text;
}

int Length(std::string_view text) {
    return static_cast<int>(text.size());
}

}  // namespace

// Init spreads the names (counted without their blanks) evenly, with half a gap before
// the first; a single item sits at column 10.
void MenuBar::Init(const MenuBarLayout& layout, std::span<const MenuEntry> entries) {
    normalFg = layout.normalFg;
    normalBg = layout.normalBg;
    highlightFg = layout.highlightFg;
    highlightBg = layout.highlightBg;
    descriptionRow = layout.descriptionRow;
    barRow = layout.barRow;
    letterSelection = layout.letterSelection;
    // Entries past MaxMenuItems are dropped, and an empty bar returns before the division by
    // itemCount below.
    itemCount = std::min<int>(static_cast<int>(entries.size()), MaxMenuItems);
    if (itemCount == 0) return;

    int total = 0;
    for (int i = 0; i < itemCount; ++i) total += Length(entries[i].name);
    // Three names of 4 letters: total 12, gap (78 - 12) / 3 = 22, columns 13, 39 and 65. Each
    // item's two blanks come out of the gap, so 20 columns stay free between neighbours.
    const int gap = (78 - total) / itemCount;
    int column = itemCount == 1 ? 10 : gap / 2 + 2;
    for (int i = 0; i < itemCount; ++i) {
        items[i].Init(column, barRow, normalFg, normalBg, highlightFg, highlightBg, descriptionRow,
                      ItemText(entries[i].name), entries[i].description);
        column += Length(entries[i].name) + gap;
    }
}

// Append counts the existing items with their blanks and the new name without, so the
// bar closes up as it fills: the main menu ends at columns 2, 8, 16, ... 66.
void MenuBar::Append(const MenuEntry& entry) {
    if (itemCount >= MaxMenuItems) return;
    int total = Length(entry.name);
    for (int i = 0; i < itemCount; ++i) total += Length(items[i].Text());
    // Items "File" and "Edit" count 6 each and a new "Help" 4: total 16, gap 62 / 3 = 20, columns
    // 12, 38 and 64. On an empty bar "Help" lands at column 39, not at 10 as with Init.
    const int gap = (78 - total) / (itemCount + 1);
    int column = gap / 2 + 2;
    for (int i = 0; i < itemCount; ++i) {
        items[i].SetPosition(column, barRow);
        column += Length(items[i].Text()) + gap;
    }
    items[itemCount].Init(column, barRow, normalFg, normalBg, highlightFg, highlightBg,
                          descriptionRow, ItemText(entry.name), entry.description);
    ++itemCount;
}

namespace {

// The letters that choose an item: A-Z and the upper-case letters of code page 866.
bool IsLetterKey(int k) {
    return (k >= 'A' && k <= 'Z') || (k >= 128 && k <= 159);
}

}  // namespace

platform::KeyCode MenuBar::Run(int& choice, platform::KeyCode pending) {
    if (pending != 0) return pending;
    if (itemCount == 0) {
        choice = 0;
        return 0;
    }
    platform::SetBackground(normalBg);
    WriteAt(1, barRow, Blanks(platform::ScreenColumns));
    WriteAt(1, descriptionRow, Blanks(platform::ScreenColumns));
    for (int i = 0; i < itemCount; ++i) items[i].Unselect();
    if (choice <= 0 || choice > itemCount) choice = 1;
    items[choice - 1].Select();

    platform::KeyCode key = 0;
    platform::KeyCode k = 0;
    for (bool done = false; !done;) {
        items[choice - 1].Select();
        // Straight from the keyboard: Ctrl-C is an ordinary key at the bar. The extended
        // flag tells Alt-A from the code-page-866 letter of the same byte.
        const platform::KeyPress press = platform::ReadKeyPress();
        k = press.code;
        items[choice - 1].Unselect();
        if (press.extended) {
            if (k == keys::Right) {
                choice = choice == itemCount ? 1 : choice + 1;
            } else if (k == keys::Left) {
                choice = choice == 1 ? itemCount : choice - 1;
            } else {
                done = true;
            }
        } else if (k == keys::Enter) {
            done = true;
        } else if (k == keys::Esc) {
            done = true;
            choice = 0;
        } else {
            k = UpperCaseKey(k);
            if (!IsLetterKey(k)) {
                done = true;
            } else if (letterSelection) {
                for (int i = 0; i < itemCount; ++i) {
                    if (items[i].Text().find(static_cast<char>(k)) != std::string_view::npos) {
                        key = keys::Enter;
                        choice = i + 1;
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    if (choice != 0) items[choice - 1].Select();
    return key == keys::Enter ? key : k;
}

// ---- KeyHint -------------------------------------------------------------------

namespace {

ShortString<80> Centred(std::string_view text, int width) {
    const int padding = width - Length(text);
    ShortString<80> out;
    // Padding 5 gives 2 blanks left and 3 right. The width must be at least the text's length, as
    // a negative count would become a huge std::size_t in Append.
    out.Append(padding / 2, ' ');
    out.Append(text);
    out.Append(padding - padding / 2, ' ');
    return out;
}

}  // namespace

void KeyHint::Init(std::string_view keyText, std::string_view description, int column,
                   const KeyHintColours& colours) {
    // The longer text sets the width of both labels, so they cover the same columns: "F2" over
    // "Save" becomes " F2 ".
    const int width = std::max(Length(keyText), Length(description));
    keyLabel.Init(column, 23, colours.normalFg, colours.normalBg, colours.highlightFg,
                  colours.highlightBg, Centred(keyText, width));
    textLabel.Init(column, 24, colours.normalFg, colours.normalBg, colours.highlightFg,
                   colours.highlightBg, Centred(description, width));
    Normal();
}

void KeyHint::DrawBoth(bool lit) {
    // Read before the labels draw, since Label::Draw makes its own pair current.
    const uint8_t foreground = platform::screen.foreground;
    const uint8_t background = platform::screen.background;
    platform::SetActiveRegion(platform::WholeScreen);
    if (lit) {
        keyLabel.Highlight();
        textLabel.Highlight();
    } else {
        keyLabel.Normal();
        textLabel.Normal();
    }
    SetColours(foreground, background);
}

void KeyHint::Highlight() {
    DrawBoth(true);
}
void KeyHint::Normal() {
    DrawBoth(false);
}

}  // namespace ui
