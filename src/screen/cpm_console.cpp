#include "screen/cpm_console.h"

#include <algorithm>
#include <utility>

#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "screen/main_screen.h"
#include "ui/keyboard.h"
#include "z80text/symbol_table.h"

namespace screen {

namespace keys = platform::keys;

namespace {

constexpr uint8_t Cr = 0x0D, Lf = 0x0A, Backspace = 0x08, Tab = 0x09;

void ScrollConsole() {
    CpmConsole& c = cpmConsole;
    for (std::size_t r = 1; r < c.text.size(); ++r) c.text[r - 1] = c.text[r];
    c.text.back().fill(' ');
}

void DrawConsole() {
    const CpmConsole& c = cpmConsole;
    const uint8_t attribute = platform::MakeAttribute(7, 0);
    for (int r = 0; r < platform::ScreenRows; ++r)
        for (int k = 0; k < platform::ScreenColumns; ++k)
            platform::screen.At(k + 1, r + 1) = {c.text[r][k], attribute};
    platform::SetActiveRegion(platform::WholeScreen);
    platform::SetCursor(c.column + 1, c.row + 1);
    platform::ShowCursor(true);
}

void ShowConsole() {
    if (!cpmConsole.shown) {
        cpmConsole.shown = true;
        DrawConsole();
    }
}

// The console as a plain terminal: CR, LF, backspace, tab stops of 8, the
// rest of the control characters left out, a full line wrapping.
void ConsoleWrite(uint8_t byte) {
    CpmConsole& c = cpmConsole;
    auto newLine = [&]() {
        if (++c.row == platform::ScreenRows) {
            ScrollConsole();
            c.row = platform::ScreenRows - 1;
        }
    };
    if (byte == Cr) {
        c.column = 0;
    } else if (byte == Lf) {
        newLine();
    } else if (byte == Backspace) {
        if (c.column > 0) --c.column;
    } else if (byte == Tab) {
        c.column = std::min(platform::ScreenColumns - 1, (c.column / 8 + 1) * 8);
    } else if (byte >= 0x20) {
        if (c.column == platform::ScreenColumns) {
            c.column = 0;
            newLine();
        }
        c.text[c.row][c.column++] = byte;
    }
    if (c.shown) DrawConsole();
}

// A key for the program, typed on the user screen; Esc stops the run, and
// keys that are no characters are left out.
int ConsoleRead() {
    if (!cpmConsole.typeAhead.empty()) {
        const uint8_t key = static_cast<uint8_t>(cpmConsole.typeAhead.front());
        cpmConsole.typeAhead.erase(0, 1);
        return key;
    }
    ShowConsole();
    for (;;) {
        const uint8_t key = ui::ReadKeyCode();
        if (key == keys::Esc) return cpm::StopAsked;
        if (key < 0x80) return key;
    }
}

cpm::InputState ConsoleStatus() {
    return !cpmConsole.typeAhead.empty() || ui::KeyWaiting() ? cpm::InputState::waiting
                                                              : cpm::InputState::none;
}

// Keys no program could take in a run are left to the run: the type-ahead of
// a CP/M console holds a line's worth at most.
constexpr std::size_t TypeAheadRoom = 128;

}  // namespace

bool IsCpmProgramName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& ch : extension)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return extension == ".COM";
}

files::LoadResult LoadCpmProgram(debugger::Debugger& d, const std::filesystem::path& path) {
    cpmConsole = {};
    auto machine =
        std::make_unique<cpm::CpmMachine>(cpm::Console{ConsoleRead, ConsoleStatus, ConsoleWrite});
    if (!machine->Load(path.string(), true, d.Labels()).empty() || !machine->Prepare({}).empty()) {
        d.SetTraps({});
        return {.outcome = files::LoadOutcome::cannotOpen};
    }
    d.SetTraps(cpm::CpmMachine::TrapAddresses());
    const files::ProgramRange range = machine->LoadedRange();
    cpmConsole.machine = std::move(machine);
    return {.outcome = files::LoadOutcome::loaded,
            .range = range,
            .symbols = d.Labels().count};
}

void ForgetCpmProgram(debugger::Debugger& d) {
    cpmConsole = {};
    d.SetTraps({});
}

void RestartCpmProgram(debugger::Debugger& d) {
    if (!cpmConsole.machine) return;
    cpmConsole.machine->Restart();
    // The reset cleared no mark, but a machine set up afresh has none.
    d.SetTraps(cpm::CpmMachine::TrapAddresses());
}

bool TypeAheadForCpm(uint8_t key) {
    if (!cpmConsole.machine || key == keys::Esc || key >= 0x80) return false;
    if (cpmConsole.typeAhead.size() < TypeAheadRoom) cpmConsole.typeAhead += static_cast<char>(key);
    return true;
}

bool AnswerCpmTrap(void*, uint16_t pc) {
    if (!cpmConsole.machine) return false;
    cpm::TrapOutcome outcome = cpmConsole.machine->Arrive(pc);
    if (outcome.ending == cpm::Ending::none) return false;
    cpmConsole.callPending = outcome.ending == cpm::Ending::stopAsked;
    cpmConsole.ending = std::move(outcome);
    return true;
}

bool AnswerPendingCpmCall() {
    const uint16_t pc = machine::theMachine.machineState.pc;
    const bool pending = std::exchange(cpmConsole.callPending, false);
    // Sent elsewhere since (a start address typed, an edit of PC): no call to make.
    if (!pending || !cpmConsole.machine || !cpm::CpmMachine::IsTrap(pc)) return false;
    return AnswerCpmTrap(nullptr, pc);
}

std::string CpmEndingText() {
    using platform::operator""_cp866;
    if (!cpmConsole.ending) return "";
    const cpm::TrapOutcome outcome = *cpmConsole.ending;
    cpmConsole.ending.reset();
    switch (outcome.ending) {
        case cpm::Ending::none:
        case cpm::Ending::stopAsked: return "";
        case cpm::Ending::programEnded:
            return std::string("Конец пpогpаммы CP/M: "_cp866) + outcome.message;
        default: return std::string("Останов CP/M: "_cp866) + outcome.message;
    }
}

uint8_t ShowUserScreen(debugger::Debugger& d) {
    cpmConsole.shown = false;
    ShowConsole();
    const uint8_t key = ui::ReadKeyCode();
    LeaveUserScreen(d);
    return key;
}

void LeaveUserScreen(debugger::Debugger& d) {
    if (!cpmConsole.shown) return;
    cpmConsole.shown = false;
    RefreshMainScreen(d);
}

}  // namespace screen
