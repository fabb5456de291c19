#include "debugger/break_settings.h"

#include "debugger/run_loops.h"
#include "machine/machine_state.h"

namespace debugger {

bool AnyConditionEnabled(const BreakSettings& settings) {
    for (const BreakCondition& c : settings.conditions)
        if (c.enabled) return true;
    return false;
}

uint16_t ConditionRegister(int index) {
    const machine::RegisterSet& r = machine::Regs();
    switch (index) {
        case 0: return r.f;
        case 1: return r.a;
        case 2: return r.c;
        case 3: return r.b;
        case 4: return r.e;
        case 5: return r.d;
        case 6: return r.l;
        case 7: return r.h;
        case 8: return machine::machineState.sp;
        case 9: return machine::machineState.ix;
        default: return machine::machineState.iy;
    }
}

void TestStopAtPc() {
    machine::RunStatus& s = machine::runStatus;
    const bool breakpoint = machine::IsBreakpoint(machine::machineState.pc);
    s.atStop = breakpoint;
    s.stopReason = static_cast<uint8_t>(breakpoint << 7);
    if (!runState.conditionsEnabled) return;
    for (int k = 0; k < BreakConditionCount; ++k) {
        const BreakCondition& c = breakSettings.conditions[static_cast<std::size_t>(k)];
        if (!c.enabled) continue;
        // A byte entry compares the low bytes only, whatever register it names.
        const uint16_t mask = IsWordCondition(k) ? 0xFFFF : 0x00FF;
        if ((ConditionRegister(k) & mask) != (c.value & mask)) continue;
        s.atStop = true;
        s.stopReason = static_cast<uint8_t>(s.stopReason + 1);
        s.matchedCondition = static_cast<uint8_t>(k);
        return;
    }
}

BreakSettings LoadBreakSettings(const files::BreakConditionTable& table) {
    BreakSettings settings;
    for (int k = 0; k < BreakConditionCount; ++k) {
        const files::BreakCondition& c = table[static_cast<std::size_t>(k)];
        settings.conditions[static_cast<std::size_t>(k)] = {.enabled = c.enabled != 0,
                                                            .value = c.value};
    }
    return settings;
}

void StoreBreakSettings(const BreakSettings& settings, files::BreakConditionTable& table) {
    for (int k = 0; k < BreakConditionCount; ++k) {
        const BreakCondition& c = settings.conditions[static_cast<std::size_t>(k)];
        table[static_cast<std::size_t>(k)] = {
            .enabled = static_cast<uint8_t>(c.enabled), .kind = files::BreakKindOf(k), .value = c.value};
    }
}

}  // namespace debugger
