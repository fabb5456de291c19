#include "screen/trace_window.h"

#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/short_string.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;
namespace keys = platform::keys;

namespace {

constexpr std::string_view TraceHeader = " PC   МНЕМОНИКА     "_cp866;
constexpr int FirstTraceRow = 3;
constexpr int TextColumn = 2;
constexpr uint16_t RingMask = machine::TraceSize - 1;

machine::TraceRing& ring = machine::traceRing;

uint16_t RingIndex(int index) {
    return static_cast<uint16_t>(index & RingMask);
}

// The ring position on a row shows the address stored there, except the head's,
// which is the instruction about to run.
void DrawRingEntry(int row, uint16_t index) {
    if (index == ring.head) {
        DrawTraceLine(row, machine::machineState.pc, ui::AttributeOf(Role::CurrentLine));
    } else {
        DrawTraceLine(row, ring.entries[index], ui::AttributeOf(Role::Text));
    }
}

platform::Rect TextRows() {
    const ui::WindowLayout& w = TraceWindow.layout;
    return {w.x1 + 1, w.y1 + FirstTraceRow - 1, w.x1 + TraceLineWidth,
            w.y1 + FirstTraceRow - 2 + TraceLineCount};
}

void ShowFrom(int first) {
    traceView.traceFirstShown = RingIndex(first);
    DrawTraceLines(traceView.traceFirstShown);
}

// Up and Home need an older entry than the first shown one to exist.
bool OlderEntriesExist(uint16_t distance) {
    return ring.count > 18 && distance < ring.count;
}

void SetFocusFrame(const ui::FrameStyle& frame) {
    TraceWindow.SetFrame(frame);
    TraceWindow.DrawFrame();
    DrawWindowMarker();
}

}  // namespace

uint16_t TraceDistance() {
    return RingIndex(ring.head - traceView.traceFirstShown);
}

void DrawTraceLine(int row, uint16_t address, uint8_t attribute) {
    if (screen::symbolsShown) return;
    ui::ShortString<TraceLineWidth> text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text.PushBack(ui::NibbleToHexDigit(static_cast<uint8_t>(address >> shift)));
    text.PushBack(' ');
    if (ReachesEndOfMemory(address)) {
        text.Append(" ??");
    } else {
        z80text::FieldBuffer field;
        text.Append(z80text::DisassemblyField(address, symbolsShown, field));
    }
    text.Append(TraceLineWidth - text.size(), ' ');
    const ui::WindowLayout& w = TraceWindow.layout;
    platform::WriteAbsolute(w.x1 + TextColumn - 1, w.y1 + row - 1, text, attribute);
}

void DrawTraceLines(uint16_t first) {
    if (screen::symbolsShown) return;
    for (int i = 0; i < TraceLineCount; ++i) {
        const uint16_t index = RingIndex(first + i);
        DrawRingEntry(FirstTraceRow + i, index);
        if (index == ring.head) break;
    }
}

void DrawTraceWindow() {
    if (screen::symbolsShown) return;
    TraceWindow.Draw();
    const ui::WindowLayout& w = TraceWindow.layout;
    platform::WriteAbsolute(w.x1 + TextColumn - 1, w.y1 + 1, TraceHeader,
                            ui::AttributeOf(Role::Header));
    DrawTraceLines(traceView.traceFirstShown);
}

void RunTraceWindow() {
    // The widened program window covers this one while symbols are shown; the
    // focus walk skips it then, so this is only a guard.
    if (screen::symbolsShown) {
        pendingKey = 0;
        return;
    }
    activeWindowNumber = 2;
    DrawKeyBar();
    SetFocusFrame(FocusFrame);
    DrawTraceLines(traceView.traceFirstShown);
    for (;;) {
        pendingKey = ui::ReadKeyCode();
        if (pendingKey == keys::Esc || IsGlobalHotKey(pendingKey)) break;
        const uint16_t d = TraceDistance();
        const int first = traceView.traceFirstShown;
        const int head = ring.head;
        switch (pendingKey) {
            case keys::Up:
                if (OlderEntriesExist(d)) {
                    traceView.traceFirstShown = RingIndex(first - 1);
                    ui::SetColours(Role::Text);
                    platform::ScrollDown(TextRows());
                    DrawRingEntry(FirstTraceRow, traceView.traceFirstShown);
                }
                break;
            case keys::Down:
                if (d > 18) {
                    traceView.traceFirstShown = RingIndex(first + 1);
                    ui::SetColours(Role::Text);
                    platform::ScrollUp(TextRows());
                    DrawRingEntry(FirstTraceRow + 18, RingIndex(traceView.traceFirstShown + 18));
                }
                break;
            case keys::PgUp:
                if (OlderEntriesExist(d))
                    ShowFrom(d + 12 < ring.count ? first - 12 : head - ring.count);
                break;
            case keys::PgDn:
                if (d > 18) ShowFrom(d > 30 ? first + 12 : head - 18);
                break;
            case keys::Home:
                if (OlderEntriesExist(d)) ShowFrom(head - ring.count);
                break;
            case keys::End:
                if (d > 18) ShowFrom(head - 18);
                break;
            default: break;
        }
    }
    SetFocusFrame(ScreenLayout[TraceRow].frame);
}

}  // namespace screen
