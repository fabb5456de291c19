#include "screen/profile_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "debugger/debugger.h"
#include "debugger/profile_report.h"
#include "platform/cp866.h"
#include "platform/keys.h"
#include "screen/layout.h"
#include "screen/program_window.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace screen {

namespace keys = platform::keys;
using platform::operator""_cp866;

namespace {

// Inside the frame (rows 2 to 18): the header, 14 routines, the totals and the keys.
constexpr int HeaderRow = 2;
constexpr int FirstRow = 3;
constexpr int Rows = 14;
constexpr int Width = 51;

std::string RightAligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// The columns: name, calls, clock states with the calls, their share of the
// whole, its own clock states.
std::string Columns(std::string name, std::string calls, std::string inclusive, std::string share,
                    std::string self) {
    name.resize(10, ' ');
    std::string line = name + RightAligned(calls, 7) + RightAligned(inclusive, 13) +
                       RightAligned(share, 6) + RightAligned(self, 13);
    line.resize(static_cast<std::size_t>(Width), ' ');
    return line;
}

std::string RoutineLine(const debugger::Routine& r, uint64_t total) {
    const uint64_t share = total ? r.inclusiveTStates * 100 / total : 0;
    return Columns(r.name, std::to_string(r.calls), std::to_string(r.inclusiveTStates),
                   std::to_string(share) + "%", std::to_string(r.selfTStates));
}

// The routines, the costliest with what they called first, then by their own cost.
std::vector<debugger::Routine> RankedRoutines(const debugger::Profile& profile,
                                              const z80text::SymbolTable& labels) {
    std::vector<debugger::Routine> routines =
        debugger::RoutinesOf(profile,
                             debugger::LayoutOfLabels(labels, profile.Origin().value_or(0)))
            .routines;
    std::stable_sort(routines.begin(), routines.end(),
                     [](const debugger::Routine& a, const debugger::Routine& b) {
                         if (a.inclusiveTStates != b.inclusiveTStates)
                             return a.inclusiveTStates > b.inclusiveTStates;
                         return a.selfTStates > b.selfTStates;
                     });
    return routines;
}

void DrawRoutines(const std::vector<debugger::Routine>& routines, uint64_t total) {
    for (int k = 0; k < Rows; ++k) {
        const int index = profileView.top + k;
        const bool shown = index < static_cast<int>(routines.size());
        ui::SetColours(shown && index == profileView.cursor ? Role::CurrentLine : Role::Text);
        ui::WriteAt(2, FirstRow + k,
                    shown ? RoutineLine(routines[static_cast<std::size_t>(index)], total)
                          : std::string(static_cast<std::size_t>(Width), ' '));
    }
}

}  // namespace

uint8_t RunProfileWindow(debugger::Debugger& d) {
    ui::WindowLayout layout = ScreenLayout[MemoryRow];
    layout.title.Assign("Пpофиль"_cp866);
    ui::Window profileWindow;
    profileWindow.Init(layout);
    if (!profileWindow.Open()) return 0;
    const debugger::Profile& profile = d.CurrentProfile();
    const std::vector<debugger::Routine> routines = RankedRoutines(profile, d.Labels());
    const machine::AddressCost total = profile.Total();
    ui::SetColours(Role::Header);
    ui::WriteAt(2, HeaderRow,
                Columns(std::string("Подпpогp."_cp866), std::string("вызовы"_cp866),
                        std::string("с вызовами"_cp866), std::string("доля"_cp866),
                        std::string("свои"_cp866)));
    ui::SetColours(Role::Title);
    ui::WriteAt(2, FirstRow + Rows,
                std::string("Всего тактов: "_cp866) + std::to_string(total.tStates) +
                    std::string(", команд: "_cp866) + std::to_string(total.instructions));
    ui::WriteAt(2, FirstRow + Rows + 1, "Enter - подпpогpамма в окне пpогpаммы, Esc - выход"_cp866);
    const int count = static_cast<int>(routines.size());
    if (count == 0) {
        ui::SetColours(Role::Text);
        ui::WriteAt(2, FirstRow, "Пpофиль пуст: запустите пpогpамму (Go)"_cp866);
    }
    profileView.cursor = std::clamp(profileView.cursor, 0, std::max(count - 1, 0));
    uint8_t key = 0;
    for (;;) {
        if (count > 0) {
            profileView.top = std::clamp(profileView.top, std::max(profileView.cursor - Rows + 1, 0),
                                         profileView.cursor);
            DrawRoutines(routines, total.tStates);
        }
        key = ui::ReadKeyCode();
        if (key == keys::Esc || IsGlobalHotKey(key)) break;
        if (key == keys::Enter && count > 0) {
            session.viewAddress = routines[static_cast<std::size_t>(profileView.cursor)].start;
            key = keys::Alt3;
            break;
        }
        if (count == 0) continue;
        if (key == keys::Up) profileView.cursor = std::max(profileView.cursor - 1, 0);
        if (key == keys::Down) profileView.cursor = std::min(profileView.cursor + 1, count - 1);
        if (key == keys::PgUp) profileView.cursor = std::max(profileView.cursor - Rows, 0);
        if (key == keys::PgDn) profileView.cursor = std::min(profileView.cursor + Rows, count - 1);
        if (key == keys::Home) profileView.cursor = 0;
        if (key == keys::End) profileView.cursor = count - 1;
    }
    profileWindow.Close();
    if (key == keys::Alt3) {
        // The listing starts afresh at the routine, its first line under the cursor.
        listingView.stale = true;
        RefreshListing(d);
    }
    return key == keys::Esc ? 0 : key;
}

}  // namespace screen
