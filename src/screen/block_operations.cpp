#include "screen/block_operations.h"

#include <array>
#include <cctype>
#include <string>

#include "debugger/memory_blocks.h"
#include "files/settings.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/breakpoint_window.h"
#include "screen/dialogs.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace screen {

using platform::operator""_cp866;
namespace keys = platform::keys;
using files::settings;
using debugger::FindPattern;
using debugger::MoveMemory;
using debugger::PatternBytes;
using debugger::PatternTextLimit;
using debugger::SearchBytes;

namespace {

constexpr std::string_view StartLabel = "Начальный адpес"_cp866;
constexpr std::string_view EndLabel = "Конечный адpес"_cp866;

// The pattern field of the input box: window row 2, columns 3-74.
constexpr int PatternColumn = 3;
constexpr int PatternRow = 2;

// Where the search shows how far it got and what it found.
constexpr ui::WindowLayout SearchResultLayout =
    MakeWindowLayout(31, 13, 50, 18, Role::Dialog, Role::Dialog, ui::DoubleFrame);
constexpr int ResultTextWidth = 18;
constexpr int ResultAddressColumn = 9;

void WriteResultLine(int row, std::string_view text) {
    ui::WriteAt(2, row, text);
    ui::WriteAt(2 + static_cast<int>(text.size()), row,
                ui::Blanks(ResultTextWidth - static_cast<int>(text.size())));
}

void WriteResultAddress(uint16_t address) {
    ui::WriteAt(ResultAddressColumn, 4, ui::WordToHex(address));
}

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// What the user typed, without its blanks: the form the pattern is remembered in.
std::string DigitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (IsHexDigit(c)) digits += c;
    return digits;
}

// Shows each match and asks whether to go on; the answer keys belong to the
// search, so the search ends on the range dialog's Enter.
void RunSearch(const SearchBytes& pattern, uint16_t start, uint16_t end) {
    ui::Window result;
    result.Init(SearchResultLayout);
    if (!result.Open()) return;
    ui::SetColours(Role::Dialog);
    WriteResultAddress(start);
    WriteResultLine(2, "Поиск Модели"_cp866);
    uint32_t from = start;
    for (;;) {
        const int32_t found = FindPattern(pattern, from, end, WriteResultAddress);
        if (found < 0) break;
        const auto a = static_cast<uint16_t>(found);
        session.viewAddress = a;
        WriteResultLine(2, "Модель найдена"_cp866);
        WriteResultLine(3, "по адpесу"_cp866);
        WriteResultAddress(a);
        ui::WriteAt(2, 5, "Пpодолжить ? (Y/N)"_cp866);
        if (ui::UpperCaseKey(ui::ReadKeyCode()) != 'Y') {
            result.Close();
            return;
        }
        from = static_cast<uint32_t>(found) + 1;
    }
    result.Draw();
    WriteResultLine(2, "Модель не найдена"_cp866);
    ui::SetColours(Role::Field);
    ui::WriteAt(ResultAddressColumn, 4, " OK ");
    ui::ReadKeyCode();
    result.Close();
}

}  // namespace

WindowResult HandleMemoryKey(debugger::Debugger& d, uint8_t key) {
    ui::KeyHint* hint = nullptr;
    WindowResult (*operation)(const z80text::SymbolTable&) = nullptr;
    switch (key) {
        case keys::F3:
            hint = &FillHint;
            operation = FillBlock;
            break;
        case keys::F5:
            hint = &ClearBreakpointsHint;
            operation = ClearBlockBreakpoints;
            break;
        case keys::F6:
            hint = &MoveHint;
            operation = MoveBlock;
            break;
        case keys::F10:
            hint = &SearchHint;
            operation = SearchPattern;
            break;
        case keys::CtrlF8: return {RunBreakpointWindow(d), false};
        default: return {key, false};
    }
    hint->Highlight();
    WindowResult result = operation(d.Labels());
    hint->Normal();
    if (result.key == 0) result.key = key;
    return result;
}

WindowResult FillBlock(const z80text::SymbolTable& labels) {
    uint16_t code = settings.blocks.fillCode;
    uint16_t start = settings.blocks.fillStart;
    uint16_t end = settings.blocks.fillEnd;
    const DialogResult range =
        PromptRange3(labels, "Заполнение кодом"_cp866, "Код заполнения"_cp866, StartLabel, EndLabel,
                     code, start, end);
    // Remembered as typed, also when the dialog was left without OK.
    settings.blocks.fillCode = static_cast<uint8_t>(code);
    settings.blocks.fillStart = start;
    settings.blocks.fillEnd = end;
    if (!range) return {range.key, false};
    if (start > end) {
        ui::Beep();
        return {range.key, false};
    }
    machine::FillMemory(static_cast<uint8_t>(code), start, end);
    return {range.key, true};
}

WindowResult ClearBlockBreakpoints(const z80text::SymbolTable& labels) {
    uint16_t start = 0x0000;
    uint16_t end = 0xFFFF;
    const DialogResult range =
        PromptRange2(labels, "Очистка контpольных точек"_cp866, StartLabel, EndLabel, start, end);
    if (range) machine::ClearBreakpoints(start, end);
    return {range.key, false};
}

WindowResult MoveBlock(const z80text::SymbolTable& labels) {
    RangeForm form;
    form.count = 3;
    form.title = "Сдвиг фpагмента"_cp866;
    form.labels = {std::string(StartLabel), std::string(EndLabel),
                   std::string("Адpес назначения"_cp866)};
    form.widths = {4, 4, 4};
    form.values = {settings.blocks.moveStart, settings.blocks.moveEnd, settings.blocks.moveDestination};
    const DialogResult range = RangeDialog(labels, form);
    settings.blocks.moveStart = form.values[0];
    settings.blocks.moveEnd = form.values[1];
    settings.blocks.moveDestination = form.values[2];
    // A reversed range is ignored without a signal.
    if (!range || form.values[0] > form.values[1]) return {range.key, false};
    MoveMemory(form.values[0], form.values[1], form.values[2]);
    session.viewAddress = form.values[2];
    return {range.key, true};
}

WindowResult SearchPattern(const z80text::SymbolTable& labels) {
    ui::Window& box = InputBox;
    box.SetTitle("Модель поиска"_cp866);
    if (!box.Open()) return {};
    ui::SetColours(Role::Field);
    ui::WriteAt(PatternColumn, PatternRow, ui::Blanks(PatternTextLimit));
    std::string text(std::string_view(settings.blocks.searchText).substr(0, PatternTextLimit));
    platform::ShowCursor(true);
    uint8_t key =
        ui::EditLine(text, PatternTextLimit, PatternColumn, PatternRow,
                     ui::HexDigitKeys + ui::KeySet{' '}, ui::KeySet{keys::Enter, keys::Esc});
    platform::ShowCursor(false);
    const std::string digits = DigitsOnly(text);
    uint16_t start = session.viewAddress;
    uint16_t end = 0xFFFF;
    if (key == keys::Esc || digits.empty()) {
        box.Close();
        return {key, false};
    }
    const DialogResult range =
        PromptRange2(labels, "Поиск модели"_cp866, StartLabel, EndLabel, start, end);
    if (range.key != 0) key = range.key;
    if (range) {
        settings.blocks.searchText = digits;
        RunSearch(PatternBytes(digits), start, end);
    }
    box.Close();
    return {key, false};
}

}  // namespace screen
