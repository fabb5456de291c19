// Where a run stops besides its own end: the breakpoints (kept in the machine)
// and the eleven register conditions, tested after every step.
#pragma once

#include <array>
#include <cstdint>

#include "files/config_record.h"
#include "machine/batch.h"

namespace debugger {

// Entries 0-7 compare the low byte of F, A, C, B, E, D, L, H; entries 8-10
// compare all of SP, IX, IY.
using files::BreakConditionCount;
constexpr bool IsWordCondition(int index) {
    return files::BreakKindOf(index) == files::BreakWord;
}

struct BreakCondition {
    bool enabled = false;
    uint16_t value = 0;
};

struct BreakSettings {
    std::array<BreakCondition, BreakConditionCount> conditions{};
};

bool AnyConditionEnabled(const BreakSettings& settings);
// The conditions that are on, for the machine's stop test.
machine::StopConditions StopConditionsOf(const BreakSettings& settings);
// The current set's register (or SP, IX, IY) that entry index compares.
uint16_t ConditionRegister(int index);
// Between the settings and the record's 44-byte table (the configuration record
// keeps the debugger's conditions between sessions).
BreakSettings LoadBreakSettings(const files::BreakConditionTable& table);
void StoreBreakSettings(const BreakSettings& settings, files::BreakConditionTable& table);

}  // namespace debugger
