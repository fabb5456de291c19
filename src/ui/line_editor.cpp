#include "ui/line_editor.h"

#include <algorithm>
#include <string_view>

#include "platform/screen.h"
#include "ui/keyboard.h"

namespace ui {

namespace keys = platform::keys;

namespace {

constexpr int MaxTextLength = 255;

// One field being edited: where it is on the screen, the text and the cursor index.
struct Field {
    std::string& text;
    int width;
    int column;
    int row;
    // Stays between 0 and Length(), so it can index the text or stand just after it.
    int pos = 0;
    bool firstKey = true;

    int Length() const { return static_cast<int>(text.size()); }
    std::string_view From(int index) const { return std::string_view(text).substr(index); }

    // Typing straight away replaces the old text; later keys edit it.
    void StartOverIfFirst() {
        if (!firstKey) return;
        WriteAt(column, row, Blanks(width));
        text.clear();
        pos = 0;
    }

    void Insert(char c) {
        StartOverIfFirst();
        // A full field loses its last character: with width 4, X typed at index 1 of "ABCD" gives
        // "AXBC". Callers check pos < width first; at pos == width the insertion point would lie
        // past the shortened text.
        if (Length() >= width) text.pop_back();
        text.insert(text.begin() + pos, c);
        ++pos;
        WriteAt(column + pos - 1, row, From(pos - 1));
    }

    void Overwrite(char c) {
        StartOverIfFirst();
        ++pos;
        // pos has already moved on, so a value above Length() means the cursor stood after the
        // text and the character is appended.
        if (pos > Length()) {
            text.push_back(c);
        } else {
            text[pos - 1] = c;
        }
        WriteAt(column + pos - 1, row, From(pos - 1));
    }

    void DeleteUnderCursor() {
        if (pos >= Length()) return;
        text.erase(pos, 1);
        WriteAt(column + pos, row, From(pos));
        // The shortened tail leaves its old last character on the screen; this blank covers it.
        platform::WriteText(" ");
    }

    void DeleteBeforeCursor() {
        if (pos <= 0) return;
        text.erase(pos - 1, 1);
        --pos;
        WriteAt(column + pos, row, From(pos));
        platform::WriteText(" ");
    }

    void CutAtCursor() {
        text.resize(pos);
        WriteAt(column + pos, row, Blanks(width - pos));
    }

    // Blanks what is left of the field after the text; the cursor stays after the text.
    void Finish() {
        WriteAt(column + Length(), row, Blanks(width - Length()));
        platform::SetCursor(column + Length(), row);
    }
};

enum class Typing { Insert, Overwrite };

// Ending keys are tested first and in upper case, so letters in endKeys must be upper case, and
// such a letter cannot be typed in either case. allowedKeys is tested with the key as typed, so it
// must list both cases where both are wanted.
KeyCode EditLineWith(Typing typing, std::string& text, int maxLength, int column, int row,
                     const KeySet& allowedKeys, const KeySet& endKeys) {
    if (maxLength > MaxTextLength) maxLength = MaxTextLength;
    if (maxLength < 0) maxLength = 0;
    // The reserve is the one allocation of the edit; the keys themselves allocate nothing.
    text.reserve(MaxTextLength);
    // The caller's text is cut even if the first key ends the edit.
    if (static_cast<int>(text.size()) > maxLength) text.resize(maxLength);

    Field field{text, maxLength, column, row};
    if (typing == Typing::Insert) {
        WriteAt(column, row, text);
    } else {
        platform::WriteCharacters(column, row, text);
    }

    KeyCode lastKey = 0;
    for (;;) {
        platform::SetCursor(column + field.pos, row);
        const KeyCode k = ReadKeyCode();
        lastKey = UpperCaseKey(k);
        if (endKeys.Contains(lastKey)) break;

        if (k >= 32 && k <= 126) {
            if (field.pos < maxLength && allowedKeys.Contains(k)) {
                if (typing == Typing::Insert) {
                    field.Insert(static_cast<char>(k));
                } else {
                    field.Overwrite(static_cast<char>(k));
                }
            } else {
                Beep();
            }
        } else {
            switch (k) {
                case keys::Left:
                    if (field.pos > 0) --field.pos;
                    break;
                case keys::Right:
                    if (field.pos < field.Length()) ++field.pos;
                    break;
                case keys::Home: field.pos = 0; break;
                case keys::End: field.pos = field.Length(); break;
                case keys::Del: field.DeleteUnderCursor(); break;
                case keys::Backspace: field.DeleteBeforeCursor(); break;
                case keys::CtrlY: field.CutAtCursor(); break;
                default: break;
            }
        }
        // Any key clears this, so pressing Left first keeps the old text for editing.
        field.firstKey = false;
    }
    field.Finish();
    return lastKey;
}

// The part of the text from `first` that fits the field, blanks after it.
void ShowPart(const std::string& text, int first, int width, int column, int row) {
    // first is limited to the text's length because substr throws beyond it. With "ABCDEFGH",
    // first 2 and width 4, the field shows CDEF.
    const std::string_view part = std::string_view(text).substr(
        static_cast<std::size_t>(std::min<int>(first, static_cast<int>(text.size()))));
    const int shown = std::min<int>(width, static_cast<int>(part.size()));
    WriteAt(column, row, part.substr(0, static_cast<std::size_t>(shown)));
    WriteAt(column + shown, row, Blanks(width - shown));
}

}  // namespace

KeyCode EditLineScrolled(std::string& text, int maxLength, int width, int column, int row,
                         const KeySet& allowedKeys, const KeySet& endKeys) {
    maxLength = std::clamp(maxLength, 0, MaxTextLength);
    width = std::max(width, 1);
    text.reserve(MaxTextLength);
    if (static_cast<int>(text.size()) > maxLength) text.resize(maxLength);

    int pos = 0;
    int first = 0;  // the text's index at the field's first column
    bool firstKey = true;
    KeyCode lastKey = 0;
    for (;;) {
        // A text that fits is shown whole, the cursor after it in the column
        // past the field, as EditLine has it; a longer one keeps a column of the
        // field for the cursor after its last character.
        if (static_cast<int>(text.size()) <= width) {
            first = 0;
        } else {
            if (pos < first) first = pos;
            if (pos > first + width - 1) first = pos - width + 1;
        }
        ShowPart(text, first, width, column, row);
        platform::SetCursor(column + pos - first, row);
        const KeyCode k = ReadKeyCode();
        lastKey = UpperCaseKey(k);
        if (endKeys.Contains(lastKey)) break;

        const int length = static_cast<int>(text.size());
        if (k >= 32 && k <= 126) {
            // Typing straight away replaces the old text; later keys edit it.
            if (firstKey) {
                text.clear();
                pos = first = 0;
            }
            if (static_cast<int>(text.size()) < maxLength && allowedKeys.Contains(k)) {
                text.insert(text.begin() + pos, static_cast<char>(k));
                ++pos;
            } else {
                Beep();
            }
        } else {
            switch (k) {
                case keys::Left:
                    if (pos > 0) --pos;
                    break;
                case keys::Right:
                    if (pos < length) ++pos;
                    break;
                case keys::Home: pos = 0; break;
                case keys::End: pos = length; break;
                case keys::Del:
                    if (pos < length) text.erase(static_cast<std::size_t>(pos), 1);
                    break;
                case keys::Backspace:
                    if (pos > 0) text.erase(static_cast<std::size_t>(--pos), 1);
                    break;
                case keys::CtrlY: text.resize(static_cast<std::size_t>(pos)); break;
                default: break;
            }
        }
        firstKey = false;
    }
    ShowPart(text, 0, width, column, row);
    platform::SetCursor(column + std::min<int>(static_cast<int>(text.size()), width), row);
    return lastKey;
}

KeyCode EditLine(std::string& text, int maxLength, int column, int row, const KeySet& allowedKeys,
                 const KeySet& endKeys) {
    return EditLineWith(Typing::Insert, text, maxLength, column, row, allowedKeys, endKeys);
}

KeyCode EditLineOverwrite(std::string& text, int maxLength, int column, int row,
                          const KeySet& allowedKeys, const KeySet& endKeys) {
    return EditLineWith(Typing::Overwrite, text, maxLength, column, row, allowedKeys, endKeys);
}

// The field starts at the platform cursor and is as wide as the text on entry, so "3F" makes a
// two-character field. Deleting does not narrow it, and the text may come back shorter. With an
// empty text, the first key that is not an ending key returns Right.
KeyCode EditField(std::string& text, const KeySet& allowedKeys, const KeySet& endKeys) {
    if (text.size() > MaxTextLength) text.resize(MaxTextLength);
    text.reserve(MaxTextLength);
    const int width = static_cast<int>(text.size());
    const int column = platform::CursorColumn();
    const int row = platform::CursorRow();
    Field field{text, width, column, row};
    platform::WriteCharacters(column, row, text);

    KeyCode lastKey = 0;
    for (;;) {
        platform::SetCursor(column + field.pos, row);
        KeyCode k = ReadKeyCode();
        // Unlike in EditLineWith, the key is compared before it is put in upper case, so endKeys
        // must hold the exact code. Enter is returned as Down.
        if (endKeys.Contains(k)) {
            lastKey = (k == keys::Enter) ? keys::Down : k;
            break;
        }
        // Typed letters are stored in upper case, so allowedKeys needs the capitals.
        k = UpperCaseKey(k);
        if (k >= 32 && k <= 127) {
            if (field.pos < width && allowedKeys.Contains(k)) {
                field.Insert(static_cast<char>(k));
            } else {
                Beep();
            }
        } else if (k == keys::Del) {
            field.DeleteUnderCursor();
        } else if (k == keys::Backspace) {
            field.DeleteBeforeCursor();
        } else {
            Beep();
        }
        field.firstKey = false;
        // Filling the field ends the edit without an ending key: typing 1 and 2 over "3F" leaves
        // "12" and returns Right, which lets a caller step to the next cell.
        if (field.pos >= width) {
            lastKey = keys::Right;
            break;
        }
    }
    field.Finish();
    return lastKey;
}

}  // namespace ui
