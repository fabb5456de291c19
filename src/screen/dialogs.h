// The small pop-up dialogs every window uses: message boxes, the one-value
// hexadecimal prompt, the page prompt and the address-range dialog. Each opens
// over the screen, talks to the user, closes and leaves the key that ended it
// in pendingKey, so a hot key pressed inside is carried out by the main loop.
// Texts are code-page-866 strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/palette.h"
#include "ui/window.h"

namespace screen {

// The message window for a text of n characters: columns ((78 - n) / 2 - 1)
// to left + n + 2, rows 11-15, double frame, no title, in role frame.
ui::WindowLayout BuildMessageWindow(std::string_view text, ui::Role frame);

// Shows text in role body and "OK". wait: reads one key into pendingKey.
// Otherwise sounds a short tone, waits 600 ms and takes a key into pendingKey
// only if one was pressed meanwhile.
void MessageBox(std::string_view text, ui::Role body, ui::Role frame, bool wait);
void ShowError(std::string_view text);   // role Error, waits for a key
void ShowInfo(std::string_view text);    // role Dialog, waits for a key
void ShowNotice(std::string_view text);  // role Dialog, closes by itself

// Asks for a 2- or 4-digit hexadecimal value under the title. Returns true on
// Enter, and only then changes value (a 2-digit prompt shows the low byte and
// stores what was typed).
bool PromptValue(std::string_view title, int digits, uint16_t& value);
// Asks for the high byte of address; keeps its low byte.
bool PromptPage(uint16_t& address);

// What a range dialog edits: 2 or 3 fields of 2 or 4 digits.
struct RangeForm {
    int count = 2;
    std::string title;
    std::array<std::string, 3> labels;
    std::array<int, 3> widths{};  // 2 or 4; 0 for an absent field
    std::array<uint16_t, 3> values{};
};

// Returns true only for Enter on "OK". The values in form are the typed ones
// even when the dialog was cancelled.
bool RangeDialog(RangeForm& form);
// Two 4-digit fields. The typed values are copied back in either case; callers
// act only on true.
bool PromptRange2(std::string_view title, std::string_view label1, std::string_view label2,
                  uint16_t& value1, uint16_t& value2);
// A 2-digit field and two 4-digit fields; values copied back in either case.
bool PromptRange3(std::string_view title, std::string_view label1, std::string_view label2,
                  std::string_view label3, uint16_t& value1, uint16_t& value2, uint16_t& value3);

}  // namespace screen
