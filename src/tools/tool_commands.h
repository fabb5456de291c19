// The external tools of the edit-and-compile window: the six tool settings, the
// command lines of the editor, assembler and linker, the file name Load reads, and
// the console output the assembler and linker leave in the temporary file.
//
// Settings are cp866 text (as the window shows and edits them); what is handed to a
// child program is UTF-8, as Linux file names are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tools {

// The settings by number, as the window lists them; they live in the configuration
// record, so they are saved at exit and read back at the next start.
enum ToolSetting : int {
    SourceSetting = 0,
    EditorSetting = 1,
    AssemblerSetting = 2,
    LinkerSetting = 3,
    ObjectFilesSetting = 4,
    LoadExtensionSetting = 5,
};
constexpr int ToolSettingLimit = 79;
constexpr int LoadExtensionLimit = 16;

std::string_view GetToolSetting(int setting);
// Cut to the setting's capacity (79, or 16 for the load extension).
void SetToolSetting(int setting, std::string_view value);

// Decides the assembler's own options: X8085.EXE and TASM.EXE, by the file-name
// part of the assembler setting in any letter case.
enum AssemblerKind : uint8_t {
    OtherAssembler = 0,
    X8085Assembler = 1,
    TasmAssembler = 2,
};
AssemblerKind GetAssemblerKind();

// The assembler's and the linker's console output, stdout and stderr, goes to a file
// made fresh for each command in the current directory: e8085-<unique>.$$$, created
// exclusively with mode 0600 (see platform::ScratchFile). The window shows its last
// line; the file is removed afterwards, and no other file of a similar name is ever
// touched, so two instances in one directory keep apart.
inline constexpr std::string_view OutputFilePrefix = "e8085-";
inline constexpr std::string_view OutputFileSuffix = ".$$$";

// name with its extension replaced by extension, or "." and extension appended
// when it has none. An extension is a "." after the last "/".
std::string ForceExtension(std::string_view name, std::string_view extension);
// name, with "." and extension appended only when it has no extension.
std::string DefaultExtension(std::string_view name, std::string_view extension);

// A name as one word of a /bin/sh command: kept as it is when made only of letters,
// digits and "@%+=:,./-_", else in single quotes (a quote inside as '"'"'), so blanks
// or shell characters in a file name can never change the command.
std::string QuoteForShell(std::string_view word);

// The tools of a start without a configuration file, chosen from what this machine
// has: the editor from VISUAL, else EDITOR, else the first of DefaultEditors found
// on PATH; the assembler pasmo when it is on PATH (Intel HEX and its symbol file
// beside the source, so Load reads ".HEX"), else z80asm (its listing, ".LST"), else
// none. The linker stays empty: both assemblers write the program themselves.
inline constexpr std::string_view DefaultEditors[] = {"nano", "vim", "vi"};
inline constexpr std::string_view PasmoCommand =
    R"(sh -c 'pasmo --hex "$0" "${0%.*}.hex" "${0%.*}.sym"')";
inline constexpr std::string_view Z80asmCommand =
    R"(sh -c 'z80asm -o "${0%.*}.bin" -l"${0%.*}.lst" "$0"')";
void ChooseDefaultTools();

// COMSPEC when set and not empty, else /bin/sh. It is called with "-c" and the
// command text.
std::string CommandInterpreter();

// The command texts handed to the interpreter after "-c" (UTF-8), with the output
// going to outputPath. The tool setting itself is the user's own command and goes in
// as typed; every file name the program puts in is quoted.
//   Assemble: <assembler> >'<output>' 2>&1 <lead><source><trail>
//             (TASM: lead " -80 ", X8085: trail " -d")
//   Link:     <linker> >'<output>' 2>&1 [ -c ]<source.OBJ>
//             (X8085 also: " " + each object file, .OBJ by default, then " -z")
std::string AssembleCommandText(const std::string& outputPath);
std::string LinkCommandText(const std::string& outputPath);

// The program file Load reads: the source name with the extension of the load
// setting (its last word, blanks and dots between words; LST when empty). cp866.
std::string LoadFileName();
// The listing the List command opens: the source name with the extension LST.
std::string ListingFileName();

// A name the program made by forcing an extension, as it is on disk: when no file
// of that name exists but one differs from it only in letter case (prog.lst for
// prog.LST), that one. The tools of the old system made no difference of case.
std::string NameOnDisk(const std::string& utf8Name);

// The editor on file (both cp866; the file as NameOnDisk finds it). The setting is
// a program and its options separated by blanks ("nano -w"); a bare program name is
// looked for along PATH, as the shell would. The file comes last.
// Returns 0, or the errno of a failed start.
int RunEditor(std::string_view file);
// The command interpreter on a command text (UTF-8): how it ended.
platform::ChildEnd RunInterpreter(const std::string& commandText);

// Runs the interpreter on the command text made for a fresh output file, and puts
// the output's last line in outputLine (see LastOutputLine); the file is removed
// afterwards. Returns how the interpreter ended; its start error is the errno of a
// failed start, or that of an output file that could not be made (nothing is run then).
// What the window shows of a tool's output (cp866): its last line, and before
// it the first line that names a source line ("prog.asm:3: error: ...", pasmo's
// "ERROR on line 3 of file prog.asm"), where that is another line. An assembler
// often names the line on one line and says what is wrong on the next.
struct ToolOutput {
    std::string sourceLine;
    std::string lastLine;
};

using CommandTextFunction = std::string (*)(const std::string& outputPath);
platform::ChildEnd RunWithOutput(CommandTextFunction commandText, ToolOutput& output);

// The lines of the output file that are not empty once leading and trailing
// blanks and control characters are removed; both "" when there is none or the
// file cannot be read (only a regular file is).
ToolOutput ReadToolOutput(const std::string& path);
// The last such line alone.
std::string LastOutputLine(const std::string& path);

// The source beside a loaded program, as the Файл setting would name it: the
// program's name (in its folder, unless that is the current one) with the first
// of the extensions .asm, .z80, .s, .a80 under which a file exists; "" when none
// does. Both cp866.
std::string SourceBesideProgram(std::string_view folder, std::string_view programName);

}  // namespace tools
