// The block memory operations without a screen: move through any overlap and
// the pattern search with its range rules.
#include "debugger/memory_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine_state.h"
#include "support/memory_pattern.h"

namespace {

using namespace machine;

using test_support::MemorySnapshot;
using test_support::WriteCounting;

TEST(MoveMemory, BlocksArriveIntactWhateverTheOverlap) {
    struct Case {
        uint16_t start, end, destination;
    } const cases[] = {
        {0x1000, 0x100F, 0x1008},  // 8 upwards, overlapping
        {0x1000, 0x100F, 0x0FF8},  // 8 downwards, overlapping
        {0x1000, 0x100F, 0x2000},  // apart
        {0x1000, 0x100F, 0x1000},  // onto itself
        {0xFFF0, 0xFFFF, 0xFFF8},  // the destination runs past FFFF into 0000
        {0x0000, 0x00FF, 0xFFF0},  // wrapped destination lying just below the source
        {0x0000, 0xFFFF, 0x0001},  // all of memory, one address on
        {0x1234, 0x1234, 0xFFFF},  // a single byte
    };
    for (const Case& c : cases) {
        InitialiseMachine();
        WriteCounting(0x0000, 0x10000);
        const auto before = MemorySnapshot();
        debugger::MoveMemory(c.start, c.end, c.destination);
        const uint32_t length = static_cast<uint32_t>(c.end - c.start) + 1;
        auto expected = before;
        for (uint32_t i = 0; i < length; ++i)
            expected[static_cast<uint16_t>(c.destination + i)] =
                before[static_cast<uint16_t>(c.start + i)];
        const auto after = MemorySnapshot();
        int wrong = 0;
        for (uint32_t a = 0; a < 0x10000; ++a) wrong += after[a] != expected[a];
        EXPECT_EQ(wrong, 0) << std::hex << c.start << "-" << c.end << " to " << c.destination;
    }
}

TEST(MoveMemory, AReversedRangeMovesNothing) {
    for (const auto& [start, end] : {std::pair<uint16_t, uint16_t>{0x0001, 0x0000},
                                     {0xFFFF, 0x0000}, {0x9000, 0x1000}}) {
        InitialiseMachine();
        WriteCounting(0x0000, 0x10000);
        const auto before = MemorySnapshot();
        debugger::MoveMemory(start, end, 0x4000);
        EXPECT_EQ(MemorySnapshot(), before) << start << "-" << end;
    }
}

TEST(PatternBytes, DigitsInPairsFromTheLeft) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"3E 0 1", {0x3E, 0x01}},
        {"3E01", {0x3E, 0x01}},
        {"ABC", {0xAB, 0x0C}},
        {"12 3", {0x12, 0x03}},
        {"c3", {0xC3}},
        {"F", {0x0F}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        const debugger::SearchBytes p = debugger::PatternBytes(c.text);
        EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin(), p.bytes.begin() + p.count), c.bytes)
            << c.text;
    }
    // 72 digits, the longest text the field takes, make 36 bytes.
    EXPECT_EQ(debugger::PatternBytes(std::string(72, '9')).count, 36);
}

TEST(FindPattern, CandidatesLieWhollyInsideTheRange) {
    InitialiseMachine();
    WriteByte(0xFFFF, 0xC3);
    WriteByte(0x2000, 0x12);
    WriteByte(0x2001, 0x34);
    const auto c3 = debugger::PatternBytes("C3");
    const auto pair = debugger::PatternBytes("1234");
    struct Case {
        const debugger::SearchBytes& pattern;
        uint32_t from;
        uint16_t to;
        int32_t found;
    } const cases[] = {
        {c3, 0x0000, 0xFFFF, 0xFFFF},    // the last address of memory
        {c3, 0xFFFF, 0xFFFF, 0xFFFF},    // a one-byte range
        {c3, 0x10000, 0xFFFF, -1},       // past the end: no wrap back to 0000
        {pair, 0x2000, 0x2001, 0x2000},  // exactly fills the range
        {pair, 0x2000, 0x2000, -1},      // range shorter than the pattern
        {pair, 0x2001, 0xFFFF, -1},      // started past it
        {pair, 0x3000, 0x1000, -1},      // start above end
    };
    for (const Case& c : cases)
        EXPECT_EQ(debugger::FindPattern(c.pattern, c.from, c.to), c.found)
            << std::hex << c.from << "-" << c.to;
}

std::vector<uint16_t> progressSeen;
void RecordProgress(uint16_t page) {
    progressSeen.push_back(page);
}

TEST(FindPattern, ReportsEachPageBoundaryItReaches) {
    progressSeen.clear();
    InitialiseMachine();
    WriteByte(0x0280, 0xC3);
    const auto c3 = debugger::PatternBytes("C3");
    EXPECT_EQ(debugger::FindPattern(c3, 0x00FF, 0xFFFF, RecordProgress), 0x0280);
    EXPECT_EQ(progressSeen, (std::vector<uint16_t>{0x0100, 0x0200}));
    progressSeen.clear();
    EXPECT_EQ(debugger::FindPattern(c3, 0xFE00, 0xFFFF, RecordProgress), -1);
    EXPECT_EQ(progressSeen, (std::vector<uint16_t>{0xFE00, 0xFF00}));
}

}  // namespace
