#include "debugger/debugger.h"
#include "tools/edit_compile_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>

#include "files/config_record.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "screen/main_screen.h"
#include "tools/tool_commands.h"
#include "tools_fixture.h"
#include "z80text/symbol_table.h"

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;
using platform::AttributeAt;
using platform::RowText;
using platform::RowTextTrimmed;

constexpr uint8_t CursorAttribute = 0x30;  // black on cyan
constexpr uint8_t PlainAttribute = 0x70;   // black on light grey

// The window's frame is at (10,8): window row r is screen row r + 7, column c is
// screen column c + 9.
int ScreenRowOf(int commandRow) {
    return commandRow + 3 + 7;
}

// The output file has a new name for every command; the tests compare the rest.
platform::ChildRun OutputNamed(platform::ChildRun run) {
    static const std::regex unique(R"(e8085-[0-9]+-[0-9]+\.\$\$\$)");
    for (std::string& a : run.args) a = std::regex_replace(a, unique, "e8085.$$$$$$");
    return run;
}

// No output file of any command is left in the current directory.
bool NoOutputFileLeft() {
    for (const auto& e : fs::directory_iterator(fs::current_path())) {
        if (e.path().filename().string().rfind("e8085", 0) == 0) return false;
    }
    return true;
}

class EditCompileTest : public tools_test::ToolsTest {
  protected:
    // Runs the window on the keys; the test ends with the window's own ending,
    // which is handed back.
    screen::WindowResult Run(std::string_view script, uint8_t startKey = 0) {
        Keys(script);
        return tools::RunEditCompileWindow(debugger::theDebugger, startKey);
    }
    // Runs until the keys run dry, the window still open, to look at it.
    void RunOpen(std::string_view script, uint8_t startKey = 0) {
        Keys(script);
        EXPECT_THROW(tools::RunEditCompileWindow(debugger::theDebugger, startKey), platform::KeysExhausted);
    }
    // The row under the command cursor.
    int CursorRow() {
        for (int r = 0; r < 7; ++r)
            if (AttributeAt(12, ScreenRowOf(r)) == CursorAttribute) return r;
        return -1;
    }
    bool OptionCursorOn(int row) { return AttributeAt(38, ScreenRowOf(row)) == CursorAttribute; }

    void Sources(const std::string& source, const std::string& assembler,
                 const std::string& linker = "") {
        tools::SetToolSetting(tools::SourceSetting, source);
        tools::SetToolSetting(tools::AssemblerSetting, assembler);
        tools::SetToolSetting(tools::LinkerSetting, linker);
    }
};

TEST_F(EditCompileTest, DrawsCommandsSettingsAndSeparator) {
    tools::SetToolSetting(tools::SourceSetting, "prog.asm");
    tools::SetToolSetting(tools::ObjectFilesSetting, std::string(40, 'x'));
    RunOpen("");
    EXPECT_EQ(RowText(8, 10, 70), "╔════════════════Pедактиpование и компиляция════════════════╗");
    EXPECT_EQ(RowText(9, 11, 69), "   Команда   │     Опции" + std::string(35, ' '));
    EXPECT_EQ(RowText(10, 11, 69),
              "   Edit      │ "
              "      Файл: prog.asm" +
                  std::string(24, ' '));
    EXPECT_EQ(RowText(11, 11, 69),
              "   List      │ "
              "  Pедактоp: ne.com" +
                  std::string(26, ' '));
    EXPECT_EQ(RowText(12, 11, 69),
              "   Assemble  │ "
              " Ассемблеp: tasm.exe" +
                  std::string(24, ' '));
    EXPECT_EQ(RowTextTrimmed(13, 11, 69), "   Link      │ Pед.связей:");
    // A long value is clipped at the frame.
    EXPECT_EQ(RowText(14, 11, 70), "   Load      │  OBJ файлы: " + std::string(32, 'x') + "║");
    EXPECT_EQ(RowTextTrimmed(15, 11, 69), "   Compile   │   Загpузка: .LST");
    EXPECT_EQ(RowTextTrimmed(16, 11, 69), "   Make      │");
    EXPECT_EQ(RowText(17, 10, 27), "╟───────────←Tab→─");
    EXPECT_EQ(RowText(17, 69, 70), "─╢");
    EXPECT_EQ(RowText(20, 10, 70), "╚═══════════════════════════════════════════════════════════╝");

    EXPECT_EQ(AttributeAt(11, 9), 0x1F);  // heading row white on blue
    EXPECT_EQ(AttributeAt(69, 9), 0x1F);
    EXPECT_EQ(AttributeAt(11, 18), 0x0F);  // output line white on black
    EXPECT_EQ(AttributeAt(69, 18), 0x0F);
    // The cursor: 13 cells of the command column on row 0.
    EXPECT_EQ(AttributeAt(11, 10), CursorAttribute);
    EXPECT_EQ(AttributeAt(23, 10), CursorAttribute);
    EXPECT_EQ(AttributeAt(24, 10), PlainAttribute);
    EXPECT_EQ(CursorRow(), 0);
}

TEST_F(EditCompileTest, CursorMovesWrapAndTabOnRowSixDoesNothing) {
    EXPECT_EQ(Run("Up Down Down Down Esc").key, keys::Esc);
    RunOpen("Up Tab");
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_FALSE(OptionCursorOn(6));
}

TEST_F(EditCompileTest, UpFromTheOptionOfRowZeroLeavesTheOptionColumn) {
    RunOpen("Tab Up");
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_FALSE(OptionCursorOn(6));
}

TEST_F(EditCompileTest, TabPutsTheCursorOnTheOptionAndBack) {
    RunOpen("Down Tab");
    EXPECT_TRUE(OptionCursorOn(1));
    EXPECT_EQ(AttributeAt(38, ScreenRowOf(1)), CursorAttribute);  // 32 cells from column 29
    EXPECT_EQ(AttributeAt(69, ScreenRowOf(1)), CursorAttribute);
    EXPECT_EQ(AttributeAt(37, ScreenRowOf(1)), PlainAttribute);
    EXPECT_EQ(CursorRow(), -1);
}

TEST_F(EditCompileTest, EndsOnEscOrAHotKeyButNotOnTab) {
    const struct {
        const char* script;
        uint8_t key;
    } cases[] = {
        {"Esc", keys::Esc},
        {"Tab Tab Alt-S", keys::AltS},
        {"F9", keys::F9},
        {"Alt-1", keys::Alt1},
        {"Ctrl-F8", keys::CtrlF8},
        {"Down Alt-M", keys::AltM},
        {"F7 Alt-E Alt-D", keys::AltD},
    };
    for (const auto& c : cases) {
        tools.keys.clear();
        EXPECT_EQ(Run(c.script).key, c.key) << c.script;
        EXPECT_TRUE(tools.keys.empty()) << c.script;
    }
}

TEST_F(EditCompileTest, ClosingPutsTheBackgroundBack) {
    platform::WriteAbsolute(20, 12, "under the window", 0x1E);
    const std::string before = platform::ScreenText();
    Run("Down Enter Esc");  // List runs the (recorded) editor
    EXPECT_EQ(platform::ScreenText(), before);
    EXPECT_EQ(AttributeAt(20, 12), 0x1E);
}

TEST_F(EditCompileTest, SettingsAreEditedInPlaceAndKeptInTheRecord) {
    Run("Tab prog.asm Down Down \"/opt/tasm/TASM.EXE\" Enter Down Down Down HEX Esc");
    EXPECT_EQ(tools::GetToolSetting(tools::SourceSetting), "prog.asm");
    EXPECT_EQ(tools::GetToolSetting(tools::EditorSetting), "ne.com");  // passed through
    EXPECT_EQ(tools::GetToolSetting(tools::AssemblerSetting), "/opt/tasm/TASM.EXE");
    EXPECT_EQ(tools::GetToolSetting(tools::LoadExtensionSetting), "HEX");  // ended by Esc, kept
    EXPECT_EQ(tools::GetAssemblerKind(), tools::TasmAssembler);

    // The record carries them to the next run byte for byte.
    std::stringstream file;
    ASSERT_TRUE(files::WriteConfigRecord(file));
    files::SetConfigDefaults();
    ASSERT_TRUE(files::ReadConfigRecord(file));
    EXPECT_EQ(tools::GetToolSetting(tools::SourceSetting), "prog.asm");
    EXPECT_EQ(tools::GetToolSetting(tools::AssemblerSetting), "/opt/tasm/TASM.EXE");
    EXPECT_EQ(tools::GetToolSetting(tools::LoadExtensionSetting), "HEX");

    // The next opening shows what was typed.
    RunOpen("");
    EXPECT_EQ(RowTextTrimmed(ScreenRowOf(0), 38, 69), "prog.asm");
    EXPECT_EQ(RowTextTrimmed(ScreenRowOf(5), 38, 69), "HEX");
}

// The 32-column field scrolls: a setting takes the record's 79 characters, the
// load setting its 16.
TEST_F(EditCompileTest, TheFieldTakesSeventyNineCharactersAndTheLoadSettingSixteen) {
    Run("Tab " + std::string(85, 'a') + " Up Up Tab " + std::string(20, 'b') + " Esc");
    EXPECT_EQ(tools::GetToolSetting(tools::SourceSetting), std::string(79, 'a'));
    EXPECT_EQ(tools::GetToolSetting(tools::LoadExtensionSetting), std::string(16, 'b'));
}

TEST_F(EditCompileTest, ALongCommandIsTypedWholeAndShownFromItsStart) {
    const std::string command = R"(sh -c 'pasmo --hex "$0" "${0%.asm}.hex"')";
    ASSERT_GT(command.size(), 32u);
    std::vector<platform::KeyPress> typed;
    for (char c : command) typed.push_back({static_cast<platform::KeyCode>(c), false});
    Keys("Down Down Tab");
    tools.QueueKeys(typed);
    // Home would end the edit (it moves between the rows): Left to the start.
    std::string toStart;
    for (std::size_t k = 0; k < command.size(); ++k) toStart += "Left ";
    Run(toStart + "x Enter Esc");
    EXPECT_EQ(tools::GetToolSetting(tools::AssemblerSetting), "x" + command);
    // Once typed, the field shows the end of the text, the cursor after it at the
    // field's last column, next to the frame.
    const std::string& typedScreen = tools.screens.at(3 + command.size());
    EXPECT_NE(typedScreen.find(command.substr(command.size() - 31) + " ║"), std::string::npos)
        << typedScreen;
    // The next opening shows the setting from its start.
    RunOpen("");
    EXPECT_EQ(RowText(ScreenRowOf(2), 38, 69), ("x" + command).substr(0, 32));
}

TEST_F(EditCompileTest, TheLoadSettingShowsOnlyWhatItKeeps) {
    // Left by Up the field is no longer edited: its row shows the stored value.
    RunOpen("Up Up Tab " + std::string(20, 'b') + " Up");
    EXPECT_FALSE(OptionCursorOn(5));
    EXPECT_EQ(RowTextTrimmed(ScreenRowOf(5), 38, 69), std::string(16, 'b'));
}

TEST_F(EditCompileTest, PassingThroughALongValueKeepsItWhole) {
    const std::string longPath = "/home/user/projects/z80/tools/bin/assembler-with-long-name";
    tools::SetToolSetting(tools::AssemblerSetting, longPath);
    Run("Down Down Tab Down Up Esc");
    EXPECT_EQ(tools::GetToolSetting(tools::AssemblerSetting), longPath);
    // An edit replaces it.
    Run("Down Down Tab short Esc");
    EXPECT_EQ(tools::GetToolSetting(tools::AssemblerSetting), "short");
}

TEST_F(EditCompileTest, AssembleHandsTheInterpreterItsCommandLine) {
    Sources("prog.asm", "TASM.EXE");
    Run("Down Down Enter Esc");
    ASSERT_EQ(tools.children.size(), 1u);
    EXPECT_EQ(OutputNamed(tools.children[0]),
              (platform::ChildRun{"/bin/sh", {"-c", "TASM.EXE >'e8085.$$$' 2>&1  -80 prog.asm"}}));
    EXPECT_EQ(CursorRow(), -1);  // closed
}

TEST_F(EditCompileTest, AssembleWithoutASourceRunsNothingAndMovesOn) {
    Sources("", "tasm.exe");
    RunOpen("Down Down Enter");
    EXPECT_TRUE(tools.children.empty());
    EXPECT_EQ(CursorRow(), 3);  // Link next
}

TEST_F(EditCompileTest, EditAndListRunTheEditorAndMoveTheCursor) {
    Sources("work/prog.asm", "tasm.exe");
    tools::SetToolSetting(tools::EditorSetting, "/usr/bin/ne");
    RunOpen("Enter Up Enter");
    ASSERT_EQ(tools.children.size(), 2u);
    EXPECT_EQ(tools.children[0], (platform::ChildRun{"/usr/bin/ne", {"work/prog.asm"}}));
    EXPECT_EQ(tools.children[1], (platform::ChildRun{"/usr/bin/ne", {"work/prog.LST"}}));
    EXPECT_EQ(CursorRow(), 0);  // List moves to Edit
}

TEST_F(EditCompileTest, LinkWithTasmIsRefusedOutsideAChain) {
    Sources("prog.asm", "tasm.exe", "link");
    Run("Down Down Down Enter Enter Esc");  // the second Enter closes the box
    EXPECT_TRUE(tools.children.empty());
    EXPECT_TRUE(AnyScreenShows("TASM не имеет pедактоpа связей"));
}

TEST_F(EditCompileTest, CompileWithTasmSkipsTheLinkSilentlyAndEndsOnCompile) {
    Sources("prog.asm", "tasm.exe", "link");
    WriteFileBytes(dir / "prog.LST", "0000 3E 42    ld a,42h\n");
    RunOpen("Up Up Enter");
    ASSERT_EQ(tools.children.size(), 1u);  // the assembler only
    EXPECT_FALSE(AnyScreenShows("TASM"));
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(screen::session.programFileName, "prog.LST");
}

TEST_F(EditCompileTest, LinkWithX8085HandsTheObjectFiles) {
    Sources("prog", "x8085.exe", "link.exe");
    tools::SetToolSetting(tools::ObjectFilesSetting, "lib1, lib2.o");
    RunOpen("Down Down Down Enter");
    ASSERT_EQ(tools.children.size(), 1u);
    EXPECT_EQ(
        OutputNamed(tools.children[0]),
        (platform::ChildRun{"/bin/sh",
                            {"-c", "link.exe >'e8085.$$$' 2>&1  -c prog.OBJ lib1.OBJ lib2.o -z"}}));
    EXPECT_EQ(CursorRow(), 4);
}

TEST_F(EditCompileTest, F9MakesAtOnceAndLoadsTheResult) {
    Sources("prog.asm", "asm", "ld");
    tools::SetToolSetting(tools::LoadExtensionSetting, ".HEX");
    WriteFileBytes(dir / "prog.HEX", ":03010000C3000138\r\n:00000001FF\r\n");
    RunOpen("", keys::F9);
    ASSERT_EQ(tools.children.size(), 3u);
    EXPECT_EQ(tools.children[0].program, "ne.com");
    EXPECT_EQ(OutputNamed(tools.children[1]).args[1], "asm >'e8085.$$$' 2>&1 prog.asm");
    EXPECT_EQ(OutputNamed(tools.children[2]).args[1], "ld >'e8085.$$$' 2>&1 prog.OBJ");
    EXPECT_EQ(machine::ReadByte(0x0100), 0xC3);
    EXPECT_EQ(machine::ReadWord(0x0101), 0x0100);
    EXPECT_TRUE(screen::session.programLoaded);
    EXPECT_FALSE(screen::session.commandLineFile);
    EXPECT_EQ(screen::session.programFileName, "prog.HEX");
    // The status line names the file, though the screen was put back over it.
    EXPECT_EQ(RowTextTrimmed(25, 1, 50), " Модель Z80    Загpужен файл: prog.HEX");
    EXPECT_EQ(CursorRow(), 5);
    // Left, the window says memory changed: the main windows are drawn again.
    EXPECT_TRUE(Run("Esc", keys::F9).changed);
}

// A chain goes on past a program that cannot start, but never loads what an
// earlier run left on the disk: it says which step did not run instead.
TEST_F(EditCompileTest, AFailedStartIsReportedAndTheChainGoesOnWithoutAStaleLoad) {
    Sources("prog.asm", "asm", "ld");
    WriteFileBytes(dir / "prog.LST", "1 0000 3E 05 start: ld a,5\n");  // an earlier run's
    tools.childResult = ENOENT;
    // Enter closes each error box: the editor's, the assembler's, the linker's.
    const screen::WindowResult ended = Run("Enter Enter Enter Esc", keys::F9);
    EXPECT_TRUE(AnyScreenShows("Ошибка DOS  #0002"));
    ASSERT_EQ(tools.children.size(), 3u);
    EXPECT_FALSE(screen::session.programLoaded);
    EXPECT_EQ(machine::ReadByte(0x0000), 0x00);
    EXPECT_TRUE(AnyScreenShows("Load пpопущен: не запущен Assemble"));
    EXPECT_EQ(ended.key, keys::Esc);
}

// Only the editor missing: what the assembler wrote is this run's, and it loads.
TEST_F(EditCompileTest, AMissingEditorStillAssemblesAndLoads) {
    tools.runChildren = true;
    WriteScript("asm", "printf '1 0000 3E 05 start: ld a,5\\n' > prog.LST\n");
    Sources("prog.asm", "./asm");
    SetToolSetting(tools::EditorSetting, "no-such-editor-here");
    Run("Enter Esc", keys::F9);
    EXPECT_TRUE(AnyScreenShows("Ошибка DOS  #0002"));
    EXPECT_TRUE(screen::session.programLoaded);
    EXPECT_EQ(machine::ReadByte(0x0001), 0x05);
}

TEST_F(EditCompileTest, TheOutputLineIsShownOnceAndTheFileDeleted) {
    tools.runChildren = true;
    WriteScript("asm", "printf 'pass 1\\n  3 errors  \\n\\n   \\n'\n");
    Sources("prog.asm", "./asm");
    RunOpen("Down Down Enter Down");
    // Shown before the next key, gone after it.
    ASSERT_EQ(tools.screens.size(), 5u);
    EXPECT_NE(tools.screens[3].find("║3 errors" + std::string(51, ' ') + "║"), std::string::npos);
    EXPECT_EQ(RowTextTrimmed(19, 11, 69), "");
    EXPECT_TRUE(NoOutputFileLeft());
}

// With no source named, the window offers the one beside the loaded program.
TEST_F(EditCompileTest, TheLoadedProgramsSourceIsOffered) {
    WriteFileBytes(dir / "prog.asm", "\thalt\n");
    screen::session.programLoaded = true;
    screen::session.programFileName = "prog.hex";
    screen::session.programFolder = dir.string() + "/";
    RunOpen("");
    EXPECT_EQ(tools::GetToolSetting(tools::SourceSetting), "prog.asm");
    EXPECT_EQ(RowTextTrimmed(10, 11, 69), "   Edit      │       Файл: prog.asm");
}

TEST_F(EditCompileTest, ASourceTheUserNamedStaysWhateverLiesBesideTheProgram) {
    WriteFileBytes(dir / "prog.asm", "\thalt\n");
    screen::session.programLoaded = true;
    screen::session.programFileName = "prog.hex";
    tools::SetToolSetting(tools::SourceSetting, "mine.asm");
    RunOpen("");
    EXPECT_EQ(tools::GetToolSetting(tools::SourceSetting), "mine.asm");
}

TEST_F(EditCompileTest, NoMemoryForTheScreenMeansNoCommand) {
    Sources("prog.asm", "asm");
    tools.failSaveBeforeKey = 2;  // the window is open; its Enter finds no memory
    RunOpen("Down Down Enter");
    EXPECT_TRUE(tools.children.empty());
    EXPECT_EQ(CursorRow(), 2);
}

}  // namespace

namespace {

// The whole Make chain with real child programs: shell scripts stand in for the
// editor, the assembler (it writes the HEX file and talks on both streams) and the
// linker; what they write is loaded into memory.
TEST_F(EditCompileTest, MakeWithRealToolsLoadsWhatTheAssemblerWrote) {
    tools.runChildren = true;
    WriteScript("ed", "echo \"$1\" > edited\n");
    WriteScript("asm",
                "echo \"$*\" > asm-args\n"
                "printf ':02020000ED4DC2\\r\\n:00000001FF\\r\\n' > prog.HEX\n"
                "echo 'pass 1'\necho 'pass 2' >&2\necho '  0 errors  '\necho\n");
    WriteScript("ld", "echo \"$*\" > ld-args\necho 'linked' >&2\n");
    Sources("prog.asm", "./asm", "./ld");
    tools::SetToolSetting(tools::EditorSetting, "./ed");
    tools::SetToolSetting(tools::LoadExtensionSetting, "HEX");
    machine::WriteByte(0x0200, 0x00);
    machine::theMachine.machineState.pc = 0x1234;
    machine::theMachine.tStateCounter = 99;

    RunOpen("", keys::F9);
    // Set up as a load from the Disk menu: the processor reset, the count at 0.
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0000);
    EXPECT_EQ(machine::theMachine.tStateCounter, 0u);
    EXPECT_EQ(ReadFileBytes(dir / "edited"), "prog.asm\n");
    EXPECT_EQ(ReadFileBytes(dir / "asm-args"), "prog.asm\n");
    EXPECT_EQ(ReadFileBytes(dir / "ld-args"), "prog.OBJ\n");
    EXPECT_EQ(machine::ReadByte(0x0200), 0xED);  // RETI
    EXPECT_EQ(machine::ReadByte(0x0201), 0x4D);
    EXPECT_EQ(screen::session.programFileName, "prog.HEX");
    // Each step's line is shown as the next step starts; Load says what came in.
    EXPECT_EQ(RowTextTrimmed(18, 11, 69), "");
    EXPECT_EQ(RowTextTrimmed(19, 11, 69), "Загpужен файл: prog.HEX");
    EXPECT_TRUE(NoOutputFileLeft());
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(tools.childHandovers, 3);
}

// An assembler that fails (it says why and ends with status 1) ends the chain:
// the HEX file of an earlier build is not loaded as if it were this source's,
// and the assembler's lines stay on the window. A linker that fails does the
// same; a tool that says nothing leaves its status there.
struct FailedTool {
    const char* assembler;
    const char* linker;
    const char* sourceLine;
    const char* lastLine;
    int cursorRow;
};

void PrintTo(const FailedTool& tool, std::ostream* out) {
    *out << tool.assembler << " / " << tool.linker;
}

class FailedToolTest : public EditCompileTest, public ::testing::WithParamInterface<FailedTool> {};

TEST_P(FailedToolTest, EndsTheChainBeforeLoad) {
    const FailedTool& c = GetParam();
    tools.runChildren = true;
    WriteFileBytes(dir / "prog.HEX", ":01000000C936\r\n:00000001FF\r\n");
    WriteScript("asm", std::string(c.assembler) + "\n");
    WriteScript("ld", std::string(c.linker) + "\n");
    Sources("prog.asm", "./asm", *c.linker ? "./ld" : "");
    tools::SetToolSetting(tools::LoadExtensionSetting, "HEX");
    // Up Up: the Compile row, Assemble -> Link -> Load.
    RunOpen("Up Up Enter");
    EXPECT_FALSE(screen::session.programLoaded);
    EXPECT_EQ(machine::ReadByte(0x0000), 0x00);
    EXPECT_FALSE(AnyScreenShows("Загpужен файл"));
    EXPECT_EQ(RowTextTrimmed(18, 11, 69), c.sourceLine);
    EXPECT_EQ(RowTextTrimmed(19, 11, 69), c.lastLine);
    EXPECT_EQ(CursorRow(), c.cursorRow);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FailedToolTest,
    ::testing::Values(
        FailedTool{"echo 'ERROR on line 3 of file prog.asm'; echo 'ERROR: Invalid operand'; exit 1",
                   "", "ERROR on line 3 of file prog.asm", "ERROR: Invalid operand", 3},
        FailedTool{"exit 2", "", "", "Assemble: код завеpшения 2", 3},
        FailedTool{"exit 0", "echo 'undefined: _main' >&2; exit 1", "", "undefined: _main", 4}));

// Assemble alone with a real assembler: its last words are shown.
TEST_F(EditCompileTest, AssembleWithARealToolShowsItsLastLine) {
    tools.runChildren = true;
    WriteScript("asm", "echo 'prog.asm(3): unknown opcode' >&2\necho '1 error'\necho\n");
    Sources("prog.asm", "./asm");
    RunOpen("Down Down Enter");
    EXPECT_EQ(RowTextTrimmed(18, 11, 69), "prog.asm(3): unknown opcode");
    EXPECT_EQ(RowTextTrimmed(19, 11, 69), "1 error");
    EXPECT_TRUE(NoOutputFileLeft());
}

// A file or link that happens to carry the old fixed output name is none of the
// window's business: Assemble neither writes through it nor deletes it.
TEST_F(EditCompileTest, AssembleLeavesFilesOfTheOutputsOldNameAlone) {
    tools.runChildren = true;
    WriteFileBytes(dir / "victim.txt", "precious");
    fs::create_symlink("victim.txt", dir / "e8085.$$$");
    WriteScript("asm", "echo 'assembled'\n");
    Sources("prog.asm", "./asm");
    RunOpen("Down Down Enter");
    EXPECT_EQ(RowTextTrimmed(18, 11, 69), "");
    EXPECT_EQ(RowTextTrimmed(19, 11, 69), "assembled");
    EXPECT_EQ(ReadFileBytes(dir / "victim.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "e8085.$$$"));
}

// The default editor is not there: its errno is the error number shown.
TEST_F(EditCompileTest, AMissingEditorShowsDosErrorTwo) {
    tools.runChildren = true;
    const screen::WindowResult ended = Run("Enter Enter Esc");
    EXPECT_TRUE(AnyScreenShows("║ Ошибка DOS  #0002║"));
    EXPECT_EQ(ended.key, keys::Esc);
}

}  // namespace

namespace {

// Symbols shown (the wide listing) and a Load that finds no file: the symbols go
// off, so the listing is drawn again in its narrow place once the window closes.
TEST_F(EditCompileTest, ALoadThatSwitchesSymbolsOffRedrawsTheListing) {
    debugger::theDebugger.Labels().Add(0x0000, "start");
    screen::session.symbolsShown = true;
    screen::PlaceProgramWindow();
    screen::ProgramWindow.Draw();
    EXPECT_EQ(screen::ProgramWindow.layout.x1, 16);
    tools::SetToolSetting(tools::SourceSetting, "missing");
    // Load; Enter closes the disk error box
    const screen::WindowResult ended = Run("Up Up Up Enter Enter Esc");
    EXPECT_TRUE(AnyScreenShows("Ошибка обpащения к диску"));
    EXPECT_FALSE(screen::session.symbolsShown);
    EXPECT_EQ(screen::ProgramWindow.layout.x1, 37);
    EXPECT_TRUE(ended.changed);
    EXPECT_EQ(RowText(1, 37, 40), "┬───");  // the narrow frame, drawn
}

}  // namespace
