#include "ui/file_picker.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cp866.h"
#include "platform/screen.h"
#include "ui/keyboard.h"

namespace ui {

namespace keys = platform::keys;
using platform::operator""_cp866;

namespace {

constexpr int ColumnsEntryWidth = 14;
constexpr int DetailEntryWidth = 34;

void PadTo(ShortString<80>& text, std::size_t width) {
    if (text.size() < width) text.Append(width - text.size(), ' ');
}

// Right-aligned decimal in width characters.
void AppendNumber(ShortString<80>& text, uint64_t value, std::size_t width) {
    char digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n < width) text.Append(width - n, ' ');
    while (n > 0) text.PushBack(digits[--n]);
}

}  // namespace

// ---- texts and names ------------------------------------------------------------

std::string_view FilePicker::DirectoryPart(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : text.substr(0, slash + 1);
}

ShortString<80> FilePicker::FormatEntry(const platform::DirEntry& entry, bool isFile,
                                        bool columnsView) {
    // Names as they are on disk: on Linux their case is part of them. A
    // directory ends in "/" (as ls -F shows it); a name too long for its field
    // keeps its start and shows "~" in its last column.
    std::string shown = platform::Utf8ToCp866(entry.name);
    if (!isFile && entry.isDirectory && entry.name != "..") shown += '/';
    constexpr std::size_t NameWidth = ColumnsEntryWidth - 1;
    if (shown.size() > NameWidth) {
        shown.resize(NameWidth - 1);
        shown += '~';
    }

    ShortString<80> text(" ");
    text.Append(shown);
    PadTo(text, ColumnsEntryWidth);
    if (columnsView) return text;

    if (entry.isDirectory) {
        text.Append("     DIR");
    } else if (entry.size <= 99'999'999) {
        AppendNumber(text, entry.size, 8);
    } else {
        // Eight columns hold no more; larger files are shown in kilobytes.
        AppendNumber(text, entry.size / 1024, 7);
        text.PushBack('K');
    }
    static constexpr std::string_view Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    AppendNumber(text, static_cast<uint64_t>(std::clamp(entry.day, 0, 99)), 4);
    text.PushBack('-');
    text.Append(Months[std::clamp(entry.month, 1, 12) - 1]);
    text.PushBack('-');
    const int year = ((entry.year % 100) + 100) % 100;
    text.PushBack(static_cast<char>('0' + year / 10));
    text.PushBack(static_cast<char>('0' + year % 10));
    text.PushBack(' ');
    PadTo(text, DetailEntryWidth);
    return text;
}

// ---- building and reading ----------------------------------------------------------

void FilePicker::Init(const PickerLayout& newLayout) {
    entries.clear();
    entries.reserve(ReservedPickerEntries);
    entryCount = cursor = firstShown = shownCount = 0;
    Window::Init({newLayout.x1,
                  newLayout.y1,
                  newLayout.x2,
                  newLayout.y2,
                  newLayout.textColour,
                  newLayout.background,
                  newLayout.titleColour,
                  newLayout.frame,
                  newLayout.framed,
                  {}});
    SetTitle(platform::Utf8ToCp866(path));

    pickerLayout = newLayout;
    PickerLayout& area = pickerLayout;
    area.y1 += 2;
    if (area.framed) {
        area.x1 += 1;
        area.x2 -= 1;
        area.y2 -= 2;
    }
    const int width = area.x2 - area.x1 + 1;
    if (area.columnsView) {
        columns =
            std::clamp(width / ColumnsEntryWidth, 1, static_cast<int>(columnPositions.size()));
        const int spacing = std::max(0, (width - ColumnsEntryWidth * columns) / (columns + 1));
        for (int i = 0; i < columns; ++i) {
            columnPositions[i] = spacing + 2 + (spacing + ColumnsEntryWidth) * i;
        }
    } else {
        columns = 1;
        columnPositions[0] = std::max(0, (area.x2 - area.x1 - 32) / 2) + 1;
    }
    rows = std::max(1, area.y2 - area.y1 + 1);
}

void FilePicker::SetPath(std::string_view text) {
    std::string full = platform::FullPath(std::string(text));
    // A text ending in "/" names a directory even when it does not exist (yet).
    if (!full.ends_with('/') && (text.ends_with('/') || platform::IsDirectory(full))) {
        full += '/';
    }
    const std::string directory(DirectoryPart(full));
    const std::string_view rest = std::string_view(full).substr(directory.size());
    const std::size_t dot = rest.rfind('.');
    std::string_view name = dot == std::string_view::npos ? rest : rest.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : rest.substr(dot);
    path = directory;
    path += name.empty() ? "*" : name;
    path += extension.empty() ? ".*" : extension;
    mask = path.substr(directory.size());
    SetTitle(platform::Utf8ToCp866(path));
}

void FilePicker::AddEntry(const platform::DirEntry& entry, bool isFile, bool isParent) {
    PickerEntry& e = entries.emplace_back();
    e.name = entry.name;
    e.isParent = isParent;
    e.isDirectory = entry.isDirectory && !isParent;
    e.label.Init(1, 1, pickerLayout.textColour, pickerLayout.background, pickerLayout.markFg,
                 pickerLayout.markBg, FormatEntry(entry, isFile, pickerLayout.columnsView));
}

void FilePicker::Refresh() {
    entries.clear();
    cursor = firstShown = entryCount = shownCount = 0;
    std::vector<platform::DirEntry> listing;
    if (ListDirectory(std::string(DirectoryPart(path)), listing)) {
        // The listing comes sorted by name with ".." first: Linux's own order means
        // nothing to the user. Every entry is listed, however many there are: a cut
        // list would hide the last names without a word.
        for (const platform::DirEntry& entry : listing) {
            if (entry.isDirectory) AddEntry(entry, false, entry.name == "..");
        }
        for (const platform::DirEntry& entry : listing) {
            if (!entry.isDirectory && platform::MatchesMask(entry.name, mask))
                AddEntry(entry, true, false);
        }
    }
    entryCount = static_cast<int>(entries.size());
    redrawPending = true;
}

// ---- drawing and the key loop ------------------------------------------------------

void FilePicker::SetCursorColours(int index, bool underCursor) {
    const PickerLayout& l = pickerLayout;
    entries[index].label.SetColours(underCursor ? l.cursorFg : l.textColour,
                                    underCursor ? l.cursorBg : l.background, l.markFg,
                                    underCursor ? l.cursorBg : l.markBg);
}

void FilePicker::PlaceShown() {
    for (int i = 0; i < shownCount; ++i) {
        Label& label = entries[firstShown + i].label;
        label.SetPosition(columnPositions[i % columns], 3 + i / columns);
        label.Draw();
    }
}

void FilePicker::Draw() {
    Window::Draw();
    redrawPending = false;
    if (entryCount == 0) {
        shownCount = 0;
        platform::WriteCentred((pickerLayout.y2 - pickerLayout.y1) / 2, "Нет файлов"_cp866);
        return;
    }
    shownCount = std::min(columns * rows, entryCount);
    firstShown = std::clamp(firstShown, 0, entryCount - shownCount);
    PlaceShown();
}

bool FilePicker::Open() {
    if (!Window::Open()) return false;
    Draw();
    return true;
}

void FilePicker::MoveCursor(int distance) {
    if (distance == 0) return;
    const int oldCursor = cursor;
    const int oldFirst = firstShown;
    if (distance < 0) {
        int n = -distance;
        if (cursor - firstShown >= n) {
            cursor -= n;
        } else if (firstShown == 0) {
            cursor = 0;
        } else {
            n = columns * ((n - 1) / columns + 1);
            firstShown = std::max(0, firstShown - n);
            cursor -= oldFirst - firstShown;
        }
    } else {
        int d = distance;
        if (firstShown + shownCount - cursor - 1 >= d) {
            cursor += d;
        } else if (firstShown == entryCount - shownCount) {
            cursor = entryCount - 1;
        } else {
            d = columns * ((d - 1) / columns + 1);
            firstShown = std::min(entryCount - shownCount, firstShown + d);
            cursor += firstShown - oldFirst;
        }
    }
    SetCursorColours(oldCursor, false);
    SetCursorColours(cursor, true);
    const int scrolled = std::abs(firstShown - oldFirst);
    if (scrolled > columns) {
        redrawPending = true;
    } else if (scrolled > 0) {
        PlaceShown();
    } else {
        entries[oldCursor].label.Draw();
        entries[cursor].label.Draw();
    }
}

void FilePicker::SelectByName(std::string_view rememberedPath) {
    std::string_view directory = DirectoryPart(rememberedPath);
    if (directory.ends_with('/')) directory.remove_suffix(1);
    const std::string_view name = directory.substr(directory.rfind('/') + 1);
    for (int i = 0; i < entryCount; ++i) {
        if (!entries[i].isDirectory || entries[i].name != name) continue;
        const int screenful = columns * rows;
        cursor = i;
        if (entryCount - i >= screenful) {
            firstShown = i;
        } else if (i < screenful) {
            firstShown = 0;
        } else {
            firstShown = entryCount - screenful;
        }
        return;
    }
}

void FilePicker::EnterDirectory(const std::string& name) {
    path = std::string(DirectoryPart(path)) + name + "/" + mask;
    SetTitle(platform::Utf8ToCp866(path));
    Refresh();
    Draw();
}

void FilePicker::GoUp() {
    const std::string remembered = path;
    std::string_view directory = DirectoryPart(path);
    if (directory.size() > 1 && directory.ends_with('/')) directory.remove_suffix(1);
    const std::string_view parent = DirectoryPart(directory);
    path = parent.empty() ? std::string("/") : std::string(parent);
    path += mask;
    SetTitle(platform::Utf8ToCp866(path));
    Refresh();
    SelectByName(remembered);
    Draw();
}

platform::KeyCode FilePicker::Run(const KeySet& exitKeys) {
    platform::KeyCode key = 0;
    platform::ShowCursor(false);
    Activate();
    Draw();
    if (entryCount == 0) return 0;
    do {
        if (redrawPending) Draw();
        SetCursorColours(cursor, true);
        entries[cursor].label.Draw();

        key = UpperCaseKey(ReadKeyCode());
        int distance = 0;
        switch (key) {
            case keys::Right: distance = pickerLayout.columnsView ? 1 : 0; break;
            case keys::Left: distance = pickerLayout.columnsView ? -1 : 0; break;
            case keys::Up: distance = -columns; break;
            case keys::Down: distance = columns; break;
            case keys::PgUp: distance = -columns * (rows - 2); break;
            case keys::PgDn: distance = columns * (rows - 2); break;
            case keys::Home: distance = -cursor; break;
            case keys::End: distance = entryCount - cursor; break;
            case keys::Ins: {
                distance = 1;
                Label& label = entries[cursor].label;
                if (!entries[cursor].isDirectory) label.highlighted = !label.highlighted;
                break;
            }
            case keys::Enter: {
                key = 0;
                const PickerEntry& entry = entries[cursor];
                if (entry.isDirectory) {
                    EnterDirectory(entry.name);
                } else if (entry.isParent) {
                    GoUp();
                } else {
                    key = keys::Enter;
                }
                // An unreadable directory lists nothing, not even "..": hand the keyboard
                // back to the caller as for any empty list.
                if (entryCount == 0) return key;
                break;
            }
            default: break;
        }
        MoveCursor(distance);
    } while (!exitKeys.Contains(key));

    SetCursorColours(cursor, false);
    entries[cursor].label.Draw();
    return key;
}

std::string FilePicker::SelectedFile() const {
    if (entryCount == 0) return {};
    int chosen = cursor;
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].label.highlighted) {
            chosen = i;
            break;
        }
    }
    const PickerEntry& entry = entries[chosen];
    if (entry.isDirectory || entry.isParent) return {};
    return std::string(DirectoryPart(path)) + entry.name;
}

}  // namespace ui
