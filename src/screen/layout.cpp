#include "screen/layout.h"

#include <string_view>

#include "platform/cp866.h"
#include "screen/memory_window.h"
#include "screen/ports_window.h"

namespace screen {

using platform::operator""_cp866;

namespace {

constexpr ui::FrameStyle NoFrame{' ', ' ', ' ', ' ', ' ', ' '};

ui::WindowLayout Row(int x1, int y1, int x2, int y2, Role text, Role title,
                     const ui::FrameStyle& frame, bool framed, std::string_view titleText) {
    ui::WindowLayout layout = MakeWindowLayout(x1, y1, x2, y2, text, title, frame, framed);
    layout.title.Assign(titleText);
    return layout;
}

}  // namespace

const std::array<ui::WindowLayout, LayoutRowCount> StandardScreenLayout = {
    Row(1, 1, 16, 22, Role::Text, Role::Title, RegistersFrame, true, "Pегистpы"_cp866),
    Row(16, 1, 37, 22, Role::Text, Role::Title, MiddleFrame, true, "Тpасса пpогpаммы"_cp866),
    Row(37, 1, 71, 22, Role::Text, Role::Title, MiddleFrame, true, "Пpогpамма"_cp866),
    Row(71, 1, 80, 22, Role::Text, Role::Title, StackFrame, true, "Стек"_cp866),
    Row(17, 3, 71, 21, Role::Text, Role::Title, ui::DoubleFrame, true, "Память"_cp866),
    Row(17, 3, 71, 21, Role::Text, Role::Title, ui::DoubleFrame, true, "Поpты"_cp866),
    Row(24, 9, 59, 14, Role::Dialog, Role::Dialog, ui::DoubleFrame, true,
        "Контpольная точка останова"_cp866),
    Row(30, 6, 49, 18, Role::Dialog, Role::Dialog, ui::DoubleFrame, true, "Условия останова"_cp866),
    Row(10, 8, 70, 20, Role::Dialog, Role::Dialog, ui::DoubleFrame, true,
        "Pедактиpование и компиляция"_cp866),
    Row(1, 23, 80, 24, Role::Plain, Role::Plain, NoFrame, false, ""),
    Row(3, 11, 78, 13, Role::Dialog, Role::Dialog, ui::SingleFrame, true, ""),
};

std::array<ui::WindowLayout, LayoutRowCount> ScreenLayout = StandardScreenLayout;

void BuildScreenWindows() {
    RegistersWindow.Init(ScreenLayout[RegistersRow]);
    TraceWindow.Init(ScreenLayout[TraceRow]);
    ProgramWindow.Init(ScreenLayout[ProgramRow]);
    StackWindow.Init(ScreenLayout[StackRow]);
    BottomArea.Init(ScreenLayout[BottomAreaRow]);
    InputBox.Init(ScreenLayout[InputBoxRow]);
    BreakConditionsWindow.Init(ScreenLayout[BreakConditionsRow]);
    EditCompileWindow.Init(ScreenLayout[EditCompileRow]);
    BuildMemoryGrid();
    BuildPortsGrid();
}

}  // namespace screen
