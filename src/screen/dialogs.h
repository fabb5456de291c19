// The small pop-up dialogs every window uses: message boxes, the one-value
// hexadecimal prompt, the page prompt and the address-range dialog. Each opens
// over the screen, talks to the user, closes and returns the key that ended it,
// which its caller hands on, so a hot key pressed inside is carried out by the
// main loop. Texts are code-page-866 strings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/key_set.h"
#include "ui/palette.h"
#include "ui/window.h"
#include "z80text/symbol_table.h"

namespace screen {

// The message window for a text of n characters: columns ((78 - n) / 2 - 1)
// to left + n + 2, rows 11-15, double frame, no title, in role frame.
ui::WindowLayout BuildMessageWindow(std::string_view text, ui::Role frame);

// Shows text in role body and "OK" and returns the key that closed it. wait:
// reads one key. Otherwise sounds a short tone, waits 600 ms and takes a key
// only if one was pressed meanwhile; 0 when none was (or the box could not open).
uint8_t MessageBox(std::string_view text, ui::Role body, ui::Role frame, bool wait);
uint8_t ShowError(std::string_view text);   // role Error, waits for a key
uint8_t ShowInfo(std::string_view text);    // role Dialog, waits for a key
uint8_t ShowNotice(std::string_view text);  // role Dialog, closes by itself

// How a prompt or a range dialog ended: the key that closed it (0 when the
// window could not open) and whether the user confirmed what was typed.
struct DialogResult {
    uint8_t key = 0;
    bool confirmed = false;
    explicit operator bool() const { return confirmed; }
};

// Asks for a 2- or 4-digit hexadecimal value under the title. Confirmed on
// Enter, and only then changes value (a 2-digit prompt shows the low byte and
// stores what was typed).
DialogResult PromptValue(std::string_view title, int digits, uint16_t& value);
// The same for up to six digits (the bytes of an instruction).
DialogResult PromptValue(std::string_view title, int digits, uint32_t& value);
// Asks for the high byte of address; keeps its low byte. A label of the
// program may be typed instead: address becomes its value.
DialogResult PromptPage(const z80text::SymbolTable& labels, uint16_t& address);
// Asks for an address under the title: four hexadecimal digits, or a label of
// the program (hex wins where a text reads as both, so "ADD" is the number).
// A text that is neither beeps and stays to be corrected; Enter confirms.
DialogResult PromptAddress(const z80text::SymbolTable& labels, std::string_view title,
                           uint16_t& address);
// What an address field takes: hex digits, and the characters of a label.
inline constexpr ui::KeySet AddressKeys = ui::KeyRange('0', '9') + ui::KeyRange('A', 'Z') +
                                          ui::KeyRange('a', 'z') +
                                          ui::KeySet{'_', '.', '$', '?', '@'};
// The address a field's text names, as PromptAddress reads it.
std::optional<uint16_t> AddressOfText(const z80text::SymbolTable& labels, std::string_view text);
// The widest text an address field holds: a label's longest name.
constexpr int AddressFieldWidth = 9;

// What a range dialog edits: 2 or 3 fields of 2 or 4 digits. A 4-digit field is
// an address field: it takes a label as well, read by AddressOfText, and a text
// that names nothing beeps and stays to be corrected.
struct RangeForm {
    int count = 2;
    std::string title;
    std::array<std::string, 3> labels;
    std::array<int, 3> widths{};  // 2 or 4; 0 for an absent field
    std::array<uint16_t, 3> values{};
};

// Confirmed only by Enter on "OK". The values in form are the typed ones
// even when the dialog was cancelled.
DialogResult RangeDialog(const z80text::SymbolTable& labels, RangeForm& form);
// Two 4-digit fields. The typed values are copied back in either case; callers
// act only on a confirmed result.
DialogResult PromptRange2(const z80text::SymbolTable& labels, std::string_view title,
                          std::string_view label1, std::string_view label2, uint16_t& value1,
                          uint16_t& value2);
// A 2-digit field and two 4-digit fields; values copied back in either case.
DialogResult PromptRange3(const z80text::SymbolTable& labels, std::string_view title,
                          std::string_view label1, std::string_view label2, std::string_view label3,
                          uint16_t& value1, uint16_t& value2, uint16_t& value3);

}  // namespace screen
