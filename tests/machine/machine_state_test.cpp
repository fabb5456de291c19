#include "machine/machine_state.h"

#include <gtest/gtest.h>

#include <utility>

using namespace machine;

TEST(MachineState, InitialiseMachineSetsStartValues) {
    InitialiseMachine();
    EXPECT_EQ(theMachine.machineState.sp, 0x0002);
    EXPECT_TRUE(theMachine.machineState.intLine);
    EXPECT_TRUE(theMachine.machineState.nmiLine);
    EXPECT_EQ(ReadPort(0x0000), 0xFF);
    EXPECT_EQ(ReadPort(0xFFFF), 0xFF);
    EXPECT_EQ(ReadByte(0x1234), 0x00);
}

TEST(MachineState, WordsWrapAtFFFF) {
    InitialiseMachine();
    WriteWord(0xFFFF, 0x1234);
    EXPECT_EQ(ReadByte(0xFFFF), 0x34);
    EXPECT_EQ(ReadByte(0x0000), 0x12);
    EXPECT_EQ(ReadWord(0xFFFF), 0x1234);
}

TEST(MachineState, FillAcrossPageBoundaryTouchesExactlyTheRange) {
    InitialiseMachine();
    FillMemory(0xAA, 0x1FFE, 0x2001);
    EXPECT_EQ(ReadByte(0x1FFD), 0x00);
    for (uint16_t a = 0x1FFE; a <= 0x2001; ++a) EXPECT_EQ(ReadByte(a), 0xAA) << a;
    EXPECT_EQ(ReadByte(0x2002), 0x00);
}

// Every range operation is total: a start above the end touches nothing.
TEST(MachineState, AReversedRangeFillsNothing) {
    InitialiseMachine();
    const auto memoryBefore = theMachine.memory.bytes;
    const auto portsBefore = theMachine.portSpace.cells;
    for (const auto& [from, to] : {std::pair<uint16_t, uint16_t>{0x0001, 0x0000},
                                   {0xFFFF, 0x0000}, {0x8000, 0x7FFF}}) {
        FillMemory(0xAA, from, to);
        FillPorts(0x55, from, to);
    }
    EXPECT_EQ(theMachine.memory.bytes, memoryBefore);
    EXPECT_EQ(theMachine.portSpace.cells, portsBefore);
}

TEST(MachineState, ClearBreakpointsKeepsNeighbours) {
    InitialiseMachine();
    for (uint16_t a = 0x000F; a <= 0x0013; ++a) SetBreakpoint(a, true);
    ClearBreakpoints(0x0010, 0x0012);
    EXPECT_TRUE(IsBreakpoint(0x000F));
    EXPECT_FALSE(IsBreakpoint(0x0010));
    EXPECT_FALSE(IsBreakpoint(0x0012));
    EXPECT_TRUE(IsBreakpoint(0x0013));
    // A range spanning several map bytes.
    for (uint16_t a = 0x0100; a <= 0x0140; ++a) SetBreakpoint(a, true);
    ClearBreakpoints(0x0103, 0x013C);
    EXPECT_TRUE(IsBreakpoint(0x0102));
    EXPECT_FALSE(IsBreakpoint(0x0103));
    EXPECT_FALSE(IsBreakpoint(0x0120));
    EXPECT_FALSE(IsBreakpoint(0x013C));
    EXPECT_TRUE(IsBreakpoint(0x013D));
}

TEST(MachineState, FlagPackingRules) {
    InitialiseMachine();
    Regs().f = 0xFF;
    UnpackFlags();
    EXPECT_EQ(Regs().f, 0xF7);
    EXPECT_TRUE(Regs().flagS && Regs().flagZ && Regs().flagH && Regs().flagPV && Regs().flagN &&
                Regs().flagC);
    PackFlags();
    EXPECT_EQ(Regs().f, 0xD7);
}

TEST(MachineState, PackFlagsPlacesEverySetOfFlags) {
    InitialiseMachine();
    const uint8_t bits[6] = {0x80, 0x40, 0x10, 0x04, 0x02, 0x01};
    for (int set = 0; set < 64; ++set) {
        RegisterSet& r = Regs();
        uint8_t* flags[6] = {&r.flagS, &r.flagZ, &r.flagH, &r.flagPV, &r.flagN, &r.flagC};
        uint8_t expected = 0;
        for (int k = 0; k < 6; ++k) {
            // Any non-zero byte counts as set, whatever its value.
            *flags[k] = (set >> k) & 1 ? static_cast<uint8_t>(0x01 << ((k + set) % 8)) : 0;
            if ((set >> k) & 1) expected |= bits[k];
        }
        r.f = 0x28;  // bits 5 and 3 must come out clear
        r.a = 0xFF;
        PackFlags();
        EXPECT_EQ(r.f, expected) << set;
        EXPECT_EQ(r.a, 0xFF);
    }
}

TEST(MachineState, EvenParity) {
    EXPECT_TRUE(EvenParity(0x00));
    EXPECT_FALSE(EvenParity(0x01));
    EXPECT_TRUE(EvenParity(0x03));
    EXPECT_FALSE(EvenParity(0x80));
    EXPECT_TRUE(EvenParity(0xFF));
}

TEST(MachineState, TraceRingSaturates) {
    InitialiseMachine();
    for (int n = 0; n < 1100; ++n) RecordTrace({.address = static_cast<uint16_t>(n)});
    EXPECT_EQ(theMachine.traceRing.count, 1023);
    EXPECT_EQ(theMachine.traceRing.head, 76);
}

TEST(MachineState, ExchangeAFTwiceRestoresBothSets) {
    InitialiseMachine();
    Regs().a = 0x12;
    Regs().f = 0x41;
    UnpackFlags();
    theMachine.machineState.registerSets[1].a = 0x34;
    theMachine.machineState.registerSets[1].f = 0x80;
    ExchangeAF();
    EXPECT_EQ(Regs().a, 0x34);
    EXPECT_TRUE(Regs().flagS);
    EXPECT_FALSE(Regs().flagZ);
    ExchangeAF();
    EXPECT_EQ(Regs().a, 0x12);
    EXPECT_EQ(Regs().f, 0x41);
    EXPECT_TRUE(Regs().flagZ && Regs().flagC);
    EXPECT_TRUE(theMachine.machineState.registerSets[1].flagS);
}

// An edit of F or of one flag leaves F and the flag bytes agreeing; the chip
// keeps bits 5 and 3, the documented processor does not.
TEST(FlagEdits, FAndTheFlagBytesAgreeAndBits5And3FollowTheProcessor) {
    struct Case {
        const char* what;
        bool silicon;
        uint8_t f;
        int flag;  // -1: F typed whole
        bool on;
        uint8_t expectedF;
    } const cases[] = {
        {"F typed, documented: bit 3 goes, bit 5 waits for the next instruction", false, 0xFF, -1,
         false, 0xF7},
        {"F typed, silicon: as typed", true, 0xFF, -1, false, 0xFF},
        {"C switched off, documented", false, 0xFF, 5, false, 0xD6},
        {"C switched off, silicon keeps 5 and 3", true, 0xFF, 5, false, 0xFE},
        {"S switched on over nothing", false, 0x00, 0, true, 0x80},
    };
    for (const Case& c : cases) {
        RegisterSet s{};
        const Mode mode = c.silicon ? Mode::Silicon : Mode::Documented;
        EditF(s, c.f, mode);
        if (c.flag >= 0) EditFlag(s, c.flag, c.on, mode);
        EXPECT_EQ(s.f, c.expectedF) << c.what;
        const uint8_t bytes[] = {s.flagS, s.flagZ, s.flagH, s.flagPV, s.flagN, s.flagC};
        const int bit[] = {7, 6, 4, 2, 1, 0};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(bytes[k] != 0, ((s.f >> bit[k]) & 1) != 0) << c.what << k;
            EXPECT_EQ(FlagOf(s, k), bytes[k] != 0) << c.what << k;
        }
    }
}
