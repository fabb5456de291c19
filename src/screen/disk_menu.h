// The Disk menu: read a program file into memory, write the program range as a
// binary image, Intel HEX or text listing, change the picker's directory and
// switch its layout. The load also runs silently, without the picker and without
// the success message, for the command-line file and the edit-and-compile Load.
//
// programFileName holds code-page-866 text, as the screen shows it; file names on
// disk are UTF-8. A file picked from the list is opened by its real name, never by
// the shown text.
#pragma once

#include <string>

#include "debugger/debugger.h"
#include "screen/session.h"
#include "ui/file_picker.h"
#include "ui/menu.h"

namespace screen {

// The one picker of the run: built at start-up, kept with its directory, list and
// cursor between uses of the menu. Its path is saved in the configuration at exit.
inline ui::FilePicker filePicker;

// The menu's five hints on rows 23-24; each is lit while its command runs.
inline ui::KeyHint ReadFileHint;    // Enter Чтение файла
inline ui::KeyHint WriteFileHint;   // W Запись файла
inline ui::KeyHint WriteTextHint;   // T Запись текста
inline ui::KeyHint DirectoryHint;   // D Выбоp диска
inline ui::KeyHint ScreenTypeHint;  // F6 Тип экpана

// Start-up: the picker in the layout and directory the configuration holds (after
// the configuration has been read or defaulted), its list read once.
void BuildFilePicker();

// The menu loop; reads a file named on the command line at once and ends as if Esc
// had been pressed. Returns the key that ended it (Esc or a member of
// GlobalHotKeys). The processor is reset when a program has been loaded, by this
// or any earlier use, which draws the main windows again.
uint8_t RunDiskMenu(debugger::Debugger& d);

// The load command, silent while commandLineFile is set (the path is then the
// current program file's name as it stands, and the key returned is Esc). Otherwise
// the file is the picker's selected one. Returns the key that closed its message
// box (0 for none) and whether the file was read. Does not reset the processor.
WindowResult LoadProgramFile(debugger::Debugger& d);

// W (false) and T (true): asks for the name and the range, keeps the old file as
// .bak and writes a binary image (BIN, ABS), a text listing (TXT, or T) or Intel HEX.
// Returns the key of the last dialog or box that closed, 0 for none.
uint8_t SaveProgramFile(debugger::Debugger& d, bool textListing);

// The one-line prompt for the name of the file to be written. True when ended with
// Enter and the name is not empty.
bool PromptSaveFileName(std::string& name);

// Asks for a new directory (or mask) for the picker; the process's own current
// directory is never changed.
void ChangePickerDirectory();

// Between the many-column and the one-column view; remembered in the configuration.
void TogglePickerLayout();

// The part of a path after its last "/".
std::string FileNamePart(const std::string& path);

// Makes `nameOnDisk` (a path or a name, bytes as Linux has them) the current program
// file: programFileName shows it in code page 866, cut to 79 characters, and when
// that text is not the name itself the real bytes stay in programFileNameOnDisk, so
// that the file is still opened by its own name.
void NameProgramFile(const std::string& nameOnDisk);
// The name the configuration record keeps: programFileName, or "" while it only
// shows a name it cannot hold (the record never stores a cut or converted name).
std::string RecordedProgramFileName();

}  // namespace screen
