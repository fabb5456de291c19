#include "screen/program_edit.h"

#include <string>
#include <string_view>

#include "files/settings.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "z80text/line_assembler.h"
#include "z80text/symbol_table.h"

namespace screen {

namespace keys = platform::keys;

namespace {

constexpr int InstructionField = 5;
constexpr int ByteFieldCount = 4;
// The edit text starts with the listing line's seventh character, the first
// byte; the window column of that character is 8.
constexpr int EditTextOffset = 6;
constexpr int EditTextColumn = 8;

const ui::KeySet InstructionKeys = ui::KeyRange('A', 'Z') + ui::KeyRange('a', 'z') +
                                   ui::KeyRange('0', '9') +
                                   ui::KeySet{' ', '\'', '(', ')', '+', ','};
const ui::KeySet CommonEndKeys =
    GlobalHotKeys + ui::FunctionKeys + ui::KeySet{keys::Ins, keys::CtrlLeft, keys::CtrlRight};
const ui::KeySet ByteEndKeys = CommonEndKeys + ui::NavigationKeys;
// Left and Right move inside the instruction text.
const ui::KeySet InstructionEndKeys =
    CommonEndKeys + (ui::NavigationKeys - ui::KeySet{keys::Left, keys::Right});

// Reused from call to call: a key press allocates nothing.
std::string editText;
std::string originalText;
std::string fieldText;

int InstructionStart() {  // index in the edit text
    return screen::session.symbolsShown ? 22 : 12;
}
int InstructionLimit() {
    return screen::session.symbolsShown ? 25 : 15;
}

int ByteStart(int field) {  // index in the edit text
    return 3 * (field - 1);
}

void EditByteField(int field, int row) {
    fieldText.assign(editText, static_cast<std::size_t>(ByteStart(field)), 2);
    platform::SetCursor(EditTextColumn + ByteStart(field), row);
}

std::string_view TrimmedInstruction() {
    std::string_view text =
        std::string_view(editText).substr(static_cast<std::size_t>(InstructionStart()));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Writes what the edit text says: the assembled instruction, or the bytes.
void WriteEditedLine(debugger::Debugger& d, bool instruction, int byteCount) {
    const uint16_t address = session.viewAddress;
    if (instruction) {
        const auto code = z80text::AssembleLine(address, TrimmedInstruction(), d.ProcessorMode(),
                                                session.symbolsShown ? &d.Labels() : nullptr);
        if (!code) return;  // refused: the redrawn listing shows the old instruction
        for (int i = 0; i < code->count; ++i)
            d.WriteMemory(static_cast<uint16_t>(address + i),
                          code->bytes[static_cast<std::size_t>(i)]);
        return;
    }
    for (int k = 1; k <= byteCount; ++k) {
        const std::string_view digits =
            std::string_view(editText).substr(static_cast<std::size_t>(ByteStart(k)), 2);
        d.WriteMemory(static_cast<uint16_t>(address + k - 1),
                      static_cast<uint8_t>(ui::HexToWord(digits)));
    }
}

}  // namespace

uint8_t EditProgramLine(debugger::Debugger& d) {
    session.viewAddress =
        listingView.ListingLines[static_cast<std::size_t>(listingView.cursorLine - 1)];
    // NOTE: a line at the end of memory shows only its first byte; the other
    // byte fields would write over 0000h with values the user never saw.
    const int length = ReachesEndOfMemory(session.viewAddress)
                           ? 1
                           : machine::InstructionLength(session.viewAddress);
    const int byteCount = length < ByteFieldCount ? length : ByteFieldCount;

    ListingText line;
    uint16_t walker = session.viewAddress;
    FormatListingLine(d, walker, line);
    // As wide as the fields: the instruction field holds 25 of the 26 columns
    // the wide listing gives the text, and an untouched line must compare equal.
    const auto width = static_cast<std::size_t>(InstructionStart() + InstructionLimit());
    editText.assign(line.View().substr(EditTextOffset));
    editText.resize(width, ' ');
    originalText = editText;

    int field = files::settings.programEditField;
    if (field > InstructionField) field = InstructionField;
    if (field < 1) field = 1;
    if (field < InstructionField && field > byteCount) field = byteCount;

    ui::SetColours(ListingLineRole(session.viewAddress));
    const int row = ListingWindowRow(listingView.cursorLine);
    uint8_t key = 0;
    for (;;) {
        if (field == InstructionField) {
            const auto start = static_cast<std::size_t>(InstructionStart());
            fieldText.assign(editText, start, static_cast<std::size_t>(InstructionLimit()));
            key = ui::EditLine(fieldText, InstructionLimit(), EditTextColumn + InstructionStart(),
                               row, InstructionKeys, InstructionEndKeys);
            editText.resize(start);
            editText += fieldText;
            if (key == keys::CtrlLeft) {
                field = 1;
                continue;
            }
            if (key == keys::CtrlRight) continue;
            break;
        }
        EditByteField(field, row);
        key = ui::EditField(fieldText, ui::HexDigitKeys, ByteEndKeys);
        const std::string digits = ui::ByteToHex(static_cast<uint8_t>(ui::HexToWord(fieldText)));
        editText.replace(static_cast<std::size_t>(ByteStart(field)), 2, digits);
        platform::WriteCharacters(EditTextColumn + ByteStart(field), row, digits);
        if (key == keys::Left) {
            if (field > 1) --field;
        } else if (key == keys::Right) {
            if (field < byteCount) ++field;
        } else if (key == keys::CtrlRight) {
            field = InstructionField;
        } else if (key == keys::CtrlLeft) {
            field = 1;
        } else {
            break;
        }
    }

    if (editText != originalText) {
        WriteEditedLine(d, field == InstructionField, byteCount);
        BuildListingLines(listingView.ListingLines[0]);
        DrawListing(d);
        RedrawStackIfShown(session.viewAddress);
    }
    files::settings.programEditField =
        static_cast<uint8_t>(field == InstructionField ? InstructionField : 1);
    return key;
}

}  // namespace screen
