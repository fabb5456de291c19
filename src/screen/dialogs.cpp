/*
 * Draws modal pop-up windows in the middle rows of the screen, reads keys until one ends the
 * dialog, and passes that key back to the caller. Message boxes share one routine, which either
 * waits for a key or closes after a pause. The one-field prompts share an edit loop and differ in
 * the function that turns typed text into a value, so the caller's variable is written only after
 * Enter on an acceptable text. The range dialog runs its own loop over an "OK" button and up to
 * three fields, storing each accepted text in the form as the focus leaves it. Positions are
 * worked out from text lengths, which are cut first so that the windows fit.
 */
#include "screen/dialogs.h"

#include <algorithm>

#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;

namespace key = platform::keys;

namespace {

// Longer texts would push the window off the screen.
constexpr std::size_t MessageLimit = 74;
// At 76 characters the prompt box spans columns 1 to 80; one more would put its left edge at
// column 0.
constexpr std::size_t PromptTitleLimit = 76;
// At 70 characters the range dialog is 78 columns wide and starts at column 1; at 71 the left edge
// would come out as 0.
constexpr std::size_t RangeTextLimit = 70;

std::string_view Cut(std::string_view text, std::size_t limit) {
    return text.substr(0, std::min(text.size(), limit));
}

// Fills the text from its last digit backwards, so the result has exactly `digits` characters:
// zeros lead, and higher digits that do not fit are dropped. 0x1234 in two digits gives "34".
std::string FieldText(uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4)
        text[static_cast<std::size_t>(k)] = ui::NibbleToHexDigit(static_cast<uint8_t>(value & 15));
    return text;
}

// The value a range field's text gives: a byte field's hex digits, an address
// field's hex number or label; an empty text is 0.
std::optional<uint16_t> RangeFieldValue(const z80text::SymbolTable& labels, std::string_view text,
                                        int width) {
    // Tested before the width, so that a field wiped clean counts as 0 in an address field too
    // instead of being refused as naming nothing.
    if (text.empty()) return 0;
    if (width != 4) return ui::HexToWord(text);
    return AddressOfText(labels, text);
}

// Paints n cells of window row `row` from window column `column`.
void PaintInWindow(const ui::Window& w, int column, int row, int n, uint8_t attribute) {
    // Window columns and rows count from 1 with the frame included, hence the -1 when adding the
    // window's corner. Only the colours change; the characters stay.
    platform::ChangeAttributes(w.layout.x1 + column - 1, w.layout.y1 + row - 1, n, attribute);
}

}  // namespace

// The window is n + 3 columns wide: 20 characters give left = 28 and right = 50.
ui::WindowLayout BuildMessageWindow(std::string_view text, Role frame) {
    const int n = static_cast<int>(Cut(text, MessageLimit).size());
    const int left = (78 - n) / 2 - 1;
    return MakeWindowLayout(left, 11, left + n + 2, 15, frame, frame, ui::DoubleFrame);
}

uint8_t MessageBox(std::string_view text, Role body, Role frame, bool wait) {
    // The layout cuts its own copy of the text, so the same cut is needed here for the text that
    // is written and for the place of "OK".
    text = Cut(text, MessageLimit);
    ui::Window box;
    box.Init(BuildMessageWindow(text, frame));
    if (!box.Open()) return 0;
    ui::SetColours(body);
    ui::WriteAt(3, 2, text);
    ui::SetColours(Role::Field);
    // For a text of 20 characters this is column 12, the middle of the 23-column box.
    ui::WriteAt(static_cast<int>(text.size()) / 2 + 2, 4, "OK");
    uint8_t pressed = 0;
    if (wait) {
        pressed = ui::ReadKeyCode();
    } else {
        platform::ToneOn(350);
        platform::Delay(100);
        platform::ToneOff();
        platform::Delay(600);
        // Asks first whether a key is there, since reading without one would block; a key pressed
        // during the pause is taken here and returned to the caller.
        if (ui::KeyWaiting()) pressed = ui::ReadKeyCode();
    }
    box.Close();
    return pressed;
}

uint8_t ShowError(std::string_view text) {
    return MessageBox(text, Role::Error, Role::ErrorFrame, true);
}

uint8_t ShowInfo(std::string_view text) {
    return MessageBox(text, Role::Dialog, Role::Dialog, true);
}

uint8_t ShowNotice(std::string_view text) {
    return MessageBox(text, Role::Dialog, Role::Dialog, false);
}

// Works on a 32-bit copy, whose type selects the other overload. The copy goes back only on Enter,
// and the cast keeps its low 16 bits.
DialogResult PromptValue(std::string_view title, int digits, uint16_t& value) {
    uint32_t wide = value;
    const DialogResult result = PromptValue(title, digits, wide);
    if (result.confirmed) value = static_cast<uint16_t>(wide);
    return result;
}

namespace {

// A prompt box under the title, round a field of `width` columns; the field's
// text is read by `accept`, which says whether it names a value. A text that
// does not beeps, and the field stays.
template <typename Accept>
DialogResult PromptText(std::string_view title, std::string text, int width,
                        const ui::KeySet& allowed, Accept accept) {
    title = Cut(title, PromptTitleLimit);
    const int n = static_cast<int>(title.size());
    // The box is four columns wider than the title: a title of 14 characters gives columns 32 to
    // 49, with the title from column 34 to 47.
    const int left = (78 - n) / 2;
    const int right = left + n + 3;
    ui::Window prompt;
    prompt.Init(MakeWindowLayout(left, 11, right, 13, Role::Dialog, Role::Dialog, ui::SingleFrame));
    if (!prompt.Open()) return {};
    // A window title holds 50 characters; a prompt's may run to 76 (the port
    // prompt's does), so it goes into the top frame line directly, centred.
    platform::WriteAbsolute(left + 2, 11, title, ui::AttributeOf(Role::Dialog));
    // Centres the field: in an 18-column box a field of width 4 starts at column 8 and ends at 11.
    const int column = (right - left + 1) / 2 - width / 2 + 1;
    ui::SetColours(Role::Field);
    platform::ShowCursor(true);
    DialogResult result;
    for (;;) {
        result.key =
            ui::EditLine(text, width, column, 2, allowed, GlobalHotKeys + ui::KeySet{key::Enter, key::Esc});
        result.confirmed = result.key == key::Enter;
        // `accept` runs only after Enter, so Esc and the hot keys leave the caller's value alone.
        // After a refusal the loop edits the same text again, and `confirmed` is set afresh from
        // the next key.
        if (!result.confirmed || accept(text)) break;
        ui::Beep();
    }
    platform::ShowCursor(false);
    prompt.Close();
    return result;
}

}  // namespace

DialogResult PromptValue(std::string_view title, int digits, uint32_t& value) {
    return PromptText(title, FieldText(value, digits), digits, ui::HexDigitKeys,
                      [&value](std::string_view text) {
                          // The old value is already in the field's text, so it can be cleared
                          // here. Each digit then shifts the sum by four bits: "1A" gives 1, then
                          // 0x1A. An empty text gives 0.
                          value = 0;
                          for (const char c : text) value = value << 4 | ui::HexDigitValue(c);
                          return true;
                      });
}

// The prompts and the range dialog's address fields all read their text through here, so a text
// means the same address in each.
std::optional<uint16_t> AddressOfText(const z80text::SymbolTable& labels, std::string_view text) {
    return z80text::ParseNumberOrSymbol(text, &labels);
}

DialogResult PromptAddress(const z80text::SymbolTable& labels, std::string_view title,
                           uint16_t& address) {
    // The field opens with four hex digits but is wide enough for a label. `address` changes only
    // once the text has been resolved.
    return PromptText(title, ui::WordToHex(address), AddressFieldWidth, AddressKeys,
                      [&labels, &address](std::string_view text) {
                          const auto value = AddressOfText(labels, text);
                          if (value) address = *value;
                          return value.has_value();
                      });
}

DialogResult PromptPage(const z80text::SymbolTable& labels, uint16_t& address) {
    return PromptText("Новая стpаница"_cp866, ui::ByteToHex(static_cast<uint8_t>(address >> 8)),
                      AddressFieldWidth, AddressKeys, [&labels, &address](std::string_view text) {
                          // Two digits or fewer are the page; more, or a label,
                          // an address, which brings its own page.
                          const auto page = z80text::ParseHexWord(text);
                          if (page && text.size() <= 2) {
                              // With address 0x1234, "40" gives 0x4034, while "4000" goes on to
                              // the address branch and gives 0x4000. The length test also keeps
                              // the page within one byte, so the shift loses nothing.
                              address = static_cast<uint16_t>(*page << 8 | (address & 0xFF));
                              return true;
                          }
                          // Short texts that are not hex arrive here as well, so a label of one or
                          // two characters still works unless it reads as a hex number.
                          const auto value = AddressOfText(labels, text);
                          if (value) address = *value;
                          return value.has_value();
                      });
}

DialogResult RangeDialog(const z80text::SymbolTable& labels, RangeForm& form) {
    // The form's arrays hold three entries, so a count outside 1 to 3 must not reach the loops
    // below.
    const int count = std::clamp(form.count, 1, 3);
    const std::string_view title = Cut(form.title, RangeTextLimit);
    int w = 10;
    w = std::max(w, static_cast<int>(title.size()) + 6);
    for (int i = 0; i < count; ++i)
        w = std::max(w, static_cast<int>(Cut(form.labels[i], RangeTextLimit).size()) + 6);
    // w is now at least 8 more than the longest label, which the row building below relies on. A
    // longest text of 15 characters gives w = 23 and a window from column 28 to 50.
    w += 2;
    const int left = (80 - w) / 2;
    ui::Window dialog;
    dialog.Init(MakeWindowLayout(left, 10, left + w - 1, count + 14, Role::Dialog, Role::Dialog,
                                 ui::DoubleFrame));
    dialog.SetTitle(title);
    if (!dialog.Open()) return {};

    const uint8_t normal = ui::AttributeOf(Role::Dialog);
    const uint8_t focused = ui::AttributeOf(Role::Field);
    constexpr std::string_view heading = "Диапазон"_cp866;
    ui::SetColours(Role::Dialog);
    ui::WriteAt((w - static_cast<int>(heading.size())) / 2 + 1, 2, heading);
    ui::WriteAt(w / 2 - 1, 4, "OK");

    std::array<std::string, 3> texts;
    // Must agree with the blanks put before the value in the row below. With w = 23 a four-digit
    // field starts at column 19 and a two-digit one at 20, centred in the same four cells.
    auto textColumn = [&](int i) { return w - 2 - form.widths[i] / 2; };
    for (int i = 0; i < count; ++i) {
        const std::string_view label = Cut(form.labels[i], RangeTextLimit);
        // Pads on the left so that the labels end in one column. The subtraction cannot wrap,
        // because w - 8 is never less than the label's length.
        std::string row(static_cast<std::size_t>(w - 8) - label.size(), ' ');
        row += label;
        row += ':';
        row.append(static_cast<std::size_t>(3 - form.widths[i] / 2), ' ');
        row += FieldText(form.values[i], form.widths[i]);
        ui::WriteAt(2, i + 5, row);
    }

    const ui::KeySet endKeys = GlobalHotKeys + ui::KeySet{key::Enter, key::Esc, key::Up, key::Down};
    // Focus 0 is "OK", focus i + 1 is field i.
    int focus = 0;
    // A text that names no address stays in its field to be corrected.
    bool keepText = false;
    DialogResult result;
    uint8_t& pressed = result.key;
    for (;;) {
        if (focus == 0) {
            PaintInWindow(dialog, w / 2 - 1, 4, 2, focused);
            pressed = ui::ReadKeyCode();
            PaintInWindow(dialog, w / 2 - 1, 4, 2, normal);
        } else {
            const int i = focus - 1;
            // Rebuilt from the stored value each time the field is entered, so a label typed
            // earlier comes back as its four digits and an emptied field as "0000". After a
            // refusal this is skipped, or the text to be corrected would be lost.
            if (!keepText) texts[i] = FieldText(form.values[i], form.widths[i]);
            PaintInWindow(dialog, w - 4, i + 5, 4, focused);
            ui::SetColours(Role::Field);
            platform::ShowCursor(true);
            // An address field takes a label as well; a longer text scrolls in it.
            pressed = form.widths[i] == 4
                          ? ui::EditLineScrolled(texts[i], AddressFieldWidth, 4, textColumn(i),
                                                 i + 5, AddressKeys, endKeys)
                          : ui::EditLine(texts[i], form.widths[i], textColumn(i), i + 5,
                                         ui::HexDigitKeys, endKeys);
            platform::ShowCursor(false);
            PaintInWindow(dialog, w - 4, i + 5, 4, normal);
            const bool leaving = pressed == key::Esc || IsGlobalHotKey(pressed);
            const std::optional<uint16_t> value = RangeFieldValue(labels, texts[i], form.widths[i]);
            // Enter, Up and Down cannot leave a text that names nothing, but Esc and the hot keys
            // must still close the dialog.
            keepText = !value && !leaving;
            if (keepText) {
                ui::Beep();
                // Skips the focus change and the exit tests below, so the same field is edited
                // again.
                continue;
            }
            // Left by Esc or a hot key, a text naming nothing keeps the old value.
            if (value) form.values[i] = *value;
        }
        // Focus starts on "OK", so Enter pressed at once confirms the offered values. On a field,
        // Enter only moves on, as Down does.
        if (pressed == key::Enter && focus == 0) {
            result.confirmed = true;
            break;
        }
        if (pressed == key::Enter || pressed == key::Down) {
            // The focus runs in a ring: with two fields Down goes 0, 1, 2, 0 and Up goes 0, 2, 1,
            // 0. Enter on the last field therefore lands on "OK", where a second Enter confirms.
            focus = focus == count ? 0 : focus + 1;
        } else if (pressed == key::Up) {
            focus = focus == 0 ? count : focus - 1;
        }
        // Comes after the field's value has been stored, which is why the form holds the typed
        // values even when the dialog is cancelled.
        if (pressed == key::Esc || IsGlobalHotKey(pressed)) break;
    }
    dialog.Close();
    return result;
}

DialogResult PromptRange2(const z80text::SymbolTable& labels, std::string_view title,
                          std::string_view label1, std::string_view label2, uint16_t& value1,
                          uint16_t& value2) {
    RangeForm form;
    form.count = 2;
    form.title = title;
    // The third entry is only a filler: with a count of 2 the dialog does not touch it.
    form.labels = {std::string(label1), std::string(label2), {}};
    form.widths = {4, 4, 0};
    form.values = {value1, value2, 0};
    const DialogResult result = RangeDialog(labels, form);
    // If the window could not open, the form is unchanged and this puts the same values back.
    value1 = form.values[0];
    value2 = form.values[1];
    return result;
}

DialogResult PromptRange3(const z80text::SymbolTable& labels, std::string_view title,
                          std::string_view label1, std::string_view label2, std::string_view label3,
                          uint16_t& value1, uint16_t& value2, uint16_t& value3) {
    RangeForm form;
    form.count = 3;
    form.title = title;
    form.labels = {std::string(label1), std::string(label2), std::string(label3)};
    // The order of the widths fixes which argument is the byte: value1 is shown and edited as two
    // digits, value2 and value3 as addresses that also take labels.
    form.widths = {2, 4, 4};
    form.values = {value1, value2, value3};
    const DialogResult result = RangeDialog(labels, form);
    value1 = form.values[0];
    value2 = form.values[1];
    value3 = form.values[2];
    return result;
}

}  // namespace screen
