// The check that two runs left the same machine: processor, memory, ports, clock
// count, trace and run status (everything a step can change or a window show).
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "machine/machine_state.h"

// The checks are EXPECTs, so one call reports every field that differs instead of stopping at the
// first. Fields are named one by one, so a new member of the machine goes unchecked until it is
// added here.
inline void ExpectSameMachine(const machine::Machine& a, const machine::Machine& b) {
    const machine::MachineState& x = a.machineState;
    const machine::MachineState& y = b.machineState;
    // Compares raw bytes, both the packed F and the separate flag bytes. Two runs that hold a set
    // flag as different non-zero values therefore count as different.
    EXPECT_EQ(std::memcmp(x.registerSets, y.registerSets, sizeof x.registerSets), 0);
    EXPECT_EQ(x.sp, y.sp);
    EXPECT_EQ(x.ix, y.ix);
    EXPECT_EQ(x.iy, y.iy);
    EXPECT_EQ(x.pc, y.pc);
    EXPECT_EQ(x.i, y.i);
    EXPECT_EQ(x.r, y.r);
    EXPECT_EQ(x.interruptMode, y.interruptMode);
    EXPECT_EQ(x.iff1, y.iff1);
    EXPECT_EQ(x.iff2, y.iff2);
    EXPECT_EQ(x.halted, y.halted);
    EXPECT_EQ(x.intLine, y.intLine);
    EXPECT_EQ(x.nmiLine, y.nmiLine);
    EXPECT_EQ(x.nmiRequest, y.nmiRequest);
    EXPECT_EQ(x.interruptVector, y.interruptVector);
    // Comparing inside EXPECT_TRUE keeps the contents out of the failure message, which says only
    // that they differ.
    EXPECT_TRUE(a.memory.bytes == b.memory.bytes);
    EXPECT_TRUE(a.portSpace.cells == b.portSpace.cells);
    EXPECT_EQ(a.tStateCounter, b.tStateCounter);
    EXPECT_TRUE(a.traceRing.entries == b.traceRing.entries);
    EXPECT_EQ(a.traceRing.head, b.traceRing.head);
    EXPECT_EQ(a.traceRing.count, b.traceRing.count);
    EXPECT_EQ(a.traceRing.recorded, b.traceRing.recorded);
    EXPECT_EQ(a.traceRing.recording, b.traceRing.recording);
    EXPECT_EQ(a.runStatus.undefinedOpcode, b.runStatus.undefinedOpcode);
    EXPECT_EQ(a.runStatus.atStop, b.runStatus.atStop);
    EXPECT_EQ(a.runStatus.stopReason, b.runStatus.stopReason);
    EXPECT_EQ(a.runStatus.matchedCondition, b.runStatus.matchedCondition);
}
