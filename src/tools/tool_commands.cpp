#include "tools/tool_commands.h"

#include <cstdlib>
#include <vector>

#include "files/settings.h"
#include "platform/cp866.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "tools/run_program.h"

namespace tools {

namespace {

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperCase(c);
    return upper;
}

// Where the extension's "." is, or npos when the last path step has none.
std::size_t ExtensionDot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string_view::npos;
    return dot;
}

bool IsWordSeparator(char c, std::string_view separators) {
    return separators.find(c) != std::string_view::npos;
}

// The words of text between any of the separators.
std::vector<std::string_view> Words(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> words;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && IsWordSeparator(text[k], separators)) ++k;
        const std::size_t start = k;
        while (k < text.size() && !IsWordSeparator(text[k], separators)) ++k;
        if (k > start) words.push_back(text.substr(start, k - start));
    }
    return words;
}

std::string QuotedName(std::string_view cp866Name) {
    return QuoteForShell(NameOnDisk(platform::Cp866ToUtf8(cp866Name)));
}

std::string CommandStart(int toolSetting, const std::string& outputPath) {
    return platform::Cp866ToUtf8(GetToolSetting(toolSetting)) + " >" + QuoteForShell(outputPath) +
           " 2>&1 ";
}

bool IsTrimmed(unsigned char c) {
    return c <= ' ' || c == 127;
}

}  // namespace

std::string_view GetToolSetting(int setting) {
    const files::ToolSettings& s = files::settings.tools;
    if (setting == LoadExtensionSetting) return s.loadExtension;
    return s.programs[static_cast<std::size_t>(setting)];
}

// Cut to what the configuration record holds, so a value is the same before
// and after a restart.
void SetToolSetting(int setting, std::string_view value) {
    files::ToolSettings& s = files::settings.tools;
    if (setting == LoadExtensionSetting) {
        s.loadExtension = value.substr(0, files::LoadExtensionLimit);
    } else {
        s.programs[static_cast<std::size_t>(setting)] = value.substr(0, files::ToolProgramLimit);
    }
}

AssemblerKind GetAssemblerKind() {
    const std::string_view assembler = GetToolSetting(AssemblerSetting);
    // Besides the old "\" and ":", Linux paths put "/" before the file name.
    const std::size_t cut = assembler.find_last_of("\\:/");
    const std::string name =
        UpperCase(cut == std::string_view::npos ? assembler : assembler.substr(cut + 1));
    if (name == "X8085.EXE") return X8085Assembler;
    if (name == "TASM.EXE") return TasmAssembler;
    return OtherAssembler;
}

std::string ForceExtension(std::string_view name, std::string_view extension) {
    const std::size_t dot = ExtensionDot(name);
    std::string forced(name.substr(0, dot));
    forced += '.';
    forced += extension;
    return forced;
}

std::string DefaultExtension(std::string_view name, std::string_view extension) {
    if (ExtensionDot(name) != std::string_view::npos) return std::string(name);
    return ForceExtension(name, extension);
}

std::string QuoteForShell(std::string_view word) {
    constexpr std::string_view Safe =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@%+=:,./-_";
    if (!word.empty() && word.find_first_not_of(Safe) == std::string_view::npos)
        return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            quoted += "'\"'\"'";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string CommandInterpreter() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec != nullptr && *comspec != '\0' ? comspec : "/bin/sh";
}

std::string AssembleCommandText(const std::string& outputPath) {
    const AssemblerKind kind = GetAssemblerKind();
    std::string text = CommandStart(AssemblerSetting, outputPath);
    if (kind == TasmAssembler) text += " -80 ";
    text += QuoteForShell(platform::Cp866ToUtf8(GetToolSetting(SourceSetting)));
    if (kind == X8085Assembler) text += " -d";
    return text;
}

std::string LinkCommandText(const std::string& outputPath) {
    const bool x8085 = GetAssemblerKind() == X8085Assembler;
    std::string text = CommandStart(LinkerSetting, outputPath);
    if (x8085) text += " -c ";
    text += QuotedName(ForceExtension(GetToolSetting(SourceSetting), "OBJ"));
    if (x8085) {
        for (std::string_view word : Words(GetToolSetting(ObjectFilesSetting), " ,;")) {
            text += ' ';
            text += QuotedName(DefaultExtension(word, "OBJ"));
        }
        text += " -z";
    }
    return text;
}

std::string LoadFileName() {
    const std::vector<std::string_view> words = Words(GetToolSetting(LoadExtensionSetting), " .");
    const std::string_view extension = words.empty() ? "LST" : words.back();
    return ForceExtension(GetToolSetting(SourceSetting), extension);
}

std::string ListingFileName() {
    return ForceExtension(GetToolSetting(SourceSetting), "LST");
}

std::string NameOnDisk(const std::string& utf8Name) {
    if (utf8Name.empty() || platform::FileExists(utf8Name)) return utf8Name;
    const std::size_t slash = utf8Name.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : utf8Name.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? utf8Name : utf8Name.substr(slash + 1);
    std::vector<platform::DirEntry> entries;
    if (!platform::ListDirectory(directory, entries)) return utf8Name;
    const std::string wanted = UpperCase(name);
    const std::string* found = nullptr;
    for (const platform::DirEntry& e : entries) {
        if (e.isDirectory || UpperCase(e.name) != wanted) continue;
        // Two candidates: no way to tell which was meant, so the name stays.
        if (found != nullptr) return utf8Name;
        found = &e.name;
    }
    if (found == nullptr) return utf8Name;
    return slash == std::string::npos ? *found : utf8Name.substr(0, slash + 1) + *found;
}

int RunEditor(std::string_view file) {
    const std::string editor = platform::Cp866ToUtf8(GetToolSetting(EditorSetting));
    const std::vector<std::string_view> words = Words(editor, " \t");
    std::vector<std::string> arguments;
    for (std::size_t k = 1; k < words.size(); ++k) arguments.emplace_back(words[k]);
    arguments.push_back(NameOnDisk(platform::Cp866ToUtf8(file)));
    // The exec looks a bare name up along PATH; an empty setting fails as a
    // program that does not exist.
    return RunProgram(words.empty() ? std::string() : std::string(words.front()), arguments)
        .startError;
}

void ChooseDefaultTools() {
    std::string editor = platform::EnvironmentValue("VISUAL");
    if (editor.empty()) editor = platform::EnvironmentValue("EDITOR");
    for (std::string_view candidate : DefaultEditors) {
        if (!editor.empty()) break;
        if (!platform::FindProgram(candidate).empty()) editor = candidate;
    }
    SetToolSetting(EditorSetting, platform::Utf8ToCp866(editor));
    if (!platform::FindProgram("pasmo").empty()) {
        SetToolSetting(AssemblerSetting, PasmoCommand);
        SetToolSetting(LoadExtensionSetting, ".HEX");
    } else if (!platform::FindProgram("z80asm").empty()) {
        SetToolSetting(AssemblerSetting, Z80asmCommand);
        SetToolSetting(LoadExtensionSetting, ".LST");
    } else {
        SetToolSetting(AssemblerSetting, "");
        SetToolSetting(LoadExtensionSetting, ".LST");
    }
    SetToolSetting(LinkerSetting, "");
}

platform::ChildEnd RunInterpreter(const std::string& commandText) {
    return RunProgram(CommandInterpreter(), {"-c", commandText});
}

platform::ChildEnd RunWithOutput(CommandTextFunction commandText, ToolOutput& output) {
    output = {};
    const platform::ScratchFile file(std::string(OutputFilePrefix), OutputFileSuffix);
    if (!file.Created()) return {file.Error(), 0};
    const platform::ChildEnd end = RunInterpreter(commandText(file.Path()));
    output = ReadToolOutput(file.Path());
    return end;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "name:12:" (gcc style, z80asm), "name(12)" (TASM style) or "line 12" in any
// letter case (pasmo).
bool NamesASourceLine(std::string_view line) {
    for (std::size_t k = 0; k + 2 < line.size(); ++k) {
        if ((line[k] != ':' && line[k] != '(') || !IsDigit(line[k + 1])) continue;
        std::size_t e = k + 1;
        while (e < line.size() && IsDigit(line[e])) ++e;
        if (e < line.size() && line[e] == (line[k] == ':' ? ':' : ')')) return true;
    }
    const std::string upper = UpperCase(line);
    for (std::size_t at = upper.find("LINE "); at != std::string::npos;
         at = upper.find("LINE ", at + 1))
        if (at + 5 < upper.size() && IsDigit(upper[at + 5])) return true;
    return false;
}

}  // namespace

ToolOutput ReadToolOutput(const std::string& path) {
    ToolOutput output;
    platform::InputFile file(path);
    if (!file.IsOpen()) return output;
    std::string first, last, line;
    while (std::getline(file.Stream(), line)) {
        std::size_t begin = 0;
        std::size_t end = line.size();
        while (begin < end && IsTrimmed(static_cast<unsigned char>(line[begin]))) ++begin;
        while (end > begin && IsTrimmed(static_cast<unsigned char>(line[end - 1]))) --end;
        if (end == begin) continue;
        last = line.substr(begin, end - begin);
        if (first.empty() && NamesASourceLine(last)) first = last;
    }
    if (first != last) output.sourceLine = platform::Utf8ToCp866(first);
    output.lastLine = platform::Utf8ToCp866(last);
    return output;
}

std::string LastOutputLine(const std::string& path) {
    return ReadToolOutput(path).lastLine;
}

std::string SourceBesideProgram(std::string_view folder, std::string_view programName) {
    if (programName.empty()) return {};
    const auto bare = [](std::string path) {
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        return path;
    };
    std::string place = platform::Cp866ToUtf8(folder);
    if (!place.empty() && bare(platform::FullPath(place)) == bare(platform::FullPath(".")))
        place.clear();
    if (!place.empty() && !place.ends_with('/')) place += '/';
    const std::string name = platform::Cp866ToUtf8(programName);
    for (std::string_view extension : {"asm", "z80", "s", "a80"}) {
        const std::string source = place + ForceExtension(name, extension);
        const std::string found = NameOnDisk(source);
        if (platform::FileExists(found)) return platform::Utf8ToCp866(found);
    }
    return {};
}

}  // namespace tools
