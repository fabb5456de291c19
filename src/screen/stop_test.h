// The stop test at the end of every step: a breakpoint at the new PC, or the
// first of the eleven register conditions that holds. The conditions live in the
// configuration record, so they are the ones saved at the last exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

// True when at least one condition is on; the test skips the table otherwise.
// Recomputed after the configuration is read and when the condition window closes.
inline bool conditionsEnabled = false;

// The labels the condition window shows and the stop message quotes, by entry.
inline constexpr std::array<const char*, 11> ConditionLabels = {
    "PSW=", "ACC=", "  C=", "  B=", "  E=", "  D=", "  L=", "  H=", " SP=", " IX=", " IY="};

void UpdateConditionsEnabled();
// The entry's value as 4 hexadecimal digits for a word entry, 2 (its low byte) otherwise.
std::string ConditionText(int index);
// The register of set 0 that entry index compares.
uint16_t ConditionRegister(int index);
// Sets atStop, stopReason and matchedCondition for the PC the step reached.
// Installed as machine::TestStop.
void TestStopAtPc();

}  // namespace screen
