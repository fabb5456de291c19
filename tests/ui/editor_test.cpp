#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"

namespace ui {
namespace {

using platform::HeadlessSession;
using platform::RowText;
namespace keys = platform::keys;

const KeySet Printable = KeyRange(32, 126);
const KeySet EnterEsc{keys::Enter, keys::Esc};

// One run of EditLine. The field string must be exactly maxLength characters wide, blanks
// included, because that many cells are read back. Typed text replaces the old text only when it
// is the very first key: after F5 and Up, a 7 typed into "12" is inserted in front and gives
// "712", not "7".
struct LineCase {
    const char* name;
    const char* before;
    int maxLength;
    const char* script;
    const char* after;
    const char* field;  // the field's cells on the screen afterwards
};

// The field starts at (5,3); the whole screen is the active region.
const LineCase insertCases[] = {
    {"first key replaces the text", "123", 3, "5 Enter", "5", "5  "},
    {"Home then a key inserts, dropping the last", "123", 3, "Home 5 Enter", "512", "512"},
    {"Right then a key inserts after it", "123", 3, "Right 5 Enter", "152", "152"},
    {"insert in the middle rewrites the rest", "ABC", 5, "Right X Enter", "AXBC", "AXBC "},
    {"Home then Ctrl-Y empties the field", "123", 3, "Home Ctrl-Y Enter", "", "   "},
    {"Ctrl-Y after two characters keeps two", "1234", 6, "Right Right Ctrl-Y Enter", "12",
     "12    "},
    {"Del removes the character under the cursor", "ABCD", 6, "Right Del Enter", "ACD", "ACD   "},
    {"Del at the end does nothing", "ABCD", 6, "End Del Enter", "ABCD", "ABCD  "},
    {"Backspace removes the character before", "ABCD", 6, "End Backspace Backspace Enter", "AB",
     "AB    "},
    {"Backspace at the start does nothing", "ABCD", 6, "Backspace Enter", "ABCD", "ABCD  "},
    {"Left and Right stop at the ends", "AB", 4, "Left Left Right Right Right Z Enter", "ABZ",
     "ABZ "},
    {"a key on a full field at its end is refused", "123", 3, "End 4 Enter", "123", "123"},
    {"a key that is not allowed keeps the text", "123", 3, "\t Enter", "123", "123"},
    {"other extended keys are ignored", "12", 3, "F5 Up 7 Enter", "712", "712"},
    {"Esc ends with the edits kept", "12", 3, "9 Esc", "9", "9  "},
    {"blanks left over from a longer old text", "ABCDE", 8, "Q W Enter", "QW", "QW      "},
};

class EditLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(EditLineTest, EditsTheTextAndTheField) {
    const LineCase& c = GetParam();
    HeadlessSession session(c.script);
    std::string text = c.before;
    const KeyCode last = EditLine(text, c.maxLength, 5, 3, Printable - KeySet{'\t'}, EnterEsc);
    const std::string script = c.script;
    // The last word of the script decides the expected end key, so a new row has to end with Enter
    // or Esc.
    EXPECT_EQ(last, script.ends_with("Esc") ? keys::Esc : keys::Enter);
    EXPECT_EQ(text, c.after);
    // RowText takes the row first, whereas EditLine takes the column first. With maxLength 3 the
    // cells read are columns 5 to 7 of row 3.
    EXPECT_EQ(RowText(3, 5, 5 + c.maxLength - 1), c.field);
    // The cursor is left just behind the text wherever the last edit was: "Home 5 Enter" on "123"
    // gives "512" and column 8.
    EXPECT_EQ(platform::CursorColumn(), 5 + static_cast<int>(text.size()));
    // Keys left over would mean that the editor ended too early.
    EXPECT_TRUE(session.platform.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditLineTest, testing::ValuesIn(insertCases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) {
        // Test names may hold only letters, digits and underscores, so the other characters are
        // replaced. Two row names that differ only in punctuation would collide. The cast is
        // needed because isalnum is undefined for negative char values.
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST(EditLine, EndKeysAreTestedFirstAndInUpperCase) {
    // "q" would be a typed character, but its upper case ends the editor: the old text
    // is neither replaced nor changed.
    HeadlessSession session("q");
    std::string text = "ABC";
    EXPECT_EQ(EditLine(text, 5, 1, 1, Printable, KeySet{'Q'}), 'Q');
    EXPECT_EQ(text, "ABC");
    // The old text is drawn and padded to the field width even though the first key ends the
    // editor.
    EXPECT_EQ(RowText(1, 1, 5), "ABC  ");
}

TEST(EditLine, TypedLettersKeepTheirCase) {
    HeadlessSession session("a b Enter");
    std::string text;
    EXPECT_EQ(EditLine(text, 5, 1, 1, Printable, EnterEsc), keys::Enter);
    // The upper-case form serves only to look up end keys; the character stored is the one typed.
    EXPECT_EQ(text, "ab");
}

TEST(EditLine, RefusedKeysBeep) {
    HeadlessSession session("g 1 2 3");
    session.KeysAt(1000, "4 Enter");
    std::string text = "FF";
    EXPECT_EQ(EditLine(text, 3, 1, 1, HexDigitKeys, EnterEsc), keys::Enter);
    // g is not a digit; the fourth digit, a second later, finds the field full.
    EXPECT_EQ(text, "123");
    const std::vector<platform::ToneEvent> twoBeeps{{0, 220}, {0, 0}, {1000, 220}, {1000, 0}};
    EXPECT_EQ(session.platform.tones, twoBeeps);
}

// A paste into a field that takes none of it: every key is refused at once, the
// keys after it are not held up, and the whole burst rings once.
TEST(EditLine, APastedBurstOfRefusedKeysBeepsOnce) {
    HeadlessSession session;
    std::string paste;
    for (int k = 0; k < 200; ++k) paste += "g ";
    session.Keys(paste + "1 Enter");
    std::string text;
    EXPECT_EQ(EditLine(text, 4, 1, 1, HexDigitKeys, EnterEsc), keys::Enter);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(session.platform.tones, (std::vector<platform::ToneEvent>{{0, 220}, {0, 0}}));
    EXPECT_EQ(session.platform.clockMs, 0u);  // nothing waited
}

TEST(EditLine, CtrlCEndsTheProgram) {
    HeadlessSession session("1 Ctrl-C");
    std::string text;
    // Ctrl-C leaves by an exception, so no end key is returned, though it is not among the end
    // keys passed in.
    EXPECT_THROW(EditLine(text, 5, 1, 1, Printable, EnterEsc), ProgramTerminated);
    EXPECT_EQ(platform::RowTextTrimmed(25), "Program terminated by user");
}

// A text that fits the field stays whole in view while it is typed (a typed
// 1234 once showed as 234 in a four-column field); a longer one scrolls, and the
// field shows the text's start again when the editor ends.
TEST(EditLineScrolled, ATextThatFitsIsShownWholeALongerOneScrolls) {
    struct Case {
        const char* script;
        const char* shown;  // the four columns from (5,3)
        int cursorColumn;
    };
    for (const Case c : {Case{"1234", "1234", 9}, Case{"12", "12  ", 7},
                         Case{"12345", "345 ", 8}, Case{"12345 Home", "1234", 5}}) {
        HeadlessSession session(c.script);
        std::string text = "FF";
        EXPECT_THROW(EditLineScrolled(text, 9, 4, 5, 3, Printable, EnterEsc), platform::KeysExhausted)
            << c.script;
        EXPECT_EQ(RowText(3, 5, 8), c.shown) << c.script;
        EXPECT_EQ(platform::CursorColumn(), c.cursorColumn) << c.script;
    }
    HeadlessSession session("12345 Enter");
    std::string text;
    EXPECT_EQ(EditLineScrolled(text, 9, 4, 5, 3, Printable, EnterEsc), keys::Enter);
    EXPECT_EQ(text, "12345");
    EXPECT_EQ(RowText(3, 5, 8), "1234");
}

TEST(EditLineOverwrite, ReplacesTheCharacterUnderTheCursor) {
    HeadlessSession session("Right x End Y Enter");
    // The field's own colours stay until a character is typed over them.
    platform::WriteAbsolute(1, 2, "      ", 0x4F);
    // These colours give attribute 0x07, which differs from the field's 0x4F, so the checks below
    // can tell a typed cell from one that was merely redrawn.
    SetColours(7, 0);
    std::string text = "ABCD";
    EXPECT_EQ(EditLineOverwrite(text, 6, 1, 2, Printable, EnterEsc), keys::Enter);
    EXPECT_EQ(text, "AxCDY");
    EXPECT_EQ(RowText(2, 1, 6), "AxCDY ");
    // Column 1 still shows the A of the old text, so its colour stays. Column 2 received the typed
    // x and with it the current colours.
    EXPECT_EQ(platform::AttributeAt(1, 2), 0x4F);
    EXPECT_EQ(platform::AttributeAt(2, 2), 0x07);
}

TEST(EditLineOverwrite, TheFirstKeyStillReplacesTheText) {
    HeadlessSession session("x y Home z Enter");
    std::string text = "ABCD";
    EXPECT_EQ(EditLineOverwrite(text, 4, 1, 2, Printable, EnterEsc), keys::Enter);
    // The x replaces all of "ABCD", y makes "xy", and after Home the z overwrites the x. EditLine
    // would insert there and give "zxy".
    EXPECT_EQ(text, "zy");
    EXPECT_EQ(RowText(2, 1, 4), "zy  ");
}

TEST(EditLineOverwrite, KeepsAttributesWhenOnlyLeft) {
    HeadlessSession session("Esc");
    platform::WriteAbsolute(3, 4, "    ", 0x2E);
    std::string text = "AB";
    EXPECT_EQ(EditLineOverwrite(text, 4, 3, 4, Printable, EnterEsc), keys::Esc);
    EXPECT_EQ(RowText(4, 3, 6), "AB  ");
    EXPECT_EQ(platform::AttributeAt(3, 4), 0x2E);
}

// One run of EditField. lastKey is the key reported, which need not be in the script: filling the
// field reports Right, and Enter is reported as Down.
struct FieldCase {
    const char* name;
    const char* before;
    const char* script;
    KeyCode lastKey;
    const char* after;
    const char* cells;  // as wide as the old text
    int beeps;
};

// In the first row, a replaces "3F", b fills the two cells, and the editor returns at once with
// both digits in upper case. An empty text has no room at all, yet one key is still read and
// refused with a beep before Right is returned.
const FieldCase fieldCases[] = {
    {"two digits fill the cell and end as Right", "3F", "a b", keys::Right, "AB", "AB", 0},
    {"Enter at once is Down and keeps the text", "3F", "Enter", keys::Down, "3F", "3F", 0},
    {"a non-digit beeps", "3F", "g Esc", keys::Esc, "3F", "3F", 1},
    {"one digit then Enter", "3F", "5 Enter", keys::Down, "5", "5 ", 0},
    {"Del twice empties the cell", "3F", "Del Del Enter", keys::Down, "", "  ", 0},
    {"Backspace after a digit", "3F", "7 Backspace Up", keys::Up, "", "  ", 0},
    {"other extended keys beep", "3F", "F9 Esc", keys::Esc, "3F", "3F", 1},
    {"an empty text ends as Right at once", "", "x", keys::Right, "", "", 1},
    {"an exit key keeps the typed digit", "3F", "c Tab", keys::Tab, "C", "C ", 0},
};

class EditFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(EditFieldTest, EditsTheCellAtTheCursor) {
    const FieldCase& c = GetParam();
    HeadlessSession session(c.script);
    platform::WriteAbsolute(1, 5, "..............", 0x1E);
    platform::SetActiveRegion({5, 4, 40, 10});  // the cell lands on screen (9,5)
    // The cursor is relative to the active region: column 5 + 5 - 1 = 9 and row 4 + 2 - 1 = 5 on
    // the screen.
    platform::SetCursor(5, 2);
    std::string text = c.before;
    const KeySet endKeys = NavigationKeys + KeySet{keys::Tab};
    EXPECT_EQ(EditField(text, HexDigitKeys, endKeys), c.lastKey);
    EXPECT_EQ(text, c.after);
    const int width = static_cast<int>(std::string(c.before).size());
    // An empty text has no cells, and the range to read would end before it starts.
    if (width > 0) {
        EXPECT_EQ(RowText(5, 9, 9 + width - 1), c.cells);
    }
    // Nothing beyond the field is touched.
    EXPECT_EQ(RowText(5, 9 + width, 14), std::string(6 - width, '.'));
    // A beep is recorded as two tone events, on and off.
    EXPECT_EQ(session.platform.tones.size(), 2u * c.beeps);
    EXPECT_TRUE(session.platform.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditFieldTest, testing::ValuesIn(fieldCases), [](const auto& info) {
    std::string n;
    for (char ch : std::string(info.param.name)) {
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST(EditField, WritesOnlyCharactersUntilTyping) {
    HeadlessSession session("Esc");
    platform::WriteAbsolute(10, 3, "  ", 0x4E);
    SetColours(7, 0);
    platform::SetCursor(10, 3);
    std::string text = "7C";
    EXPECT_EQ(EditField(text, HexDigitKeys, NavigationKeys), keys::Esc);
    EXPECT_EQ(RowText(3, 10, 11), "7C");
    EXPECT_EQ(platform::AttributeAt(10, 3), 0x4E);
    EXPECT_EQ(platform::AttributeAt(11, 3), 0x4E);
}

TEST(EditField, EnterIsReportedAsDownOnlyWhenItIsAnEndKey) {
    HeadlessSession session("Enter Esc");
    platform::SetCursor(1, 1);
    std::string text = "12";
    // Enter is not an end key here: it is refused like any other control key.
    EXPECT_EQ(EditField(text, HexDigitKeys, KeySet{keys::Esc}), keys::Esc);
    EXPECT_EQ(text, "12");
    // One beep, for the refused Enter; Esc ends the field silently.
    EXPECT_EQ(session.platform.tones.size(), 2u);
}

}  // namespace
}  // namespace ui
