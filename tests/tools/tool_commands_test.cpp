/*
 * Checks how the tool settings become shell commands, file names and child processes, and how a
 * tool's output is read back. The usual path is settings, then AssembleCommandText or
 * LinkCommandText with an output file name, then the command interpreter, then the lines picked
 * from that file. The settings are shared state that the command builders read when called, so a
 * test stores them first. Children are recorded in tools.children; a test that needs a real
 * process sets tools.runChildren before starting it. Relative names work because the tests run
 * with dir as the current folder.
 */
#include "tools/tool_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "files/config_record.h"
#include "platform/environment.h"
#include "tools/run_program.h"
#include "tools_fixture.h"

namespace {

using tools_test::ScopedVariable;

namespace fs = std::filesystem;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;
using tools::GetAssemblerKind;

class ToolCommandsTest : public tools_test::ToolsTest {
  protected:
    // Linker and object files fall back to empty rather than keeping their old values, so a second
    // call in one test does not inherit them from the first. The editor and load settings are left
    // alone.
    void Settings(const std::string& source, const std::string& assembler,
                  const std::string& linker = "", const std::string& objects = "") {
        tools::SetToolSetting(tools::SourceSetting, source);
        tools::SetToolSetting(tools::AssemblerSetting, assembler);
        tools::SetToolSetting(tools::LinkerSetting, linker);
        tools::SetToolSetting(tools::ObjectFilesSetting, objects);
    }
};

// The kind depends on the part after the last slash, backslash or drive colon, compared as a
// whole: "C:\TOOLS\TaSm.ExE" leaves "TaSm.ExE", which matches, while "mytasm.exe" and a bare
// "tasm" do not.
TEST_F(ToolCommandsTest, AssemblerKindByFileNamePartInAnyCase) {
    const struct {
        const char* setting;
        tools::AssemblerKind kind;
    } cases[] = {
        {"tasm.exe", tools::TasmAssembler},      {"C:\\TOOLS\\TaSm.ExE", tools::TasmAssembler},
        {"d:tasm.exe", tools::TasmAssembler},    {"/opt/bin/TASM.EXE", tools::TasmAssembler},
        {"x8085.exe", tools::X8085Assembler},    {"/opt/X8085.Exe", tools::X8085Assembler},
        {"tasm", tools::OtherAssembler},         {"mytasm.exe", tools::OtherAssembler},
        {"tasm.exe.old", tools::OtherAssembler}, {"", tools::OtherAssembler},
    };
    for (const auto& c : cases) {
        tools::SetToolSetting(tools::AssemblerSetting, c.setting);
        EXPECT_EQ(GetAssemblerKind(), c.kind) << c.setting;
    }
}

// The assembler setting goes into the command unquoted, so "pasmo --hex" becomes a program and an
// option, while the file names are quoted where needed. The output name needs it because the shell
// would replace $$ with its process number. 2>&1 must follow the redirection of stdout, or stderr
// would still go to the old stdout.
TEST_F(ToolCommandsTest, AssembleCommandForEachAssemblerKind) {
    const struct {
        const char* assembler;
        const char* source;
        const char* text;
    } cases[] = {
        {"tasm.exe", "prog.asm", "tasm.exe >'e8085.$$$' 2>&1  -80 prog.asm"},
        {"C:\\T\\TASM.EXE", "prog.asm", "C:\\T\\TASM.EXE >'e8085.$$$' 2>&1  -80 prog.asm"},
        {"x8085.exe", "prog", "x8085.exe >'e8085.$$$' 2>&1 prog -d"},
        {"pasmo --hex", "prog.asm", "pasmo --hex >'e8085.$$$' 2>&1 prog.asm"},
        // Names with blanks or shell characters stay one word, taken literally.
        {"tasm.exe", "my prog.asm", "tasm.exe >'e8085.$$$' 2>&1  -80 'my prog.asm'"},
        {"asm", "a;rm -rf x$(id).asm", "asm >'e8085.$$$' 2>&1 'a;rm -rf x$(id).asm'"},
        {"asm", "it's.asm", "asm >'e8085.$$$' 2>&1 'it'\"'\"'s.asm'"},
    };
    // The last case closes the quotes around an apostrophe: 'it', then "'", then 's.asm' join into
    // the one word it's.asm.
    for (const auto& c : cases) {
        Settings(c.source, c.assembler);
        EXPECT_EQ(tools::AssembleCommandText("e8085.$$$"), c.text)
            << c.assembler << " " << c.source;
    }
}

TEST_F(ToolCommandsTest, LinkCommandForEachAssemblerKind) {
    // Commas, semicolons and blanks all separate object files. A name without an extension gets
    // .OBJ, so lib1 becomes lib1.OBJ, and lib2.o stays as it is; the source's own extension is
    // replaced instead.
    Settings("prog", "x8085.exe", "link.exe", "lib1, lib2.o;lib3  sub/lib4");
    EXPECT_EQ(tools::LinkCommandText("e8085.$$$"),
              "link.exe >'e8085.$$$' 2>&1  -c prog.OBJ lib1.OBJ lib2.o lib3.OBJ sub/lib4.OBJ -z");

    // Only the X8085 linker is given the further object files and its options.
    Settings("prog.asm", "asm", "ld80", "lib1");
    EXPECT_EQ(tools::LinkCommandText("e8085.$$$"), "ld80 >'e8085.$$$' 2>&1 prog.OBJ");

    // The choice of link options follows the assembler setting, not the linker's name. Quoting is
    // applied to each object name after the list is split, so the & in a&b cannot end the command.
    Settings("my prog.asm", "X8085.EXE", "link", "a&b");
    EXPECT_EQ(tools::LinkCommandText("e8085.$$$"),
              "link >'e8085.$$$' 2>&1  -c 'my prog.OBJ' 'a&b.OBJ' -z");

    // An empty source still links ".OBJ", as the user asked for.
    Settings("", "asm", "ld80");
    EXPECT_EQ(tools::LinkCommandText("e8085.$$$"), "ld80 >'e8085.$$$' 2>&1 .OBJ");
}

// ForceExtension replaces what follows the last dot of the file name, and DefaultExtension adds
// one only where there is none. A dot in a folder name does not count: work.d/prog has no
// extension and becomes work.d/prog.LST.
TEST_F(ToolCommandsTest, ForcedAndDefaultExtensions) {
    EXPECT_EQ(tools::ForceExtension("prog", "LST"), "prog.LST");
    EXPECT_EQ(tools::ForceExtension("prog.asm", "LST"), "prog.LST");
    EXPECT_EQ(tools::ForceExtension("a.b.asm", "OBJ"), "a.b.OBJ");
    EXPECT_EQ(tools::ForceExtension("work.d/prog", "LST"), "work.d/prog.LST");
    EXPECT_EQ(tools::ForceExtension("", "LST"), ".LST");
    EXPECT_EQ(tools::DefaultExtension("lib2.o", "OBJ"), "lib2.o");
    EXPECT_EQ(tools::DefaultExtension("lib.d/x", "OBJ"), "lib.d/x.OBJ");
}

// The last word of the setting, with or without its dot, is forced onto the source name: "x .bin"
// gives .bin and so prog.bin. When nothing is left, as with "" or " . ", LST is used.
TEST_F(ToolCommandsTest, LoadFileNameTakesTheLastWordOfTheLoadSetting) {
    tools::SetToolSetting(tools::SourceSetting, "prog.asm");
    const struct {
        const char* setting;
        const char* name;
    } cases[] = {
        {".LST", "prog.LST"}, {"", "prog.LST"},       {"HEX", "prog.HEX"},
        {".HEX", "prog.HEX"}, {"x .bin", "prog.bin"}, {" . ", "prog.LST"},
    };
    for (const auto& c : cases) {
        tools::SetToolSetting(tools::LoadExtensionSetting, c.setting);
        EXPECT_EQ(tools::LoadFileName(), c.name) << '"' << c.setting << '"';
    }
    EXPECT_EQ(tools::ListingFileName(), "prog.LST");
    // The setting holds 16 characters at most.
    tools::SetToolSetting(tools::LoadExtensionSetting, "12345678901234567890");
    EXPECT_EQ(tools::GetToolSetting(tools::LoadExtensionSetting), "1234567890123456");
}

// The forced extensions are upper case, but a tool may have written its file in lower case, and
// Linux tells the two apart. With no match, or more than one, the name comes back as it was given.
TEST_F(ToolCommandsTest, ForcedNamesFindTheFileInAnotherLetterCase) {
    WriteFileBytes(dir / "prog.lst", "x");
    fs::create_directory(dir / "sub");
    WriteFileBytes(dir / "sub" / "Lib.obj", "x");
    EXPECT_EQ(tools::NameOnDisk("prog.LST"), "prog.lst");
    EXPECT_EQ(tools::NameOnDisk("sub/LIB.OBJ"), "sub/Lib.obj");
    EXPECT_EQ(tools::NameOnDisk("other.LST"), "other.LST");
    // Two files that differ only in case: no guessing.
    WriteFileBytes(dir / "prog.Lst", "x");
    EXPECT_EQ(tools::NameOnDisk("prog.LST"), "prog.LST");
}

TEST_F(ToolCommandsTest, OutputLineIsTheLastNonBlankLineTrimmed) {
    // Reading back from the end, the \x1a (the DOS end-of-file mark) and the lines of blanks, tabs
    // and carriage returns are skipped. The line then found loses its leading tab and blanks and
    // its trailing blanks and \r.
    WriteFileBytes(dir / "out.$$$",
                   "tasm: pass 1\r\n\t  prog.asm line 0012: label not found  \r\n \t\r\n\r\n\x1a");
    EXPECT_EQ(tools::LastOutputLine("out.$$$"), "prog.asm line 0012: label not found");
    // Missing: nothing shown, no error.
    EXPECT_EQ(tools::LastOutputLine("none.$$$"), "");
    // Linux tools write UTF-8; the screen shows cp866.
    WriteFileBytes(dir / "out.$$$", "Ошибок нет\n");
    EXPECT_EQ(tools::LastOutputLine("out.$$$"), platform::Utf8ToCp866("Ошибок нет"));
}

// The output file used to be one fixed name, written through whatever stood there
// and deleted after every command: a link of that name made Assemble overwrite its
// target, and two instances in one folder took each other's output.
TEST_F(ToolCommandsTest, TheOutputFileIsMadeFreshAndOnlyItIsRemoved) {
    tools.runChildren = true;
    WriteFileBytes(dir / "victim.txt", "precious");
    fs::create_symlink("victim.txt", dir / "e8085.$$$");
    WriteFileBytes(dir / "e8085-1-1.$$$", "another instance's output");
    // The stand-in reports what its output is: a regular file only its owner may read.
    WriteScript("asm",
                "name=$(readlink /proc/$$/fd/1)\n"
                "printf %s \"${name##*/}\" > name.txt\n"
                "echo \"mode $(stat -c %a \"$name\") $(stat -c %h \"$name\") link(s)\" >&2\n");
    // The script learns the name of its own output file from the link /proc/$$/fd/1, strips the
    // folder and keeps the rest in name.txt. It must write its report to stderr to show that both
    // streams reach the file.
    Settings("prog.asm", "./asm");

    tools::ToolOutput output;
    EXPECT_EQ(tools::RunWithOutput(&tools::AssembleCommandText, output).startError, 0);
    // stderr went there too.
    EXPECT_EQ(output.lastLine, "mode 600 1 link(s)");
    // This has to be read before the second run, which overwrites name.txt.
    const std::string firstName = ReadFileBytes(dir / "name.txt");
    EXPECT_EQ(firstName.rfind("e8085-", 0), 0u) << firstName;
    EXPECT_FALSE(fs::exists(dir / firstName));
    EXPECT_EQ(tools::RunWithOutput(&tools::AssembleCommandText, output).startError, 0);
    EXPECT_NE(ReadFileBytes(dir / "name.txt"), firstName);

    // Neither the link standing at the old fixed name, nor its target, nor a file named like
    // another instance's output has been touched by the two runs.
    EXPECT_EQ(ReadFileBytes(dir / "victim.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "e8085.$$$"));
    EXPECT_EQ(ReadFileBytes(dir / "e8085-1-1.$$$"), "another instance's output");
}

TEST_F(ToolCommandsTest, AnOutputFileThatCannotBeMadeRunsNothing) {
    tools.runChildren = true;
    WriteScript("asm", "echo ran > ran.txt\n");
    // The full path keeps the script reachable after the current folder changes. Without it, a
    // missing ran.txt or child could be put down to the script not being found.
    Settings("prog.asm", (dir / "asm").string());
    // A current folder that has been removed takes no new file, even from root.
    const fs::path here = fs::current_path();
    fs::create_directory(dir / "gone");
    fs::current_path(dir / "gone");
    fs::remove(dir / "gone");
    // Both fields start out filled, to show that a failed run clears them and leaves no message
    // from an earlier command.
    tools::ToolOutput output{"old", "old"};
    const int error = tools::RunWithOutput(&tools::AssembleCommandText, output).startError;
    // The current folder is restored before the checks, since the removed one is of no use to
    // whatever runs next.
    fs::current_path(here);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(output.lastLine, "");
    EXPECT_EQ(output.sourceLine, "");
    EXPECT_TRUE(tools.children.empty());
}

// What the two Debian assemblers print for a bad line: the line that names the
// source line comes first, the last line second (where it is another line).
TEST_F(ToolCommandsTest, TheOutputShowsTheLineNamingTheSourceLineAndTheLast) {
    struct Case {
        const char* text;
        const char* sourceLine;
        const char* lastLine;
    } const cases[] = {
        {"ERROR on line 3 of file bad.asm\nERROR: Macro name expected but 'x'found\n",
         "ERROR on line 3 of file bad.asm", "ERROR: Macro name expected but 'x'found"},
        {"bad.asm:3: error: command or comment expected (was bogus x )\n"
         "bad.asm:3: error: junk at end of line: bogus x \n*** 2 errors found ***\n",
         "bad.asm:3: error: command or comment expected (was bogus x )", "*** 2 errors found ***"},
        {"  \nbad.asm:7: error: one line only\n\t\n", "", "bad.asm:7: error: one line only"},
        {"Pass 1\nPass 2\n", "", "Pass 2"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(dir / "out.txt", c.text);
        const tools::ToolOutput output = tools::ReadToolOutput((dir / "out.txt").string());
        EXPECT_EQ(output.sourceLine, c.sourceLine);
        EXPECT_EQ(output.lastLine, c.lastLine);
    }
}

// The program's extension is swapped for that of a source file, and .asm wins over .z80 once both
// exist. A source in the current folder comes back as a bare name even when the folder was given
// in full; one from elsewhere keeps its path. No match gives an empty string.
TEST_F(ToolCommandsTest, TheSourceBesideTheLoadedProgramIsFoundByItsName) {
    fs::create_directory(dir / "elsewhere");
    WriteFileBytes(dir / "prog.hex", ":00000001FF\n");
    WriteFileBytes(dir / "prog.z80", "\thalt\n");
    WriteFileBytes(dir / "elsewhere" / "other.asm", "\thalt\n");
    EXPECT_EQ(tools::SourceBesideProgram("", "prog.hex"), "prog.z80");
    EXPECT_EQ(tools::SourceBesideProgram(dir.string() + "/", "prog.hex"), "prog.z80");
    WriteFileBytes(dir / "prog.asm", "\thalt\n");
    EXPECT_EQ(tools::SourceBesideProgram("", "prog.hex"), "prog.asm");
    // There is no other.lst on the disk: the program's name is enough for the search.
    EXPECT_EQ(tools::SourceBesideProgram((dir / "elsewhere").string(), "other.lst"),
              (dir / "elsewhere" / "other.asm").string());
    EXPECT_EQ(tools::SourceBesideProgram("", "none.hex"), "");
    EXPECT_EQ(tools::SourceBesideProgram("", ""), "");
}

TEST_F(ToolCommandsTest, InterpreterIsComspecElseBinSh) {
    EXPECT_EQ(tools::CommandInterpreter(), "/bin/sh");
    setenv("COMSPEC", "/bin/dash", 1);
    EXPECT_EQ(tools::CommandInterpreter(), "/bin/dash");
    setenv("COMSPEC", "", 1);
    EXPECT_EQ(tools::CommandInterpreter(), "/bin/sh");

    // COMSPEC is still empty here, so /bin/sh is used. The whole command is a single argument
    // after -c, which leaves splitting and redirection to the shell.
    EXPECT_EQ(tools::RunInterpreter("true").startError, 0);
    ASSERT_EQ(tools.children.size(), 1u);
    EXPECT_EQ(tools.children[0], (platform::ChildRun{"/bin/sh", {"-c", "true"}}));
}

// The exec looks a bare name up along PATH; options typed after the program
// come before the file.
TEST_F(ToolCommandsTest, EditorIsAProgramWithItsOptions) {
    // The setting is split at blanks into program and options, and the file name is added as one
    // last argument. No shell is involved, so "my prog.asm" needs no quotes. An empty file name or
    // an empty program is still passed on as it is.
    tools::SetToolSetting(tools::EditorSetting, "nano");
    tools::RunEditor("prog.asm");
    tools::SetToolSetting(tools::EditorSetting, "/usr/bin/vi");
    tools::RunEditor("");
    tools::SetToolSetting(tools::EditorSetting, "  nano  -w +3 ");
    tools::RunEditor("my prog.asm");
    tools::SetToolSetting(tools::EditorSetting, "");
    tools::RunEditor("prog.asm");
    ASSERT_EQ(tools.children.size(), 4u);
    EXPECT_EQ(tools.children[0], (platform::ChildRun{"nano", {"prog.asm"}}));
    EXPECT_EQ(tools.children[1], (platform::ChildRun{"/usr/bin/vi", {""}}));
    EXPECT_EQ(tools.children[2], (platform::ChildRun{"nano", {"-w", "+3", "my prog.asm"}}));
    EXPECT_EQ(tools.children[3], (platform::ChildRun{"", {"prog.asm"}}));
}

// A bare editor name really is found along PATH (the old rule took it for a file
// in the current folder, so "nano" failed with error 2).
TEST_F(ToolCommandsTest, EditorFoundAlongPath) {
    tools.runChildren = true;
    fs::create_directory(dir / "bin");
    WriteScript("bin/myedit", "echo \"$@\" > edited\n");
    // The test's folder goes in front of the old PATH, so it is searched first and the other
    // programs can still be found.
    const std::string path = (dir / "bin").string() + ":" + platform::EnvironmentValue("PATH");
    ScopedVariable pathVariable("PATH", path.c_str());
    tools::SetToolSetting(tools::EditorSetting, "myedit -w");
    EXPECT_EQ(tools::RunEditor("prog.asm"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "edited"), "-w prog.asm\n");
    tools::SetToolSetting(tools::EditorSetting, "no-such-editor-here");
    EXPECT_EQ(tools::RunEditor("prog.asm"), ENOENT);
}

// Without Config.z80 the tools come from this machine: VISUAL, EDITOR, or an
// editor on PATH; pasmo, else z80asm, else no assembler.
TEST_F(ToolCommandsTest, DefaultToolsAreTheOnesThisMachineHas) {
    fs::create_directory(dir / "bin");
    const std::string bin = (dir / "bin").string();
    // PATH is replaced, not extended, so that editors and assemblers installed on the machine
    // running the test cannot change the result.
    ScopedVariable pathVariable("PATH", bin.c_str());
    ScopedVariable visual("VISUAL", nullptr);
    ScopedVariable editor("EDITOR", nullptr);
    struct Case {
        std::vector<std::string> programs;  // in bin, the only folder on PATH
        const char* visual;
        const char* editor;
        std::string_view wantEditor;
        std::string_view wantAssembler;
        std::string_view wantLoad;
    };
    // VISUAL goes before EDITOR, and both go before a search of PATH, where nano is preferred to
    // vi. An empty variable counts as unset, and its value is taken with its options even if no
    // such program is on PATH. Pasmo wins over z80asm and also changes the load extension to .HEX.
    const Case cases[] = {
        {{}, nullptr, nullptr, "", "", ".LST"},
        {{"vi", "nano"}, nullptr, nullptr, "nano", "", ".LST"},
        {{"vi", "vim"}, nullptr, "emacs -nw", "emacs -nw", "", ".LST"},
        {{"vi"}, "code --wait", "emacs -nw", "code --wait", "", ".LST"},
        {{"vi"}, "", "", "vi", "", ".LST"},
        {{"vi", "z80asm"}, nullptr, nullptr, "vi", tools::Z80asmCommand, ".LST"},
        {{"vi", "z80asm", "pasmo"}, nullptr, nullptr, "vi", tools::PasmoCommand, ".HEX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programs.size());
        // The folder is rebuilt for each case; otherwise nano from the second case would still be
        // found in the fifth, which expects vi.
        fs::remove_all(bin);
        fs::create_directory(bin);
        for (const std::string& p : c.programs) WriteScript("bin/" + p, "true\n");
        visual.Set(c.visual);
        editor.Set(c.editor);
        // The defaults must be set before the choice is made, or .HEX and the tools chosen for one
        // case could carry over into the next.
        files::SetConfigDefaults();
        // A linker is put in after the defaults to show that ChooseDefaultTools itself empties the
        // setting.
        tools::SetToolSetting(tools::LinkerSetting, "left over");
        tools::ChooseDefaultTools();
        EXPECT_EQ(tools::GetToolSetting(tools::EditorSetting), c.wantEditor);
        EXPECT_EQ(tools::GetToolSetting(tools::AssemblerSetting), c.wantAssembler);
        EXPECT_EQ(tools::GetToolSetting(tools::LoadExtensionSetting), c.wantLoad);
        EXPECT_EQ(tools::GetToolSetting(tools::LinkerSetting), "");
    }
}

// The quoting holds in a real shell: the stand-in assembler gets the odd name as
// one argument, and nothing in it is run.
TEST_F(ToolCommandsTest, QuotedNamesReachTheRealShellLiterally) {
    tools.runChildren = true;
    WriteScript("asm", "for a in \"$@\"; do echo \"[$a]\"; done\necho oops >&2\n");
    // The name holds a blank, a semicolon, a command substitution and apostrophes. If the quoting
    // failed, the shell would run touch and create pwned or pwned2.
    Settings("a b;touch pwned$(touch pwned2)'q'.asm", "./asm");
    // RunInterpreter is called directly, with a fixed output name, so the file is still there to
    // be read afterwards.
    EXPECT_EQ(tools::RunInterpreter(tools::AssembleCommandText("e8085.$$$")).startError, 0);
    EXPECT_EQ(ReadFileBytes(dir / "e8085.$$$"), "[a b;touch pwned$(touch pwned2)'q'.asm]\noops\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned2"));
}

TEST_F(ToolCommandsTest, AProgramThatCannotStartGivesItsErrno) {
    tools.runChildren = true;
    tools::SetToolSetting(tools::EditorSetting, "no-such-editor");
    EXPECT_EQ(tools::RunEditor("prog.asm"), ENOENT);
    // With an empty setting the start is still tried, and it fails with the same error as an
    // unknown name.
    tools::SetToolSetting(tools::EditorSetting, "");
    EXPECT_EQ(tools::RunEditor("prog.asm"), ENOENT);
    WriteScript("ed", "exit 3\n");
    tools::SetToolSetting(tools::EditorSetting, "ed");
    EXPECT_EQ(tools::RunEditor("prog.asm"), 0);  // it ran; its own status is its business
}

}  // namespace
