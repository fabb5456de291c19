#include "debugger/debugger.h"
#include "screen/trace_window.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "program_window_fixture.h"
#include "screen/layout.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace program_test {
namespace {

using platform::operator""_cp866;

// The trace window's frame is at column 16: text rows 3-21 from column 17.
std::string TraceRow(int windowRow) {
    return platform::RowText(windowRow, 17, 36);
}

// count entries 0x1000, 0x1001, ... written at ring positions 0 .. count - 1.
void FillRing(int count) {
    for (int i = 0; i < count; ++i)
        machine::theMachine.traceRing.entries[i] = {.address = static_cast<uint16_t>(0x1000 + i)};
    machine::theMachine.traceRing.head = static_cast<uint16_t>(count);
    machine::theMachine.traceRing.count = static_cast<uint16_t>(count);
    screen::traceView.traceFirstShown = static_cast<uint16_t>(count > 18 ? count - 18 : 0);
}

TEST_F(ProgramWindowTest, TraceDistanceCountsAcrossTheRingsWrap) {
    for (auto [first, head, distance] :
         {std::tuple{1020, 5, 9}, {0, 0, 0}, {5, 1020, 1015}, {3, 21, 18}}) {
        screen::traceView.traceFirstShown = static_cast<uint16_t>(first);
        machine::theMachine.traceRing.head = static_cast<uint16_t>(head);
        EXPECT_EQ(screen::TraceDistance(), distance) << first << " " << head;
    }
}

TEST_F(ProgramWindowTest, TraceLinesEndWithTheInstructionAtPcHighlighted) {
    Load(0x2000, {0x3E, 0x05});
    FillRing(2);
    machine::theMachine.machineState.pc = 0x2000;
    screen::DrawTraceWindow();
    EXPECT_EQ(platform::RowText(2, 17, 36), platform::Cp866ToUtf8(" PC   МНЕМОНИКА     "_cp866));
    EXPECT_EQ(TraceRow(3), "1000 nop            ");
    EXPECT_EQ(TraceRow(4), "1001 nop            ");
    EXPECT_EQ(TraceRow(5), "2000 ld   A,05      ");
    EXPECT_EQ(platform::AttributeAt(17, 5), 0x20);
    EXPECT_EQ(platform::AttributeAt(36, 5), 0x20);
    EXPECT_EQ(platform::AttributeAt(17, 4), 0x1F);
    EXPECT_EQ(TraceRow(6), std::string(20, ' '));
}

TEST_F(ProgramWindowTest, ATraceLineAtTheEndOfMemoryShowsQuestionMarks) {
    machine::theMachine.traceRing.entries[0] = {.address = 0xFFFF};
    machine::theMachine.traceRing.head = 1;
    machine::theMachine.traceRing.count = 1;
    screen::DrawTraceLines(0);
    EXPECT_EQ(TraceRow(3), "FFFF  ??            ");
}

TEST_F(ProgramWindowTest, NothingOfTheTraceIsDrawnWhileSymbolsAreShown) {
    FillRing(3);
    debugger::theDebugger.Labels().Add(0x1000, "LOOP");
    screen::session.symbolsShown = true;
    const std::string before = platform::ScreenText();
    screen::DrawTraceWindow();
    screen::DrawTraceLines(0);
    screen::DrawTraceLine(3, {.address = 0x1000}, 0x20);
    EXPECT_EQ(platform::ScreenText(), before);
}

TEST_F(ProgramWindowTest, WithFewTraceEntriesNoBrowsingKeyMovesTheTrace) {
    FillRing(10);
    session.Keys("Up Down PgUp PgDn Home End Esc");
    const auto ended = screen::RunTraceWindow();
    EXPECT_EQ(screen::traceView.traceFirstShown, 0);
    EXPECT_EQ(TraceRow(3), "1000 nop            ");
    EXPECT_EQ(ended.key, keys::Esc);
}

// 40 entries, the newest 18 and the PC line shown: first shown is 22.
TEST_F(ProgramWindowTest, BrowsingKeysMoveThroughTheRing) {
    struct Case {
        const char* keys;
        int first;
    };
    for (const Case& c :
         {Case{"Up", 21}, Case{"Home", 0}, Case{"Home Down", 1}, Case{"Home PgDn", 12},
          Case{"Home PgDn PgDn End", 22}, Case{"PgUp", 10}, Case{"PgUp PgUp", 0}, Case{"Down", 22},
          Case{"PgDn", 22}, Case{"Up Up PgDn", 22}}) {
        FillRing(40);
        screen::DrawTraceWindow();
        session.Keys(std::string(c.keys) + " Esc");
        screen::RunTraceWindow();
        EXPECT_EQ(screen::traceView.traceFirstShown, c.first) << c.keys;
        char first[5];
        std::snprintf(first, sizeof first, "%04X", 0x1000 + c.first);
        EXPECT_EQ(TraceRow(3).substr(0, 4), first) << c.keys;
        // The lines below continue in ring order, the scrolled ones too.
        std::snprintf(first, sizeof first, "%04X", 0x1000 + c.first + 18);
        if (c.first + 18 < 40) {
            EXPECT_EQ(TraceRow(21).substr(0, 4), first) << c.keys;
        }
    }
}

TEST_F(ProgramWindowTest, TraceWindowTakesAndGivesBackTheFocus) {
    FillRing(3);
    screen::DrawTraceWindow();
    session.Keys("Up");
    EXPECT_THROW(screen::RunTraceWindow(), platform::KeysExhausted);
    EXPECT_EQ(platform::CharacterAt(16, 1), 0xC9);
    EXPECT_EQ(screen::session.activeWindowNumber, 2);
    EXPECT_NE(platform::RowText(23, 3, 80).find("PgUp,PgDn,Home,End"), std::string::npos);
}

TEST_F(ProgramWindowTest, TraceWindowEndsOnHotKeysWithItsFrameBack) {
    FillRing(3);
    screen::DrawTraceWindow();
    session.Keys("Tab");
    const auto ended = screen::RunTraceWindow();
    EXPECT_EQ(ended.key, keys::Tab);
    EXPECT_EQ(platform::CharacterAt(16, 1), 0xC2);
    EXPECT_EQ(platform::RowText(22, 18, 20), "[2]");
}

}  // namespace
}  // namespace program_test
