/*
 * Shows every key press on the terminal until Esc comes twice in a row. RunKeyDiagnostic starts
 * the terminal, draws the fixed frame once, then passes each key with a running count to ShowKey,
 * which rewrites the "Last key" line and adds the code to the grid. If the terminal cannot start,
 * it reports to stderr and returns 1 before drawing.
 */
#include "platform/key_diagnostic.h"

#include <cstdio>
#include <string>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace platform {

namespace {

// The codes so far fill rows 5-23, four characters each, twenty to a row; when the
// area is full it starts again from the top.
constexpr int FirstCodeRow = 5;
constexpr int LastCodeRow = 23;
constexpr int CodesPerRow = 20;

void DrawFrame() {
    SetTextColour(7);
    SetBackground(0);
    SetActiveRegion(WholeScreen);
    ClearRegion();
    WriteAbsolute(1, 1, "z80model --keys: each key press shows its KeyCode. Esc Esc leaves.",
                  MakeAttribute(15, 1));
    WriteAbsolute(1, 2, "Last key:", MakeAttribute(7, 0));
    WriteAbsolute(1, 4, "Codes so far:", MakeAttribute(7, 0));
    WriteAbsolute(1, 25, "Русские буквы приходят своим кодом cp866."_cp866, MakeAttribute(8, 0));
    ShowCursor(false);
}

void ShowKey(KeyPress key, int count) {
    char line[81];
    const char* name = KeyName(key.code);
    std::string shown;
    // The name is looked up by code alone, so the letter "Ю" (158) is shown as Alt-A; the last
    // column then says "character" to tell them apart.
    if (*name == '\0') {
        const char32_t c = ToUnicode(key.code);
        shown = "'";
        shown += static_cast<char>(key.code);
        shown += "'";
        if (c < 0x20) shown = "control";
    }
    std::snprintf(line, sizeof line, "%-3u  0x%02X  %-11s %s", key.code, key.code,
                  *name ? name : shown.c_str(), key.extended ? "extended" : "character");
    std::string text(line);
    // Padding wipes what a longer line left behind; 70 characters from column 11 end exactly at
    // column 80.
    text.resize(70, ' ');
    WriteAbsolute(11, 2, text, MakeAttribute(14, 0));

    // The grid has 19 rows of 20, 380 slots, so count 380 wraps to slot 0 and clears it. Count 25
    // lands in column 21 of row 6.
    const int slot = count % ((LastCodeRow - FirstCodeRow + 1) * CodesPerRow);
    if (slot == 0) {
        SetActiveRegion({1, FirstCodeRow, ScreenColumns, LastCodeRow});
        ClearRegion();
        SetActiveRegion(WholeScreen);
    }
    char code[8];
    std::snprintf(code, sizeof code, "%-4u", key.code);
    WriteAbsolute(1 + (slot % CodesPerRow) * 4, FirstCodeRow + slot / CodesPerRow, code,
                  MakeAttribute(7, 0));
}

}  // namespace

int RunKeyDiagnostic() {
    std::string error;
    if (!StartTerminal(error)) {
        std::fprintf(stderr, "z80model --keys: %s\n", error.c_str());
        return 1;
    }
    DrawFrame();
    int count = 0;
    bool lastWasEsc = false;
    for (;;) {
        const KeyPress key = ReadKeyPress();
        ShowKey(key, count++);
        // Tested after ShowKey, so the closing Esc is shown too; any other key in between starts
        // the pair again.
        if (key.code == keys::Esc && lastWasEsc) break;
        lastWasEsc = key.code == keys::Esc;
    }
    StopTerminal();
    return 0;
}

}  // namespace platform
