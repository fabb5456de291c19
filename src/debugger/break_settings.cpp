#include "debugger/break_settings.h"

#include "machine/machine_state.h"

namespace debugger {

bool AnyConditionEnabled(const BreakSettings& settings) {
    for (const BreakCondition& c : settings.conditions)
        if (c.enabled) return true;
    return false;
}

machine::StopConditions StopConditionsOf(const BreakSettings& settings) {
    machine::StopConditions conditions;
    for (int k = 0; k < BreakConditionCount; ++k) {
        const BreakCondition& c = settings.conditions[static_cast<std::size_t>(k)];
        if (c.enabled) conditions.Add(k, IsWordCondition(k), c.value);
    }
    return conditions;
}

uint16_t ConditionRegister(int index) {
    return machine::ConditionRegisterValue(index);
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
        table[static_cast<std::size_t>(k)] = {.enabled = static_cast<uint8_t>(c.enabled),
                                              .kind = files::BreakKindOf(k),
                                              .value = c.value};
    }
}

}  // namespace debugger
