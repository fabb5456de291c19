#include "screen/key_bar.h"

#include <string_view>

#include "platform/cp866.h"
#include "platform/screen.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;

namespace {

// The bar's rows are screen rows 23 and 24, rows 1 and 2 of the bottom area.
void WriteBarLines(std::string_view first, std::string_view second) {
    platform::ChangeAttributes(1, 23, 2 * 80, ui::AttributeOf(Role::Hint));
    ui::SetColours(Role::Hint);
    ui::WriteAt(3, 1, first);
    ui::WriteAt(3, 2, second);
}

}  // namespace

void DrawKeyBar() {
    BottomArea.Draw();
    // The arrows are the glyph bytes 0x18-0x1B.
    constexpr std::string_view nextWindow = " Tab - следующее окно"_cp866;
    constexpr std::string_view moveCursor =
        "\x18\x19\x1A\x1B,PgUp,PgDn,Home,End - пеpемещение куpсоpа     ESC - выход в меню"_cp866;
    if (session.portsWindowOpen) {
        WriteBarLines(moveCursor, "");
    } else if (session.activeWindowNumber == 1 || session.activeWindowNumber == 4) {
        WriteBarLines(moveCursor, nextWindow);
    } else if (session.activeWindowNumber == 2) {
        WriteBarLines("\x18\x19,PgUp,PgDn,Home,End - пpосмотp тpассы     ESC - выход в меню"_cp866,
                      nextWindow);
    }
    platform::SetActiveRegion(platform::WholeScreen);
}

void DrawConditionsKeyBar() {
    BottomArea.Draw();
    WriteBarLines("\x18\x19 - выбоp условия     0-9,A-F - значение     Enter - вкл./выкл. (√)"_cp866,
                  "ESC - выход в меню"_cp866);
    platform::SetActiveRegion(platform::WholeScreen);
}

void DrawMemoryKeyBar() {
    DrawKeyBar();
    FillHint.Init("F3", "Заполнение"_cp866, 12);
    ClearBreakpointsHint.Init("F5", "Очистка КТ"_cp866, 34);
    MoveHint.Init("F6", "Сдвиг"_cp866, 45);
    SearchHint.Init("F10", "Поиск"_cp866, 70);
}

void DrawPageHint() {
    PageHint.Init("F2", "Стpаница"_cp866, 2);
}

void DrawWatchHints() {
    WatchHint.Init("F4", "Слежение"_cp866, 23);
    WatchRangeHint.Init("F7", "Обл.слежения"_cp866, 51);
}

void DrawProgramKeyBar() {
    DrawMemoryKeyBar();
    ViewAddressHint.Init("F2", " Адpес "_cp866, 2);
    RunToCursorHint.Init("F4", "До куpсоpа"_cp866, 23);
    StepHint.Init("F7", "Шаг"_cp866, 51);
    StepOverHint.Init("F8", "Пpоцедуpа"_cp866, 55);
    // Between F8 and F10 four columns are left, too few for "Alt-U" with a gap
    // on each side: step out is in the key map only. Step back fits after F10.
    StepBackHint.Init("Alt-Z", "Назад"_cp866, 76);
}

namespace {

ui::Window& MainWindow(int number) {
    ui::Window* const windows[] = {&RegistersWindow, &TraceWindow, &ProgramWindow, &StackWindow};
    return *windows[number - 1];
}

void DrawFrameOf(int number) {
    constexpr LayoutRow rows[] = {RegistersRow, TraceRow, ProgramRow, StackRow};
    ui::Window& w = MainWindow(number);
    w.SetFrame(session.focusedWindow == number ? FocusFrame : ScreenLayout[rows[number - 1]].frame);
    w.DrawFrame();
    DrawWindowMarker(number);
    // The focus frame's bottom edge has no room for the symbols marker.
    if (number == ProgramWindowNumber && session.focusedWindow != ProgramWindowNumber)
        DrawSymbolMarker();
}

}  // namespace

void DrawWindowMarker(int number) {
    if (number < RegistersWindowNumber || number > StackWindowNumber) return;
    const ui::Window& w = MainWindow(number);
    const char marker[] = {'[', static_cast<char>('0' + number), ']'};
    platform::WriteAbsolute(w.layout.x1 + 2, w.layout.y2, std::string_view(marker, 3),
                            ui::AttributeOf(Role::Title));
}

void DrawMainFrame(int number) {
    if (number < RegistersWindowNumber || number > StackWindowNumber) return;
    DrawFrameOf(number);
    if (session.focusedWindow >= RegistersWindowNumber &&
        session.focusedWindow <= StackWindowNumber && session.focusedWindow != number)
        DrawFrameOf(session.focusedWindow);
}

void DrawSymbolMarker() {
    const ui::WindowLayout& w = ProgramWindow.layout;
    const int column = w.x2 - 12;
    platform::WriteAbsolute(column, w.y2, "F3:", ui::AttributeOf(Role::Text));
    platform::WriteAbsolute(column + 3, w.y2,
                            screen::session.symbolsShown ? "[Sym On ]" : "[Sym Off]",
                            ui::AttributeOf(Role::Title));
}

}  // namespace screen
