// The bottom key bar (rows 23-24), and the main windows' frames with the
// window-number markers and the symbols marker on their bottom frame row.
#pragma once

#include "ui/menu.h"

namespace screen {

// The function-key hints, built when a window shows its bar; a window lights
// one up (Highlight) while its action runs and puts it back (Normal) after.
inline ui::KeyHint FillHint;              // F3 Заполнение
inline ui::KeyHint ClearBreakpointsHint;  // F5 Очистка КТ
inline ui::KeyHint MoveHint;              // F6 Сдвиг
inline ui::KeyHint SearchHint;            // F10 Поиск
inline ui::KeyHint PageHint;              // F2 Стpаница (memory window)
inline ui::KeyHint ViewAddressHint;       // F2 Адpес (program window)
inline ui::KeyHint RunToCursorHint;       // F4 До куpсоpа
inline ui::KeyHint StepHint;              // F7 Шаг
inline ui::KeyHint StepOverHint;          // F8 Пpоцедуpа
inline ui::KeyHint StepBackHint;          // Alt-Z Назад (program window)
inline ui::KeyHint WatchHint;             // F4 Слежение (memory window)
inline ui::KeyHint WatchRangeHint;        // F7 Обл.слежения (memory window)

// Clears the bar; for windows 1, 2, 4 and the ports window writes the lines
// that explain their cursor keys.
void DrawKeyBar();
// DrawKeyBar, then the fill, clear-breakpoints, move and search hints.
void DrawMemoryKeyBar();
// The memory window's page hint (F2 at column 2).
void DrawPageHint();
// The memory window's watch hints: F4 the cell, F7 a range.
void DrawWatchHints();
// DrawMemoryKeyBar, then the view-address, run-to-cursor, step, step-over,
// step-out and step-back hints.
void DrawProgramKeyBar();
// The break conditions window's keys: Up/Down, the value's digits, Enter, Esc.
void DrawConditionsKeyBar();
// "[n]" for main window number (1-4) on row 22.
void DrawWindowMarker(int number);
// Main window number's frame and title, the focus frame while its key loop runs,
// with its marker, and the program window's symbols marker unless it has the
// focus. Another window that has the focus is drawn again on top, so the edges
// they share stay its own.
void DrawMainFrame(int number);
// "F3:[Sym On ]" or "F3:[Sym Off]" on row 22 by the program window's right edge.
void DrawSymbolMarker();

}  // namespace screen
