// A framed window listing one directory: its subdirectories, then the files matching the
// mask. The user moves a cursor bar, enters directories or goes up with "..", marks files
// with Ins and picks one with Enter. Two views: many columns of names, or one column with
// name, extension, size and date.
//
// Linux names are case-sensitive and may be longer than the display: each entry keeps its
// real name and kind beside its display text, and what is opened always comes from the
// real name, never from the text shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/keys.h"
#include "ui/key_set.h"
#include "ui/menu.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace ui {

struct PickerLayout {
    uint8_t x1, y1, x2, y2;
    uint8_t textColour, background;  // the window and plain entries
    uint8_t markFg, markBg;          // marked entries
    uint8_t cursorFg, cursorBg;      // the entry under the cursor
    uint8_t titleColour;
    FrameStyle frame;
    bool framed;
    bool columnsView;  // names only, in columns; else one column with size and date
};

// The picker in its roles: a dialog with marked entries and a cursor entry.
constexpr PickerLayout PickerAt(uint8_t x1, uint8_t x2, bool columnsView) {
    return PickerLayout{x1,
                        3,
                        x2,
                        19,
                        ForegroundOf(Role::Dialog),
                        BackgroundOf(Role::Dialog),
                        ForegroundOf(Role::DialogLabel),
                        BackgroundOf(Role::DialogLabel),
                        ForegroundOf(Role::Cursor),
                        BackgroundOf(Role::Cursor),
                        ForegroundOf(Role::DialogLabel),
                        DoubleFrame,
                        true,
                        columnsView};
}
inline constexpr PickerLayout ColumnsPickerLayout = PickerAt(3, 77, true);
inline constexpr PickerLayout DetailPickerLayout = PickerAt(20, 60, false);

// Room reserved for the entries at the start; a longer listing grows past it.
inline constexpr int ReservedPickerEntries = 512;

// One listed entry: the label drawn on the screen and what it stands for.
struct PickerEntry {
    Label label;               // highlighted = marked
    std::string name;          // the real name on disk (UTF-8)
    bool isDirectory = false;  // a subdirectory (false for files and for "..")
    bool isParent = false;     // ".."
};

class FilePicker : public Window {
  public:
    // Builds the window from the layout and works out the list geometry. Draws nothing.
    void Init(const PickerLayout& newLayout);
    // Completes the text to a full directory + mask (a directory gets "/" and "*.*").
    // Does not read the directory.
    void SetPath(std::string_view text);
    const std::string& Path() const { return path; }
    const std::string& Mask() const { return mask; }
    bool IsColumnsView() const { return pickerLayout.columnsView; }
    // Reads the directory again; cursor and first shown entry go to the first entry.
    void Refresh();
    // The window with the path as its title, then the entries or "Нет файлов".
    void Draw();
    // Window::Open, then the list.
    bool Open();
    // The key loop. Returns the key of exitKeys that ended it (letters in upper
    // case; Enter on a file), or 0 at once when the list is empty.
    platform::KeyCode Run(const KeySet& exitKeys);
    // The first marked file, or the file under the cursor, with its directory; empty when
    // that is a directory or "..".
    std::string SelectedFile() const;

    // The text up to and including its last "/", or "".
    static std::string_view DirectoryPart(std::string_view text);
    // The text an entry shows in the given view (cp866).
    static ShortString<80> FormatEntry(const platform::DirEntry& entry, bool isFile,
                                       bool columnsView);

    PickerLayout pickerLayout{};  // after Init its corners are the list area
    int cursor = 0;
    int firstShown = 0;
    int shownCount = 0;
    int columns = 1;
    int rows = 1;
    std::array<int, 16> columnPositions{};
    int entryCount = 0;
    std::string path;  // directory (ending in "/") followed by the mask
    std::string mask;
    std::vector<PickerEntry> entries;

  private:
    void AddEntry(const platform::DirEntry& entry, bool isFile, bool isParent);
    void SetCursorColours(int index, bool underCursor);
    void PlaceShown();
    void MoveCursor(int distance);
    void SelectByName(std::string_view rememberedPath);
    void EnterDirectory(const std::string& name);
    void GoUp();

    bool redrawPending = false;
};

}  // namespace ui
