#include "tools/edit_compile_window.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screen/disk_menu.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/dialogs.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/session.h"
#include "tools/run_program.h"
#include "tools/tool_commands.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "z80text/symbol_table.h"

namespace tools {

using platform::operator""_cp866;
namespace keys = platform::keys;

namespace {

enum CommandRow : int {
    EditRow,
    ListRow,
    AssembleRow,
    LinkRow,
    LoadRow,
    CompileRow,
    MakeRow,
    CommandCount,
};

constexpr std::array<std::string_view, CommandCount> CommandTexts = {
    "Edit", "List", "Assemble", "Link", "Load", "Compile", "Make",
};
// Where the cursor goes after each command; a chain walks these rows.
constexpr std::array<int, CommandCount> NextRow = {
    AssembleRow, EditRow, LinkRow, LoadRow, CompileRow, AssembleRow, EditRow,
};

constexpr int SettingCount = 6;
constexpr std::array<std::string_view, SettingCount> SettingLabels = {
    "      Файл:"_cp866, "  Pедактоp:"_cp866, " Ассемблеp:"_cp866,
    "Pед.связей:"_cp866, " OBJ файлы:"_cp866, "  Загpузка:"_cp866,
};

// Window-relative places, the frame's corner being (1,1).
constexpr int FirstCommandLine = 3;
constexpr int CommandColumn = 5;
constexpr int LabelColumn = 17;
constexpr int ValueColumn = 29;
constexpr int ValueWidth = 32;
constexpr int CursorCommandWidth = 13;
// A tool's output: the line naming a source line, then its last line.
constexpr int OutputRow = 11;
constexpr int OutputRows = 2;
constexpr int InnerWidth = 59;  // columns 2-60

// What lives only while the window is open.
struct WindowState {
    int row = EditRow;
    bool optionColumn = false;
    bool compileChain = false;
    bool makeChain = false;
    bool loaded = false;  // a load read a file into memory
    ToolOutput output;    // shown once
    // The first command of the running chain whose program could not start:
    // the chain goes on, but its Load must not read an earlier run's result.
    std::string_view failedStep;
};

constexpr ui::KeySet SettingEndKeys{keys::Enter, keys::Esc,  keys::Tab,  keys::Up, keys::Down,
                                    keys::PgUp,  keys::PgDn, keys::Home, keys::End};
constexpr ui::KeySet PrintableKeys = ui::KeyRange(32, 126);

uint8_t AbsoluteColumn(int column) {
    return static_cast<uint8_t>(screen::EditCompileWindow.layout.x1 + column - 1);
}
uint8_t AbsoluteRow(int row) {
    return static_cast<uint8_t>(screen::EditCompileWindow.layout.y1 + row - 1);
}

void Paint(int column, int row, int count, ui::Role role) {
    platform::ChangeAttributes(AbsoluteColumn(column), AbsoluteRow(row), count,
                               ui::AttributeOf(role));
}

std::string_view Clip(std::string_view text, std::size_t width) {
    return text.substr(0, width < text.size() ? width : text.size());
}

void DrawContents() {
    ui::SetColours(ui::Role::Dialog);
    ui::WriteAt(5, 2, "Команда"_cp866);
    ui::WriteAt(21, 2, "Опции"_cp866);
    Paint(2, 2, InnerWidth, ui::Role::Text);
    for (int r = 2; r <= 9; ++r) ui::WriteAt(15, r, "\xB3");
    for (int k = 0; k < CommandCount; ++k)
        ui::WriteAt(CommandColumn, FirstCommandLine + k, CommandTexts[static_cast<std::size_t>(k)]);
    for (int k = 0; k < SettingCount; ++k) {
        ui::WriteAt(LabelColumn, FirstCommandLine + k, SettingLabels[static_cast<std::size_t>(k)]);
        ui::WriteAt(ValueColumn - 1, FirstCommandLine + k, " ");
        ui::WriteAt(ValueColumn, FirstCommandLine + k, Clip(GetToolSetting(k), ValueWidth));
    }
    // The separator joins the side frames; the arrows round "Tab" say it moves
    // between the commands and the options.
    std::string separator = "\xC7";
    separator.append(11, '\xC4');
    separator += "\x1BTab\x1A";
    separator.append(43, '\xC4');
    separator += '\xB6';
    ui::WriteAt(1, 10, separator);
    for (int r = 0; r < OutputRows; ++r) Paint(2, OutputRow + r, InnerWidth, ui::Role::Plain);
}

void ShowOutputLines(WindowState& state) {
    const std::string_view lines[OutputRows] = {state.output.sourceLine, state.output.lastLine};
    for (int r = 0; r < OutputRows; ++r) {
        std::string line(Clip(lines[r], InnerWidth));
        line.resize(InnerWidth, ' ');
        platform::WriteCharacters(2, OutputRow + r, line);
    }
    state.output = {};
}

void PaintCursor(const WindowState& state) {
    for (int r = 0; r < CommandCount; ++r)
        Paint(2, FirstCommandLine + r, InnerWidth, ui::Role::Dialog);
    if (state.optionColumn) {
        Paint(ValueColumn, FirstCommandLine + state.row, ValueWidth, ui::Role::Field);
    } else {
        Paint(2, FirstCommandLine + state.row, CursorCommandWidth, ui::Role::Field);
    }
}

uint8_t EditSetting(const WindowState& state) {
    std::string text(GetToolSetting(state.row));
    const int limit = state.row == LoadExtensionSetting ? LoadExtensionLimit : ToolSettingLimit;
    ui::SetColours(ui::Role::Field);
    platform::ShowCursor(true);
    // The field is 32 columns wide; the setting holds up to 79 characters, which
    // the field scrolls through.
    const uint8_t key = ui::EditLineScrolled(text, limit, ValueWidth, ValueColumn,
                                             FirstCommandLine + state.row, PrintableKeys,
                                             SettingEndKeys);
    platform::ShowCursor(false);
    SetToolSetting(state.row, text);
    return key;
}

void ShowStartError(int error) {
    screen::ShowError(std::string("Ошибка DOS  #"_cp866) +
                      ui::WordToHex(static_cast<uint16_t>(error)));
}

void Load(debugger::Debugger& d, WindowState& state) {
    const bool inChain = state.compileChain || state.makeChain;
    state.compileChain = false;
    state.makeChain = false;
    if (inChain && !state.failedStep.empty()) {
        // What is on the disk is an earlier run's: say so rather than load it.
        state.output.lastLine = std::string("Load пpопущен: не запущен "_cp866) +
                                std::string(state.failedStep);
        state.failedStep = {};
        return;
    }
    screen::NameProgramFile(NameOnDisk(platform::Cp866ToUtf8(LoadFileName())));
    screen::session.commandLineFile = true;
    // The load's own box keys stay inside: the window's loop reads its own keys.
    if (!screen::LoadProgramFile(d).changed) return;
    state.loaded = true;
    // As after a load from the Disk menu: the processor starts the new program
    // afresh, and the window says what came in.
    screen::ResetAndShow(d, false);
    state.output.lastLine = std::string("Загpужен файл: "_cp866) + screen::session.programFileName;
}

// Runs the assembler's or the linker's command. One that ran and failed (a
// status other than 0) ends the chain there, its own lines left on the window:
// what is on the disk is not this source's program, and Load must not read it.
int RunTool(CommandTextFunction commandText, int row, WindowState& state) {
    const platform::ChildEnd end = RunWithOutput(commandText, state.output);
    if (end.startError != 0 || end.exitStatus == 0) return end.startError;
    state.compileChain = false;
    state.makeChain = false;
    if (state.output.lastLine.empty()) {
        state.output.lastLine = std::string(CommandTexts[static_cast<std::size_t>(row)]) +
                                std::string(": код завеpшения "_cp866) +
                                std::to_string(end.exitStatus);
    }
    return 0;
}

// Carries out the command of the cursor row. Returns the errno of a child
// program that could not be started, else 0.
int CarryOutCommand(debugger::Debugger& d, WindowState& state) {
    const bool inChain = state.compileChain || state.makeChain;
    switch (state.row) {
        case EditRow: return RunEditor(GetToolSetting(SourceSetting));
        case ListRow: return RunEditor(ListingFileName());
        case AssembleRow:
            if (GetToolSetting(SourceSetting).empty()) return 0;
            // NOTE: with no assembler (or below, no linker) there is nothing to run:
            // the shell would take the file name for the command.
            if (GetToolSetting(AssemblerSetting).empty()) return 0;
            return RunTool(&AssembleCommandText, AssembleRow, state);
        case LinkRow:
            if (GetAssemblerKind() == TasmAssembler) {
                if (!inChain) screen::ShowError("TASM не имеет pедактоpа связей"_cp866);
                return 0;
            }
            if (GetToolSetting(LinkerSetting).empty()) return 0;
            return RunTool(&LinkCommandText, LinkRow, state);
        case LoadRow: Load(d, state); return 0;
        case CompileRow: state.compileChain = true; return 0;
        case MakeRow: state.makeChain = true; return 0;
        default: return 0;
    }
}

void EnterCommand(debugger::Debugger& d, WindowState& state) {
    std::vector<platform::Cell> savedScreen;
    if (!platform::SaveRectangle(platform::WholeScreen, savedScreen)) return;
    const int command = state.row;
    const int error = CarryOutCommand(d, state);
    if (error != 0) {
        ShowStartError(error);
        // A chain goes on with its next step. Without its assembler or linker the
        // program on the disk is an earlier run's: its Load then reads nothing.
        if ((state.compileChain || state.makeChain) && state.failedStep.empty() &&
            (command == AssembleRow || command == LinkRow))
            state.failedStep = CommandTexts[static_cast<std::size_t>(command)];
    }
    platform::RestoreRectangle(platform::WholeScreen, savedScreen);
    // NOTE: the saved screen holds the status line from before the load; the
    // name of the file just loaded belongs there.
    if (command == LoadRow && screen::session.programLoaded) screen::DrawStatusLine(d);
    state.row = NextRow[static_cast<std::size_t>(command)];
}

bool EndsWindow(uint8_t key) {
    return key == keys::Esc || (screen::IsGlobalHotKey(key) && key != keys::Tab);
}

}  // namespace

screen::WindowResult RunEditCompileWindow(debugger::Debugger& d, uint8_t startKey) {
    ui::Window& window = screen::EditCompileWindow;
    if (!window.Open()) return {};
    const bool symbolsBefore = screen::session.symbolsShown;
    // With no source named yet, the one beside the loaded program is offered.
    if (GetToolSetting(SourceSetting).empty() && screen::session.programLoaded)
        SetToolSetting(SourceSetting, SourceBesideProgram(screen::session.programFolder,
                                                          screen::session.programFileName));
    DrawContents();

    WindowState state;
    uint8_t key = 0;
    if (startKey == keys::F9) {
        state.makeChain = true;
        key = keys::Enter;
    }
    do {
        window.Activate();
        ShowOutputLines(state);
        PaintCursor(state);
        if (state.optionColumn) {
            key = EditSetting(state);
        } else if (!state.compileChain && !state.makeChain) {
            key = ui::ReadKeyCode();
        }

        switch (key) {
            case keys::Tab:
                if (state.row <= LoadExtensionSetting) state.optionColumn = !state.optionColumn;
                break;
            case keys::Up: state.row = state.row == 0 ? CommandCount - 1 : state.row - 1; break;
            case keys::Down: state.row = state.row == CommandCount - 1 ? 0 : state.row + 1; break;
            case keys::Enter:
                if (!state.optionColumn) EnterCommand(d, state);
                break;
            default: break;
        }
        if (state.row == MakeRow) state.optionColumn = false;
    } while (!EndsWindow(key));

    window.Close();
    // A load switches the symbols off, even one that could not read its file: the
    // wide listing with its labels must not stay on the screen.
    const bool widthChanged = screen::session.symbolsShown != symbolsBefore;
    if (widthChanged) screen::ProgramWindow.Draw();
    return {key, widthChanged || state.loaded};
}

}  // namespace tools
