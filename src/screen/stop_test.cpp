/*
 * Decides after a step whether the run stops, and records why. TestStopAtPc scans the condition
 * table only while the flag from UpdateConditionsEnabled is set, so that flag must be recomputed
 * whenever an entry is switched on or off. ConditionRegister supplies the live value for each
 * enabled entry.
 */
#include "screen/stop_test.h"

#include "files/config_record.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "ui/hex_text.h"

namespace screen {

void UpdateConditionsEnabled() {
    conditionsEnabled = false;
    for (const files::BreakCondition& c : files::config.breakConditions)
        if (c.enabled) conditionsEnabled = true;
}

std::string ConditionText(int index) {
    const files::BreakCondition& c = files::config.breakConditions[static_cast<std::size_t>(index)];
    return c.kind == files::BreakWord ? ui::WordToHex(c.value)
                                      : ui::ByteToHex(static_cast<uint8_t>(c.value));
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
    // Bit 7 stands for a breakpoint and bit 0 for a condition: 80h, 01h, or 81h when both hold.
    // Assigning here also clears the previous step's reason before the early return.
    s.stopReason = static_cast<uint8_t>(breakpoint << 7);
    if (!conditionsEnabled) return;
    for (int k = 0; k < files::BreakConditionCount; ++k) {
        const files::BreakCondition& c = files::config.breakConditions[static_cast<std::size_t>(k)];
        if (!c.enabled) continue;
        // A byte entry compares the low bytes only, whatever register it names.
        const uint16_t mask = c.kind == files::BreakWord ? 0xFFFF : 0x00FF;
        // A byte entry of 34h on SP matches SP = 1234h; a word entry needs all 16 bits equal.
        if ((ConditionRegister(k) & mask) != (c.value & mask)) continue;
        s.atStop = true;
        s.stopReason = static_cast<uint8_t>(s.stopReason + 1);
        // Keeps its old value when nothing matches, so it counts only with bit 0 of stopReason
        // set.
        s.matchedCondition = static_cast<uint8_t>(k);
        return;
    }
}

}  // namespace screen
