#include "screen/program_window.h"

#include <algorithm>

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/block_operations.h"
#include "screen/dialogs.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/program_edit.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;
namespace keys = platform::keys;

namespace {

constexpr int PlainWidth = 33;
constexpr int SymbolsWidth = 54;
constexpr int BytesEnd = 18;  // the instruction text (or the label) starts after this
constexpr int LabelEnd = 28;  // the instruction text starts after this with symbols on
constexpr int FirstListingRow = 3;
constexpr int TextColumn = 2;
constexpr char MarkerGlyph = 0x10;  // ►
constexpr std::string_view MarkerText{&MarkerGlyph, 1};

constexpr std::string_view PlainHeader = " АДРЕС  КОД       МНЕМОНИКА     "_cp866;
constexpr std::string_view SymbolsHeader =
    " АДРЕС  КОД     МЕТКА       МНЕМОНИКА                "_cp866;

void PutByte(ListingText& text, uint8_t v) {
    text.PushBack(ui::NibbleToHexDigit(v >> 4));
    text.PushBack(ui::NibbleToHexDigit(v));
}

void PadTo(ListingText& text, std::size_t length) {
    if (text.size() < length) text.Append(length - text.size(), ' ');
}

uint16_t NextLineAddress(uint16_t address) {
    if (ReachesEndOfMemory(address)) return address;
    return static_cast<uint16_t>(address + machine::InstructionLength(address));
}

int ScreenRowOf(int line) {
    return ProgramWindow.layout.y1 + ListingWindowRow(line) - 1;
}
int ScreenColumnOf(int windowColumn) {
    return ProgramWindow.layout.x1 + windowColumn - 1;
}

// Writes one listing line across the inner width; the text buffer is reused.
void DrawListingLine(const debugger::Debugger& d, int line, ListingText& text) {
    uint16_t address = listingView.ListingLines[line - 1];
    FormatListingLine(d, address, text);
    PadTo(text, static_cast<std::size_t>(ListingWidth()));
    platform::WriteAbsolute(ScreenColumnOf(TextColumn), ScreenRowOf(line), text,
                            ListingLineAttribute(listingView.ListingLines[line - 1]));
}

void PaintLineColour(int line) {
    platform::ChangeAttributes(ScreenColumnOf(TextColumn), ScreenRowOf(line), ListingWidth(),
                               ListingLineAttribute(listingView.ListingLines[line - 1]));
}

void CopyLinesToHistory() {
    std::copy_n(listingView.ListingLines.begin(), ListingLineCount,
                listingView.ListingHistory.begin() + listingView.historyTop);
}

void RestartHistory(uint16_t address) {
    listingView.historyTop = 0;
    listingView.historyBase = address;
    listingView.cursorLine = 1;
}

void SetViewFromCursor() {
    session.viewAddress = listingView.ListingLines[listingView.cursorLine - 1];
}

void WriteBreakpointMarker() {
    platform::WriteAbsolute(ScreenColumnOf(TextColumn), ScreenRowOf(listingView.cursorLine),
                            machine::IsBreakpoint(session.viewAddress) ? MarkerText : " ",
                            ListingLineAttribute(session.viewAddress));
}

// The cursor loop: the line editor reads the keys on the cursor line, and the
// keys it hands back move the cursor, toggle a breakpoint or leave.
uint8_t RunCursorLoop(debugger::Debugger& d) {
    platform::ShowCursor(true);
    uint8_t key = 0;
    for (;;) {
        PaintLineColour(listingView.cursorLine);
        ProgramWindow.Activate();
        key = EditProgramLine(d);
        switch (key) {
            case keys::Up:
                if (listingView.cursorLine == 1) {
                    ScrollListingUp(d, 1);
                } else {
                    --listingView.cursorLine;
                }
                SetViewFromCursor();
                continue;
            case keys::Down:
                if (listingView.cursorLine == ListingLineCount) {
                    ScrollListingDown(d, 1);
                } else if (listingView.ListingLines[listingView.cursorLine] !=
                           listingView.ListingLines[listingView.cursorLine - 1]) {
                    // Lines after the end of memory repeat the last instruction.
                    ++listingView.cursorLine;
                }
                SetViewFromCursor();
                continue;
            case keys::PgUp:
                if (listingView.cursorLine < 13) {
                    ScrollListingUp(d, 12);
                } else {
                    listingView.cursorLine -= 12;
                }
                SetViewFromCursor();
                continue;
            case keys::PgDn:
                if (listingView.cursorLine > 7) {
                    ScrollListingDown(d, 12);
                } else {
                    listingView.cursorLine += 12;
                }
                SetViewFromCursor();
                continue;
            case keys::Ins:
                machine::ToggleBreakpoint(session.viewAddress);
                WriteBreakpointMarker();
                continue;
            default: break;
        }
        if (key == keys::Esc || IsGlobalHotKey(key) || ui::FunctionKeys.Contains(key)) break;
        ui::Beep();
    }
    platform::ShowCursor(false);
    return key;
}

// Returns the prompt's key, 0 when it could not open.
uint8_t ViewAddressPrompt(const debugger::Debugger& d) {
    ViewAddressHint.Highlight();
    const DialogResult answer = PromptAddress(d.Labels(), "Адpес пpосмотpа"_cp866, session.viewAddress);
    if (answer) {
        BuildListingLines(session.viewAddress);
        DrawListing(d);
    }
    ViewAddressHint.Normal();
    return answer.key;
}

void TakeFocus() {
    session.activeWindowNumber = ProgramWindowNumber;
    session.focusedWindow = ProgramWindowNumber;
    DrawMainFrame(ProgramWindowNumber);
    DrawProgramKeyBar();
}

void LeaveFocus() {
    session.focusedWindow = 0;
    DrawMainFrame(ProgramWindowNumber);
}

}  // namespace

bool ReachesEndOfMemory(uint16_t address) {
    return machine::InstructionLength(address) > 0xFFFF - address;
}

int ListingWindowRow(int line) {
    return FirstListingRow + line - 1;
}

int ListingWidth() {
    return screen::session.symbolsShown ? SymbolsWidth : PlainWidth;
}

Role ListingLineRole(uint16_t address) {
    return address == machine::theMachine.machineState.pc ? Role::CurrentLine : Role::Text;
}

uint8_t ListingLineAttribute(uint16_t address) {
    return ui::AttributeOf(ListingLineRole(address));
}

z80text::CodeSource ShownCode(const debugger::Debugger& d) {
    return d.Code(session.symbolsShown ? &d.Labels() : nullptr);
}

void FormatListingLine(const debugger::Debugger& d, uint16_t& address, ListingText& text) {
    const uint16_t a = address;
    const uint8_t n = machine::InstructionLength(a);
    text.Clear();
    text.PushBack(machine::IsBreakpoint(a) ? MarkerGlyph : ' ');
    PutByte(text, static_cast<uint8_t>(a >> 8));
    PutByte(text, static_cast<uint8_t>(a));
    text.PushBack(' ');
    PutByte(text, machine::ReadByte(a));
    if (ReachesEndOfMemory(a)) {
        text.Append(" ??");
        address = static_cast<uint16_t>(0xFFFF + n);
        return;
    }
    for (int i = 1; i < n && i < 4; ++i) {
        text.PushBack(' ');
        PutByte(text, machine::ReadByte(static_cast<uint16_t>(a + i)));
    }
    PadTo(text, BytesEnd);
    if (screen::session.symbolsShown) {
        if (auto name = z80text::FindSymbolName(d.Labels(), a)) {
            text.Append(*name);
            text.PushBack(':');
        }
        PadTo(text, LabelEnd);
    }
    z80text::FieldBuffer field;
    text.Append(z80text::DisassemblyField(a, ShownCode(d), field));
    address = static_cast<uint16_t>(a + n);
}

std::string ListingLineText(const debugger::Debugger& d, uint16_t& address) {
    ListingText text;
    FormatListingLine(d, address, text);
    return std::string(text.View());
}

void BuildListingLines(uint16_t start) {
    listingView.ListingLines[0] = start;
    for (int i = 1; i <= ListingLineCount; ++i)
        listingView.ListingLines[i] = NextLineAddress(listingView.ListingLines[i - 1]);
}

void DrawListingHeader() {
    const std::string_view header = screen::session.symbolsShown ? SymbolsHeader : PlainHeader;
    platform::WriteAbsolute(ScreenColumnOf(TextColumn), ProgramWindow.layout.y1 + 1, header,
                            ui::AttributeOf(Role::Header));
}

void DrawListing(const debugger::Debugger& d) {
    ListingText text;
    for (int line = 1; line <= ListingLineCount; ++line) DrawListingLine(d, line, text);
}

uint8_t PositionListing(debugger::Debugger& d, bool interactive, uint16_t& address) {
    bool restart =
        listingView.stale || listingView.historyBase > address ||
        listingView.ListingHistory[static_cast<std::size_t>(listingView.historyTop + 15)] < address;
    if (!restart) {
        int found = -1;
        for (int k = 0; k < listingView.historyTop + ListingLineCount; ++k) {
            if (listingView.ListingHistory[static_cast<std::size_t>(k)] >= address) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            restart = true;
        } else if (listingView.ListingHistory[static_cast<std::size_t>(found)] ==
                   listingView.lastCursorAddress) {
            // the listing as it was left
        } else if (found <= listingView.historyTop) {
            listingView.historyTop = found;
        } else {
            listingView.cursorLine = 1;
        }
    }
    uint16_t start = address;
    if (restart) {
        RestartHistory(address);
    } else {
        start = listingView.ListingHistory[static_cast<std::size_t>(listingView.historyTop)];
    }
    BuildListingLines(start);
    SetViewFromCursor();
    CopyLinesToHistory();
    const uint8_t key = interactive ? RunCursorLoop(d) : 0;
    address = listingView.ListingLines[listingView.cursorLine - 1];
    listingView.lastCursorAddress = address;
    listingView.stale = key == keys::F2 || key == keys::F3 || key == keys::F7 || key == keys::F8;
    return key;
}

void ScrollListingDown(const debugger::Debugger& d, int s) {
    const std::array<uint16_t, ListingLineCount + 1> old = listingView.ListingLines;
    BuildListingLines(old[static_cast<std::size_t>(s)]);
    for (int j = 1; j < ListingLineCount; ++j) {
        if (listingView.ListingLines[static_cast<std::size_t>(j)] ==
            listingView.ListingLines[static_cast<std::size_t>(j - 1)]) {
            // The end of memory is on the screen: scroll only so far that the
            // last instruction stays on the last line.
            s = std::max(0, s + j - ListingLineCount);
            BuildListingLines(old[static_cast<std::size_t>(s)]);
            SetViewFromCursor();
            break;
        }
    }
    if (s == 0) return;
    const int lastTop = HistorySize - ListingLineCount;
    if (listingView.historyTop + s > lastTop) {
        // The history is full: forget the oldest lines. The top moves to the
        // last place that still holds a whole screen, so that the lines kept
        // before it are the ones just scrolled past.
        const int drop = listingView.historyTop + s - lastTop;
        std::copy(listingView.ListingHistory.begin() + drop, listingView.ListingHistory.end(),
                  listingView.ListingHistory.begin());
        listingView.historyBase = listingView.ListingHistory[0];
        listingView.historyTop = lastTop;
    } else {
        listingView.historyTop += s;
    }
    SetViewFromCursor();
    CopyLinesToHistory();
    DrawListing(d);
}

void ScrollListingUp(const debugger::Debugger& d, int s) {
    if (listingView.ListingLines[0] == 0 || listingView.historyTop == 0) return;
    s = std::min(s, listingView.historyTop);
    listingView.historyTop -= s;
    std::copy_n(listingView.ListingHistory.begin() + listingView.historyTop, ListingLineCount,
                listingView.ListingLines.begin());
    listingView.ListingLines[ListingLineCount] =
        NextLineAddress(listingView.ListingLines[ListingLineCount - 1]);
    if (s > 0) {
        SetViewFromCursor();
        DrawListing(d);
    }
}

void DrawProgramWindow(const debugger::Debugger& d) {
    ProgramWindow.Clear();
    DrawMainFrame(ProgramWindowNumber);
    DrawListingHeader();
    DrawListing(d);
}

void RefreshListing(debugger::Debugger& d) {
    PositionListing(d, false, session.viewAddress);
    DrawProgramWindow(d);
}

void FollowPc(debugger::Debugger& d) {
    const uint16_t pc = machine::theMachine.machineState.pc;
    if (pc < listingView.ListingLines[0] || pc > listingView.ListingLines[ListingLineCount - 1]) {
        session.viewAddress = pc;
        listingView.cursorLine = 1;
        listingView.stale = true;
        RefreshListing(d);
    } else {
        DrawProgramWindow(d);
    }
    DrawStackWindow();
}

WindowResult RunProgramWindow(debugger::Debugger& d) {
    TakeFocus();
    if (listingView.stale && PromptAddress(d.Labels(), "Адpес пpосмотpа"_cp866, session.viewAddress))
        RefreshListing(d);
    // The key being acted on: the cursor loop's, then the key that ended
    // whatever that key opened.
    uint8_t key = 0;
    auto takeKey = [&key](uint8_t dialogKey) {
        if (dialogKey != 0) key = dialogKey;
    };
    for (;;) {
        if (key != keys::F2) RefreshListing(d);
        key = PositionListing(d, true, session.viewAddress);
        if (key == 0) key = ui::UpperCaseKey(ui::ReadKeyCode());
        switch (key) {
            case keys::F2: takeKey(ViewAddressPrompt(d)); break;
            case keys::F4: {
                const uint16_t a = session.viewAddress;
                key = RunToCursor(d, a);
                session.viewAddress = a;
                DrawProgramKeyBar();
                break;
            }
            case keys::F7: key = RunCommand(d, RunKind::Step); break;
            case keys::F8:
                key = RunCommand(d, RunKind::Over);
                DrawProgramKeyBar();
                break;
            case keys::CtrlF9:
                key = RunCommand(d, RunKind::Go);
                DrawProgramKeyBar();
                break;
            case keys::AltU:
                key = RunCommand(d, RunKind::StepOut);
                DrawProgramKeyBar();
                break;
            case keys::AltZ:
                key = RunCommand(d, RunKind::StepBack);
                DrawProgramKeyBar();
                break;
            default: {
                const bool fill = key == keys::F3;
                const WindowResult operation = HandleMemoryKey(d, key);
                key = operation.key;
                if (operation.changed) listingView.stale = true;
                if (fill) RedrawStackIfShown(session.viewAddress);
                break;
            }
        }
        if (ui::FunctionKeys.Contains(key)) RefreshListing(d);
        const bool staysOpen =
            key == keys::CtrlF8 || key == keys::CtrlF9 || key == keys::AltU || key == keys::AltZ;
        if (key == keys::Esc || (IsGlobalHotKey(key) && !staysOpen)) break;
    }
    LeaveFocus();
    return {key, listingView.stale};
}

}  // namespace screen
