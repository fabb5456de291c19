#include "screen/trace_window.h"

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "screen/key_bar.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "screen/run_control.h"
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
// Older entries than these scroll off: the PC's line is the last of the window.
constexpr int EntriesBeforePc = TraceLineCount - 1;
constexpr int PageLines = 12;

// The ring the window shows: the machine's own.
const machine::TraceRing& Ring() {
    return machine::theMachine.traceRing;
}

uint16_t RingIndex(int index) {
    return static_cast<uint16_t>(index & RingMask);
}

// The ring position on a row shows the address stored there, except the head's,
// which is the instruction about to run: lit, but not while a free run moves PC on.
void DrawRingEntry(int row, uint16_t index) {
    if (index == Ring().head) {
        DrawTraceLine(row,
                      machine::InstructionAt(machine::theMachine.machineState.pc, machine::processorMode),
                      ui::AttributeOf(runView.running ? Role::Text : Role::CurrentLine));
    } else {
        DrawTraceLine(row, Ring().entries[index], ui::AttributeOf(Role::Text));
    }
}

// The entry's own bytes, whatever memory holds now.
uint8_t ReadRanByte(const void* context, uint16_t address) {
    const auto& ran = *static_cast<const machine::TraceEntry*>(context);
    return ran.bytes[static_cast<uint16_t>(address - ran.address) % machine::MaxInstructionBytes];
}

void ShowFrom(int first) {
    traceView.traceFirstShown = RingIndex(first);
    DrawTraceWindow();
}

// Up and Home need an older entry than the first shown one to exist.
bool OlderEntriesExist(uint16_t distance) {
    return Ring().count > EntriesBeforePc && distance < Ring().count;
}

// The run commands' line counter: PC's line, while in view, is window row
// traceRow + 1.
void CountRowsToPc() {
    const uint16_t d = TraceDistance();
    traceView.traceRow =
        static_cast<uint8_t>((d > EntriesBeforePc ? EntriesBeforePc : d) + FirstTraceRow - 1);
}

}  // namespace

uint16_t TraceDistance() {
    return RingIndex(Ring().head - traceView.traceFirstShown);
}

void DrawTraceLine(int row, const machine::TraceEntry& ran, uint8_t attribute) {
    if (screen::session.symbolsShown) return;
    ui::ShortString<TraceLineWidth> text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text.PushBack(ui::NibbleToHexDigit(static_cast<uint8_t>(ran.address >> shift)));
    text.PushBack(' ');
    if (machine::InstructionLength(ran) > 0xFFFF - ran.address) {
        text.Append(" ??");
    } else {
        const z80text::CodeSource code{
            .mode = ran.mode, .readByte = ReadRanByte, .context = &ran, .labels = nullptr};
        z80text::FieldBuffer field;
        text.Append(z80text::DisassemblyField(ran.address, code, field));
    }
    text.Append(TraceLineWidth - text.size(), ' ');
    const ui::WindowLayout& w = TraceWindow.layout;
    platform::WriteAbsolute(w.x1 + TextColumn - 1, w.y1 + row - 1, text, attribute);
}

void DrawTraceLines(uint16_t first) {
    if (screen::session.symbolsShown) return;
    for (int i = 0; i < TraceLineCount; ++i) {
        const uint16_t index = RingIndex(first + i);
        DrawRingEntry(FirstTraceRow + i, index);
        if (index == Ring().head) break;
    }
}

void FollowTraceHead() {
    if (TraceDistance() > EntriesBeforePc)
        traceView.traceFirstShown = RingIndex(Ring().head - EntriesBeforePc);
    CountRowsToPc();
}

void ShowNewestTrace() {
    const int shown = Ring().count > EntriesBeforePc ? EntriesBeforePc : Ring().count;
    traceView.traceFirstShown = RingIndex(Ring().head - shown);
    CountRowsToPc();
}

void DrawTraceWindow() {
    if (screen::session.symbolsShown) return;
    TraceWindow.Clear();
    DrawMainFrame(TraceWindowNumber);
    const ui::WindowLayout& w = TraceWindow.layout;
    platform::WriteAbsolute(w.x1 + TextColumn - 1, w.y1 + 1, TraceHeader,
                            ui::AttributeOf(Role::Header));
    DrawTraceLines(traceView.traceFirstShown);
}

WindowResult RunTraceWindow() {
    // The widened program window covers this one while symbols are shown; the
    // focus walk skips it then, so this is only a guard.
    if (screen::session.symbolsShown) return {};
    session.activeWindowNumber = TraceWindowNumber;
    session.focusedWindow = TraceWindowNumber;
    DrawKeyBar();
    DrawTraceWindow();
    uint8_t key = 0;
    for (;;) {
        key = ui::ReadKeyCode();
        if (key == keys::Esc || IsGlobalHotKey(key)) break;
        const uint16_t d = TraceDistance();
        const int first = traceView.traceFirstShown;
        const int head = Ring().head;
        const int oldest = head - Ring().count;
        switch (key) {
            case keys::Up:
                if (OlderEntriesExist(d)) ShowFrom(first - 1);
                break;
            case keys::Down:
                if (d > EntriesBeforePc) ShowFrom(first + 1);
                break;
            case keys::PgUp:
                if (OlderEntriesExist(d))
                    ShowFrom(d + PageLines < Ring().count ? first - PageLines : oldest);
                break;
            case keys::PgDn:
                if (d > EntriesBeforePc)
                    ShowFrom(d > EntriesBeforePc + PageLines ? first + PageLines
                                                             : head - EntriesBeforePc);
                break;
            case keys::Home:
                if (OlderEntriesExist(d)) ShowFrom(oldest);
                break;
            case keys::End:
                if (d > EntriesBeforePc) ShowFrom(head - EntriesBeforePc);
                break;
            default: break;
        }
    }
    session.focusedWindow = 0;
    DrawMainFrame(TraceWindowNumber);
    return {key, false};
}

}  // namespace screen
