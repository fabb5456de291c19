#include "screen/run_control.h"

#include <string>

#include "files/config_record.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/dialogs.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "screen/stop_test.h"
#include "screen/trace_window.h"
#include "ui/hex_text.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace screen {

using platform::operator""_cp866;
namespace keys = platform::keys;
using machine::machineState;
using machine::runStatus;
using machine::traceRing;

namespace {

// Beyond this the trace window scrolls: row 21 is its last text row.
constexpr uint8_t LastTraceRow = 19;
// How many ring entries before the head the trace window shows when a run starts.
constexpr uint16_t ShownTraceEntries = 18;
constexpr unsigned StepDelayMs = 200;

ui::KeyHint stopHint;
ui::KeyHint intHint;
ui::KeyHint nmiHint;
// Whether rows 23-24 show the run status, and the INT digit they show: the line also
// drops without F1 (Esc at the vector prompt), and the hint has to follow.
bool runStatusShown = false;
bool shownIntLine = false;

bool TraceShown() {
    return !z80text::symbolsShown;
}

// Colours one trace line (window row) across its 20 cells.
void PaintTraceLine(int windowRow, uint8_t attribute) {
    const ui::WindowLayout& w = TraceWindow.layout;
    platform::ChangeAttributes(w.x1 + 1, w.y1 + windowRow - 1, TraceLineWidth, attribute);
}

uint16_t RingIndex(int value) {
    return static_cast<uint16_t>(value & (machine::TraceSize - 1));
}

// The free run and Over test the keyboard only every KeyPollInterval steps.
struct KeyPoll {
    unsigned countdown = KeyPollInterval;
    bool KeyReady() {
        if (--countdown != 0) return false;
        countdown = KeyPollInterval;
        return ui::KeyWaiting();
    }
};

}  // namespace

void PrepareRun(uint16_t& savedSP) {
    // Steps run only from here, so putting the hooks in place at every run start
    // needs nothing from start-up, and the condition flag follows the record
    // whatever read or changed it last.
    InstallRunHooks();
    savedSP = machineState.sp;
    runStatus.atStop = false;
    // A stale report from an earlier run must not come back when this command runs
    // nothing (Nstep cancelled); a step on such an opcode sets it again.
    runStatus.undefinedOpcode = false;
    const uint16_t shown =
        traceRing.count > ShownTraceEntries ? ShownTraceEntries : traceRing.count;
    const uint16_t first = RingIndex(traceRing.head - shown);
    if (first != traceRing.traceFirstShown) {
        traceRing.traceFirstShown = first;
        DrawTraceLines(first);
    }
}

void ShowStep() {
    const ui::WindowLayout& w = TraceWindow.layout;
    if (TraceShown()) PaintTraceLine(traceRow + 1, ui::AttributeOf(Role::Text));
    if (traceRow > LastTraceRow) {
        if (TraceShown()) platform::ScrollUp({w.x1 + 1, w.y1 + 2, w.x2 - 1, w.y1 + 20});
        // A halted step records nothing: moving the first shown entry on would leave
        // a redrawn window ending short of the instruction that runs next.
        if (RingIndex(traceRing.head - traceRing.traceFirstShown) > ShownTraceEntries)
            traceRing.traceFirstShown = RingIndex(traceRing.traceFirstShown + 1);
        traceRow = LastTraceRow;
    }
    if (TraceShown()) DrawTraceLine(traceRow + 2, machineState.pc, ui::AttributeOf(Role::Text));
    DrawClockCount();
    DrawRegisterValues();
    if (TraceShown()) PaintTraceLine(traceRow + 2, ui::AttributeOf(Role::CurrentLine));
    ++traceRow;
}

void StepAndShow() {
    machine::Step();
    if (!runStatus.undefinedOpcode) ShowStep();
}

void StepOver() {
    const uint8_t op = machine::ReadByte(machineState.pc);
    bool callTaken = false;
    if (op == 0xCD || (op & 0xC7) == 0xC4) {  // CALL nn, CALL cc,nn
        const uint16_t callerSP = machineState.sp;
        const auto returnAddress = static_cast<uint16_t>(machineState.pc + 3);
        machine::Step();
        if (machineState.pc != returnAddress && !runStatus.undefinedOpcode) {
            callTaken = true;
            traceRing.recording = false;
            DrawRunStatus();
            // Breakpoints, conditions, HALT and F1/F2 do not count here: only the
            // return to this caller, a non-existent opcode or Esc end the routine.
            KeyPoll poll;
            for (;;) {
                machine::Step();
                if (machineState.pc == returnAddress && machineState.sp == callerSP) break;
                if (runStatus.undefinedOpcode || pendingKey == keys::Esc) break;
                if (poll.KeyReady() && ui::ReadKeyCode() == keys::Esc) break;
            }
            traceRing.recording = true;
        }
    } else {
        machine::Step();
    }
    if (!runStatus.undefinedOpcode || callTaken) ShowStep();
}

void DrawRunStatus() {
    BottomArea.Draw();
    platform::SetActiveRegion(platform::WholeScreen);
    stopHint.Init("Enter", " Останов "_cp866, 5);
    intHint.Init("F1", std::string(" INT=") + ui::FlagDigit(machineState.intLine) + " ", 17);
    nmiHint.Init("F2", std::string(" NMI=") + ui::FlagDigit(machineState.nmiLine) + " ", 27);
    runStatusShown = true;
    shownIntLine = machineState.intLine;
}

void HandleRunKey(uint8_t key) {
    if (key == keys::F1) {
        machine::ToggleIntLine();
        DrawRunStatus();
    } else if (key == keys::F2) {
        machine::ToggleNmiLine();
        DrawRunStatus();
    }
}

void EndRun() {
    running = false;
    const uint16_t distance = RingIndex(traceRing.head - traceRing.traceFirstShown);
    if (distance > ShownTraceEntries) {
        traceRing.traceFirstShown = RingIndex(traceRing.head - ShownTraceEntries);
        traceRow = 20;
    } else {
        traceRow = static_cast<uint8_t>(distance + 2);
    }
    SetStackTopFromSp();
    RefreshMainScreen();
}

void RunFree() {
    if (TraceShown()) PaintTraceLine(traceRow + 1, ui::AttributeOf(Role::Text));
    DrawRunStatus();
    pendingKey = 0;
    running = true;
    // Nothing is drawn here: one step, one combined test of the stop flags (an Esc
    // left by the port prompt among them), and the keyboard every KeyPollInterval
    // steps. The flags are or-ed, not tested one by one, to keep the loop to a
    // single branch per step beside the executor's own.
    unsigned countdown = KeyPollInterval;
    for (;;) {
        machine::Step();
        if (--countdown == 0) [[unlikely]] {
            countdown = KeyPollInterval;
            if (ui::KeyWaiting()) {
                pendingKey = ui::ReadKeyCode();
                if (pendingKey == keys::Enter || pendingKey == keys::Esc) break;
                HandleRunKey(pendingKey);
            }
        }
        if (runStatus.atStop | runStatus.undefinedOpcode | machineState.halted |
            (pendingKey == keys::Esc)) [[unlikely]]
            break;
    }
    EndRun();
}

void ReportStop(int kind, uint16_t savedSP) {
    runStatusShown = false;
    FollowPc();
    if (machineState.sp != savedSP) {
        SetStackTopFromSp();
        DrawStackLines(stackTop);
    }
    pendingKey = 0;
    if (runStatus.atStop && kind != 3) {
        // A condition that holds together with a breakpoint (0x81) names what matched,
        // which tells the user more than the breakpoint notice.
        if (runStatus.stopReason & 0x7F) {
            const int k = runStatus.matchedCondition;
            ShowInfo(std::string("Останов по условию: "_cp866) + ConditionLabels[k] +
                     ConditionText(k));
        } else if (runStatus.stopReason == 0x80) {
            ShowNotice("Останов по контpольной точке"_cp866);
        }
        runStatus.atStop = false;
    }
    if (machineState.halted && kind == 5) ShowInfo("Останов по команде HLT"_cp866);
    if (runStatus.undefinedOpcode) ShowError("Несуществующий код опеpации"_cp866);
}

namespace {

void RunSteps() {
    BottomArea.Activate();
    if (!PromptValue("Количество шагов"_cp866, 4, stepCount)) return;
    pendingKey = 0;
    DrawRunStatus();
    uint16_t done = 0;
    do {
        StepAndShow();
        FollowPc();
        DrawStackLines(stackTop);
        if (files::config.stepDelay) platform::Delay(StepDelayMs);
        if (ui::KeyWaiting()) {
            pendingKey = ui::ReadKeyCode();
            HandleRunKey(pendingKey);
        }
        ++done;
    } while (pendingKey != keys::Enter && pendingKey != keys::Esc && !runStatus.atStop &&
             done != stepCount);
}

void Go() {
    uint16_t start = machineState.pc;
    if (PromptValue("Адpес пуска пpогpаммы"_cp866, 4, start) && start != machineState.pc) {
        machineState.pc = start;
        // A new start address means running from there: a processor still halted
        // from an earlier HALT would otherwise stop at once without a step.
        machineState.halted = false;
        ShowStep();
    }
    RunFree();
}

}  // namespace

void RunCommand(int kind) {
    portsWindowOpen = false;
    uint16_t savedSP = 0;
    PrepareRun(savedSP);
    switch (kind) {
        case 3: StepAndShow(); break;
        case 4: StepOver(); break;
        case 5: Go(); break;
        case 6: RunSteps(); break;
        default: break;
    }
    ReportStop(kind, savedSP);
}

void RunToCursor(uint16_t address) {
    const bool hadBreakpoint = machine::IsBreakpoint(address);
    machine::SetBreakpoint(address, true);
    uint16_t savedSP = 0;
    PrepareRun(savedSP);
    RunFree();
    machine::SetBreakpoint(address, hadBreakpoint);
    if (machineState.pc == address) runStatus.stopReason &= 0x7F;
    ReportStop(5, savedSP);
}

std::string PortPromptTitle(uint16_t pc, uint16_t port) {
    return std::string("Ввод из поpта: PC="_cp866) + ui::WordToHex(pc) + ", " +
           z80text::DisassemblyField(pc) + std::string(";по адpесу="_cp866) + ui::WordToHex(port);
}

uint8_t PromptPortInput(uint16_t port) {
    const uint16_t pc = machineState.pc;
    uint16_t value = machine::ReadPort(port);
    FollowPc();
    DrawRegisterValues();
    PromptValue(PortPromptTitle(pc, port), 2, value);
    DrawRegisterValues();
    if (pendingKey != keys::Esc) pendingKey = 0;
    const auto byte = static_cast<uint8_t>(value);
    machine::WritePort(port, byte);
    return byte;
}

bool PromptInterruptVector(uint16_t& vector) {
    // The prompt's own key never ends a run, but an Esc the port prompt left in this
    // very step still does.
    const uint8_t keyBefore = pendingKey;
    // Enter takes the typed vector; only Esc withdraws the request, so a hot key
    // that closes the prompt lets the prepared vector through.
    PromptValue("Вектоp пpеpывания"_cp866, 4, vector);
    const bool withdrawn = pendingKey == keys::Esc;
    pendingKey = keyBefore;
    return !withdrawn;
}

void ShowInterruptMoment() {
    DrawRegisterValues();
    FollowPc();
    if (runStatusShown && machineState.intLine != shownIntLine) DrawRunStatus();
}

void InstallRunHooks() {
    machine::PortInput = PromptPortInput;
    machine::AcceptInterrupts = machine::AcceptPendingInterrupts;
    machine::AskInterruptVector = PromptInterruptVector;
    machine::ShowInterrupt = ShowInterruptMoment;
    machine::TestStop = TestStopAtPc;
    UpdateConditionsEnabled();
}

}  // namespace screen
