#include "screen/run_control.h"

#include <string>

#include "debugger/break_settings.h"
#include "debugger/memory_watches.h"
#include "debugger/run_loops.h"
#include "debugger/step_history.h"
#include "files/config_record.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "screen/breakpoint_window.h"
#include "screen/dialogs.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/registers_window.h"
#include "screen/session.h"
#include "screen/stack_window.h"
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

constexpr unsigned StepDelayMs = 200;

ui::KeyHint stopHint;
ui::KeyHint intHint;
ui::KeyHint nmiHint;
ui::KeyHint pauseHint;

}  // namespace

void PrepareRun(uint16_t& savedSP) {
    savedSP = machineState.sp;
    runStatus.atStop = false;
    // A stale report from an earlier run must not come back when this command runs
    // nothing (Nstep cancelled); a step on such an opcode sets it again.
    runStatus.undefinedOpcode = false;
    runView.recordedAtStart = traceRing.recorded;
    const uint16_t firstBefore = traceView.traceFirstShown;
    ShowNewestTrace();
    if (traceView.traceFirstShown != firstBefore) DrawTraceWindow();
}

void ShowStep() {
    FollowTraceHead();
    DrawTraceWindow();
    DrawClockCount();
    DrawRegistersWindow();
}

void StepAndShow() {
    debugger::StepOnce(RunCallbacks());
    if (!runStatus.undefinedOpcode) ShowStep();
}

void StepOver() {
    bool callTaken = false;
    debugger::StepOver(OverCallbacks(), callTaken);
    if (!runStatus.undefinedOpcode || callTaken) ShowStep();
}

void DrawRunStatus() {
    BottomArea.Draw();
    platform::SetActiveRegion(platform::WholeScreen);
    stopHint.Init("Enter", " Останов "_cp866, 5);
    intHint.Init("F1", std::string(" INT=") + ui::FlagDigit(machineState.intLine) + " ", 17);
    nmiHint.Init("F2", std::string(" NMI=") + ui::FlagDigit(machineState.nmiLine) + " ", 27);
    if (runView.stepping)
        pauseHint.Init("F5", std::string(" Пауза="_cp866) + ui::FlagDigit(files::config.stepDelay) + " ",
                       37);
    runView.runStatusShown = true;
    runView.shownIntLine = machineState.intLine;
}

void HandleRunKey(uint8_t key) {
    if (key == keys::F1) {
        machine::ToggleIntLine();
        DrawRunStatus();
    } else if (key == keys::F2) {
        machine::ToggleNmiLine();
        DrawRunStatus();
    } else if (key == keys::F5 && runView.stepping) {
        // Kept for the next N-step run of the session; every start switches it on again.
        files::config.stepDelay = !files::config.stepDelay;
        DrawRunStatus();
    }
}

void StartFreeRun() {
    runView.running = true;
    DrawTraceWindow();
}

void EndRun() {
    runView.running = false;
    // The ring may have gone round whole times, which its positions cannot show:
    // a run that recorded more than the window holds ends on the newest entries.
    if (traceRing.recorded - runView.recordedAtStart > static_cast<uint32_t>(TraceLineCount))
        ShowNewestTrace();
    FollowTraceHead();
    SetStackTopFromSp();
    RefreshMainScreen();
}

void RunFree() {
    StartFreeRun();
    debugger::RunFree(RunCallbacks());
    EndRun();
}

uint8_t ReportStop(RunKind kind, uint16_t savedSP) {
    runView.runStatusShown = false;
    if (machineState.sp != savedSP) SetStackTopFromSp();
    FollowPc();
    uint8_t key = 0;
    if (runStatus.atStop && kind != RunKind::Step) {
        // A condition that holds together with a breakpoint (0x81) names what matched,
        // which tells the user more than the breakpoint notice.
        if (runStatus.stopReason & 0x7F) {
            const int k = runStatus.matchedCondition;
            key = ShowInfo(std::string("Останов по условию: "_cp866) + ConditionLabels[k] +
                     ConditionText(k));
        } else if (runStatus.stopReason == 0x80) {
            key = ShowNotice("Останов по контpольной точке"_cp866);
        }
        runStatus.atStop = false;
    }
    if (debugger::runState.watchStop && kind != RunKind::Step) {
        const debugger::WatchHit& hit = debugger::watchHit;
        key = ShowInfo(std::string("Останов по изменению памяти: адpес "_cp866) + ui::WordToHex(hit.address) +
                 std::string(", было "_cp866) + ui::ByteToHex(hit.before) +
                 std::string(", стало "_cp866) + ui::ByteToHex(hit.after));
    }
    if (machineState.halted && (kind == RunKind::Go || kind == RunKind::StepOut))
        key = ShowInfo("Останов по команде HLT"_cp866);
    if (runStatus.undefinedOpcode) key = ShowError("Несуществующий код опеpации"_cp866);
    return key;
}

namespace {

// After each of the N steps: the windows follow, the pause, and a look at the keys.
bool ShowNextOfSteps() {
    if (!runStatus.undefinedOpcode) ShowStep();
    FollowPc();
    if (files::config.stepDelay) platform::Delay(StepDelayMs);
    if (!ui::KeyWaiting()) return false;
    const uint8_t key = ui::ReadKeyCode();
    HandleRunKey(key);
    return key == keys::Enter || key == keys::Esc;
}

// The count prompt's key when it was not confirmed (nothing ran), else 0.
uint8_t RunSteps() {
    BottomArea.Activate();
    const DialogResult count = PromptValue("Количество шагов"_cp866, 4, runView.stepCount);
    if (!count) return count.key;
    runView.stepping = true;
    DrawRunStatus();
    debugger::RunSteps(runView.stepCount, RunCallbacks(), ShowNextOfSteps);
    runView.stepping = false;
    return 0;
}

// A step that finds the processor halted runs nothing until an interrupt comes:
// say so, instead of a step that seems to do nothing. Returns the box's key, 0
// when there was none.
uint8_t Step() {
    const bool halted = machineState.halted;
    StepAndShow();
    if (!halted || !machineState.halted) return 0;
    const uint8_t key =
        ShowInfo("Пpоцессоp ждет пpеpывания после HALT (F1 - INT, F2 - NMI)"_cp866);
    // The box's own key may already give the interrupt the next step takes.
    if (key == keys::F1) machine::ToggleIntLine();
    if (key == keys::F2) machine::ToggleNmiLine();
    DrawRegisterValues();
    return key;
}

// The run to the routine's return, drawn as Go's.
void StepOut() {
    StartFreeRun();
    debugger::StepOut(RunCallbacks());
    EndRun();
}

// Undoes the newest recorded step; the windows show the state before it.
// Returns the key of the box that says there is none, else 0.
uint8_t StepBack() {
    debugger::runState.watchStop = false;
    if (!debugger::StepBack())
        return ShowInfo("Шаг назад невозможен: нет шагов после загpузки, сбpоса или пpавки"_cp866);
    ShowNewestTrace();
    SetStackTopFromSp();
    RefreshMainScreen();
    return 0;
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

uint8_t RunCommand(RunKind kind) {
    session.portsWindowOpen = false;
    uint16_t savedSP = 0;
    PrepareRun(savedSP);
    uint8_t key = 0;
    switch (kind) {
        case RunKind::Step: key = Step(); break;
        case RunKind::Over: StepOver(); break;
        case RunKind::Go: Go(); break;
        case RunKind::Nstep: key = RunSteps(); break;
        case RunKind::StepOut: StepOut(); break;
        case RunKind::StepBack: key = StepBack(); break;
    }
    // N steps draw the count before their last step ends; the cost comes after.
    DrawClockCount();
    // A stop box comes later than the command's own box, so its key wins.
    const uint8_t stopKey = ReportStop(kind, savedSP);
    return stopKey != 0 ? stopKey : key;
}

uint8_t RunToCursor(uint16_t address) {
    uint16_t savedSP = 0;
    PrepareRun(savedSP);
    StartFreeRun();
    debugger::RunTo(address, RunCallbacks());
    EndRun();
    return ReportStop(RunKind::Go, savedSP);
}

std::string PortPromptTitle(uint16_t pc, uint16_t port) {
    return std::string("Ввод из поpта: PC="_cp866) + ui::WordToHex(pc) + ", " +
           z80text::DisassemblyField(pc, session.symbolsShown) + std::string(";по адpесу="_cp866) + ui::WordToHex(port);
}

uint8_t PromptPortInput(uint16_t port) {
    const uint16_t pc = machineState.pc;
    uint16_t value = machine::ReadPort(port);
    FollowPc();
    DrawRegisterValues();
    const DialogResult answer = PromptValue(PortPromptTitle(pc, port), 2, value);
    DrawRegisterValues();
    if (answer.key == keys::Esc) debugger::RequestStop();
    const auto byte = static_cast<uint8_t>(value);
    machine::WritePort(port, byte);
    return byte;
}

bool PromptInterruptVector(uint16_t& vector) {
    // Enter takes the typed vector; only Esc withdraws the request, so a hot key
    // that closes the prompt lets the prepared vector through. The prompt's key
    // never ends the run.
    return PromptValue("Вектоp пpеpывания"_cp866, 4, vector).key != keys::Esc;
}

void ShowInterruptMoment() {
    DrawRegisterValues();
    FollowPc();
    if (runView.runStatusShown && machineState.intLine != runView.shownIntLine) DrawRunStatus();
}

namespace {

// The free run's look at the keyboard: Enter and Esc end it, F1 and F2 change
// the interrupt lines.
bool PollRunKeys() {
    if (!ui::KeyWaiting()) return false;
    const uint8_t key = ui::ReadKeyCode();
    if (key == keys::Enter || key == keys::Esc) return true;
    HandleRunKey(key);
    return false;
}

// Over's routine: only Esc ends it.
bool PollOverKeys() {
    return ui::KeyWaiting() && ui::ReadKeyCode() == keys::Esc;
}

}  // namespace

debugger::RunCallbacks RunCallbacks() {
    return {.portInput = PromptPortInput,
            .askInterruptVector = PromptInterruptVector,
            .showInterrupt = ShowInterruptMoment,
            .pollKeys = PollRunKeys,
            .longRunStarted = DrawRunStatus};
}

debugger::RunCallbacks OverCallbacks() {
    debugger::RunCallbacks callbacks = RunCallbacks();
    callbacks.pollKeys = PollOverKeys;
    return callbacks;
}

}  // namespace screen
