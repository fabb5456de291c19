#include "screen/disk_menu.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/settings.h"
#include "files/program_files.h"
#include "platform/cp866.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/cpm_console.h"
#include "screen/dialogs.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "ui/keyboard.h"
#include "ui/line_editor.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;
namespace key = platform::keys;
using files::settings;
using files::LoadOutcome;
using files::ReadProgramFile;
using files::WriteBinaryImage;
using files::WriteIntelHex;
using files::WriteTextListing;

namespace {

// Both prompts edit in a field of 71 columns at window column 3 of the input box.
constexpr int InputFieldWidth = 71;
constexpr int InputFieldColumn = 3;
constexpr int InputFieldRow = 2;

// A file name or a directory and mask: every printable character, as Linux names
// allow blanks, "-", "~" and the rest (no shell ever sees them).
constexpr ui::KeySet FileNameKeys = ui::KeyRange(32, 126);
constexpr ui::KeySet DirectoryKeys = ui::KeyRange(32, 126);

std::string Cut(std::string text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// The position of the extension's dot in the last component, or npos.
std::size_t ExtensionDot(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string::npos;
    }
    return dot;
}

// The up to three characters after the last ".", in upper case.
std::string UpperExtension(const std::string& name) {
    const std::size_t dot = ExtensionDot(name);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1, 3);
    for (char& c : extension) c = static_cast<char>(ui::UpperCaseKey(static_cast<uint8_t>(c)));
    return extension;
}

std::filesystem::path DiskPath(const std::string& cp866Name) {
    return std::filesystem::path(platform::Cp866ToUtf8(cp866Name));
}

// The directory the picker shows, with its "/".
std::string PickerDirectory() {
    return std::string(ui::FilePicker::DirectoryPart(filePicker.Path()));
}

// The absolute folder of a path, with its "/".
std::string FolderOf(const std::string& path) {
    return std::string(ui::FilePicker::DirectoryPart(platform::FullPath(path)));
}

// The input box under `title`, a black-on-cyan field and the line editor over
// `text`. The editor shows at most 71 characters: a longer text that comes back
// unchanged (Enter at once) keeps the characters that did not fit.
bool EditInInputBox(std::string_view title, std::string& text, const ui::KeySet& allowed) {
    ui::Window& box = screen::InputBox;
    box.SetTitle(title);
    if (!box.Open()) return false;
    ui::SetColours(ui::Role::Field);
    ui::WriteAt(InputFieldColumn, InputFieldRow, ui::Blanks(InputFieldWidth));
    platform::ShowCursor(true);
    std::string edited = text;
    const uint8_t ending = ui::EditLine(edited, InputFieldWidth, InputFieldColumn, InputFieldRow,
                                        allowed, ui::KeySet{key::Enter, key::Esc});
    platform::ShowCursor(false);
    box.Close();
    if (edited != text.substr(0, InputFieldWidth)) text = edited;
    return ending == key::Enter;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (x != y && ui::UpperCaseKey(x) != ui::UpperCaseKey(y)) return false;
    }
    return true;
}

// The command line gets ".HEX" added while files here are mostly "name.hex": a name
// that does not exist as given means the one file of its directory that matches it
// but for letter case. With two such files neither is picked.
std::filesystem::path MatchIgnoringCase(const std::filesystem::path& path) {
    if (platform::FileExists(path.string())) return path;
    const std::filesystem::path parent = path.parent_path();
    std::vector<platform::DirEntry> entries;
    if (!platform::ListDirectory(parent.empty() ? "." : parent.string(), entries)) return path;
    const std::string wanted = path.filename().string();
    const platform::DirEntry* match = nullptr;
    for (const platform::DirEntry& entry : entries) {
        if (entry.isDirectory || !SameIgnoringCase(entry.name, wanted)) continue;
        if (match != nullptr) return path;
        match = &entry;
    }
    return match == nullptr ? path : parent / match->name;
}

// Returns the box's key, 0 when none was shown.
uint8_t ReportLoad(const files::LoadResult& load, bool silent) {
    switch (load.outcome) {
        case LoadOutcome::cannotOpen: return screen::ShowError("Ошибка обpащения к диску"_cp866);
        case LoadOutcome::structureError: return screen::ShowError("Ошибка стpуктуpы файла"_cp866);
        case LoadOutcome::checksumError: return screen::ShowError("Ошибка контpольной суммы"_cp866);
        case LoadOutcome::loaded:
            // z80asm's listing prints ".." for a string's bytes: the program in
            // memory lacks them, which a run would otherwise show only as garbage.
            if (load.errors.bytesLeftOut)
                return screen::ShowError("В листинге нет части байтов: загpузите .bin с .sym"_cp866);
            if (silent) return 0;
            return screen::ShowInfo(std::string("Файл "_cp866) +
                                    FileNamePart(session.programFileName) +
                                    std::string(" загpужен"_cp866));
    }
    return 0;
}

enum class SaveFormat { binaryImage, textListing, intelHex };

SaveFormat SaveFormatOf(const std::string& name, bool textListing) {
    const std::string extension = UpperExtension(name);
    if (extension == "BIN" || extension == "ABS") return SaveFormat::binaryImage;
    if (extension == "TXT" || textListing) return SaveFormat::textListing;
    return SaveFormat::intelHex;
}

// Writes the range in the format. The file that is replaced becomes <name>.bak (an
// older backup giving way), but only once the new file is wholly written: a save that
// fails (a full disk, the file-size limit) leaves the file and its backup as they were.
bool WriteProgramFile(const debugger::Debugger& d, const std::string& path, SaveFormat format,
                      files::ProgramRange range) {
    const auto writeRange = [&d, format, range](std::ostream& out) {
        switch (format) {
            case SaveFormat::binaryImage: return WriteBinaryImage(out, range);
            case SaveFormat::textListing:
                return WriteTextListing(out, range, [&d](uint16_t& address) {
                    return screen::ListingLineText(d, address);
                });
            case SaveFormat::intelHex: return WriteIntelHex(out, range);
        }
        return false;
    };
    return static_cast<bool>(platform::SaveFile(path, platform::Backup::keep, writeRange));
}

uint8_t ShowWriteError() {
    return screen::ShowError("Ошибка записи файла"_cp866);
}

}  // namespace

void NameProgramFile(const std::string& nameOnDisk) {
    session.programFileName = Cut(platform::Utf8ToCp866(nameOnDisk), screen::FileNameLimit);
    const bool shownAsItIs = platform::Cp866ToUtf8(session.programFileName) == nameOnDisk;
    screen::session.programFileNameOnDisk = shownAsItIs ? std::string() : nameOnDisk;
}

std::string RecordedProgramFileName() {
    return screen::session.programFileNameOnDisk.empty() ? session.programFileName : std::string();
}

std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void BuildFilePicker() {
    filePicker.Init(settings.picker.wide ? ui::ColumnsPickerLayout : ui::DetailPickerLayout);
    const std::string& saved = settings.picker.directoryMask;
    filePicker.SetPath(saved.empty() ? platform::CurrentDirectory() : std::string(saved));
    filePicker.Refresh();
}

uint8_t RunDiskMenu(debugger::Debugger& d) {
    filePicker.Open();
    const bool symbolsBefore = screen::session.symbolsShown;

    screen::BottomArea.Clear();
    ReadFileHint.Init("Enter", "Чтение файла"_cp866, 3);
    WriteFileHint.Init("W", "Запись файла"_cp866, 19);
    WriteTextHint.Init("T", "Запись текста"_cp866, 35);
    DirectoryHint.Init("D", "Выбоp диска"_cp866, 52);
    ScreenTypeHint.Init("F6", "Тип экpана"_cp866, 67);

    const ui::KeySet exitKeys =
        screen::GlobalHotKeys + ui::KeySet{key::Enter, key::Esc, 'D', 'R', 'T', 'W', key::F6};
    uint8_t ending = 0;
    do {
        platform::KeyCode k = 0;
        if (screen::session.commandLineFile) {
            k = 'R';
        } else {
            k = filePicker.Run(exitKeys);
            // An empty list hands the keyboard back.
            if (k == 0) k = ui::UpperCaseKey(ui::ReadKeyCode());
        }
        ending = k;
        // A message box's or a dialog's key replaces the menu's own.
        uint8_t boxKey = 0;
        switch (k) {
            case key::Enter:
            case 'R': boxKey = LoadProgramFile(d).key; break;
            case 'D': ChangePickerDirectory(); break;
            case 'T': boxKey = SaveProgramFile(d, true); break;
            case 'W': boxKey = SaveProgramFile(d, false); break;
            case key::F6: TogglePickerLayout(); break;
            default: break;
        }
        if (boxKey != 0) ending = boxKey;
    } while (ending != key::Esc && !screen::IsGlobalHotKey(ending));

    if (filePicker.backgroundSaved) filePicker.Close();
    if (screen::session.symbolsShown != symbolsBefore) screen::ProgramWindow.Draw();
    if (screen::session.programLoaded) screen::ResetAndShow(d, false);
    screen::DrawSymbolMarker();
    return ending;
}

WindowResult LoadProgramFile(debugger::Debugger& d) {
    const bool silent = screen::session.commandLineFile;
    const bool symbolsBefore = screen::session.symbolsShown;
    const std::string nameBefore = session.programFileName;
    const std::string nameOnDiskBefore = screen::session.programFileNameOnDisk;
    const std::string folderBefore = screen::session.programFolder;

    std::filesystem::path path;
    if (!silent) {
        ReadFileHint.Highlight();
        // The picker hands back the real name; the shown name is its cp866 form.
        path = filePicker.SelectedFile();
    } else {
        // The name as given, whatever its length or bytes: the shown text may have
        // lost some of it.
        const std::string& onDisk = screen::session.programFileNameOnDisk;
        path = MatchIgnoringCase(onDisk.empty() ? DiskPath(session.programFileName)
                                                : std::filesystem::path(onDisk));
    }
    NameProgramFile(FileNamePart(path.string()));
    screen::session.programFolder = FolderOf(path.string());

    bool opened = false;
    uint8_t boxKey = 0;
    if (!session.programFileName.empty()) {
        // A .COM is a CP/M program: loaded at 0100 with the CP/M machine around it.
        const bool cpmProgram = screen::IsCpmProgramName(path);
        if (!cpmProgram) screen::ForgetCpmProgram(d);
        // The load clears the labels, also when it cannot read the file.
        const files::LoadResult load =
            cpmProgram ? screen::LoadCpmProgram(d, path) : ReadProgramFile(path, d.Labels());
        // The command line's --sym files come with its program, each load of it.
        if (load.outcome == LoadOutcome::loaded && !screen::session.symbolFiles.empty() &&
            SameIgnoringCase(platform::FullPath(path.string()), screen::session.symbolFilesProgram))
            for (const std::string& file : screen::session.symbolFiles)
                files::ReadNamedSymbolFile(file, d.Labels());
        // Labels come into view with the program that brought them.
        screen::session.symbolsShown = d.Labels().count > 0;
        opened = load.outcome != LoadOutcome::cannotOpen;
        boxKey = ReportLoad(load, silent);
        if (opened) {
            screen::session.programLoaded = true;
            screen::session.programRange = load.range;
        } else if (screen::session.programLoaded) {
            // Memory still holds the program loaded before: its name stays.
            session.programFileName = nameBefore;
            screen::session.programFileNameOnDisk = nameOnDiskBefore;
            screen::session.programFolder = folderBefore;
        }
    }
    if (opened || screen::session.symbolsShown != symbolsBefore) screen::PlaceProgramWindow();

    if (silent) {
        boxKey = key::Esc;
        screen::session.commandLineFile = false;
    } else {
        ReadFileHint.Normal();
    }
    session.programFileName = FileNamePart(session.programFileName);
    if (screen::session.programLoaded) screen::DrawStatusLine(d);
    return {boxKey, opened};
}

uint8_t SaveProgramFile(debugger::Debugger& d, bool textListing) {
    ui::KeyHint& hint = textListing ? WriteTextHint : WriteFileHint;
    hint.Highlight();
    uint8_t boxKey = 0;

    // The offered name is worked out on the real name, so that a name the screen
    // shows only approximately (too long, or with characters code page 866 lacks)
    // still means its own file when it is taken as offered.
    const std::string& onDisk = screen::session.programFileNameOnDisk;
    files::ProgramRange& programRange = screen::session.programRange;
    std::string offered =
        onDisk.empty() ? platform::Cp866ToUtf8(session.programFileName) : FileNamePart(onDisk);
    if (textListing) {
        const std::size_t dot = ExtensionDot(offered);
        if (dot != std::string::npos) offered.resize(dot);
        offered += ".txt";
    } else if (const std::size_t dot = ExtensionDot(offered); dot != std::string::npos &&
                                                              offered.size() - dot == 4 &&
                                                              UpperExtension(offered) == "LST") {
        // W writes Intel HEX here, and the loader reads an .lst name as a listing: the
        // listing just loaded would be replaced by a file it can no longer read.
        offered.replace(dot + 1, std::string::npos, "HEX");
    }
    // A program read from elsewhere than the picker's folder (named on the command
    // line, or by the Load of the edit window) is written back where it came from,
    // and the offered text says so by showing that folder.
    const std::string picker = PickerDirectory();
    const std::string folder = screen::session.programFolder.empty() ? picker : screen::session.programFolder;
    const std::string offeredText =
        platform::Utf8ToCp866((folder == picker ? std::string() : folder) + offered);

    std::string text = offeredText;
    if (PromptSaveFileName(text)) {
        // A typed name goes into the picker's folder, a typed path where it says.
        std::string path;
        if (text == offeredText) {
            path = folder + offered;
        } else {
            const std::string typed = platform::Cp866ToUtf8(text);
            path = typed.front() == '/' ? typed : picker + typed;
        }
        const SaveFormat format = SaveFormatOf(path, textListing);
        if (ExtensionDot(path) == std::string::npos) path += ".HEX";
        const std::string shownName = platform::Utf8ToCp866(FileNamePart(path));

        const screen::DialogResult range = screen::PromptRange2(
            d.Labels(), Cut(shownName, screen::FileNameLimit), "Начальный адpес"_cp866,
            "Конечный адpес"_cp866, programRange.rangeStart, programRange.rangeEnd);
        boxKey = range.key;
        if (range) {
            if (programRange.rangeStart > programRange.rangeEnd) {
                // Refused as the fill refuses it: the writers would write nothing
                // and the file would be replaced by an empty one.
                ui::Beep();
            } else {
                NameProgramFile(FileNamePart(path));
                screen::session.programFolder = FolderOf(path);
                // NOTE: a record that could not be written (a full disk, an I/O error)
                // is reported as the write error it is, never as success.
                if (WriteProgramFile(d, path, format, programRange)) {
                    boxKey = screen::ShowInfo(std::string("Файл "_cp866) +
                                              session.programFileName +
                                              std::string(" записан"_cp866));
                    // The backup and the new file may be in the directory shown.
                    filePicker.Refresh();
                } else {
                    boxKey = ShowWriteError();
                }
            }
        }
    }

    hint.Normal();
    return boxKey;
}

bool PromptSaveFileName(std::string& name) {
    return EditInInputBox("Cохpаняемый файл"_cp866, name, FileNameKeys) && !name.empty();
}

void ChangePickerDirectory() {
    DirectoryHint.Highlight();
    const std::string shown = platform::Utf8ToCp866(filePicker.Path());
    std::string text = shown;
    if (EditInInputBox("Новая диpектоpия"_cp866, text, DirectoryKeys)) {
        // Unchanged text keeps the real path, whatever cp866 could not show of it.
        const std::string typed = text == shown ? filePicker.Path() : platform::Cp866ToUtf8(text);
        filePicker.SetPath(typed);
        filePicker.Refresh();
    }
    DirectoryHint.Normal();
}

void TogglePickerLayout() {
    settings.picker.wide = !settings.picker.wide;
    filePicker.Close();
    filePicker.Init(settings.picker.wide ? ui::ColumnsPickerLayout : ui::DetailPickerLayout);
    filePicker.Refresh();
    filePicker.Open();
}

}  // namespace screen
