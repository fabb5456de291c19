// The trace window as the user reads it after a run: each line is the
// instruction as it ran, decoded from the bytes it had then for the processor it
// ran on, whatever memory and the processor choice say now.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"

namespace {

using app_test::AppTest;
using machine::Mode;

using TraceAsRunTest = AppTest;

// Trace window row r, its 20 text cells (the frame is at column 16).
std::string TraceRow(int row) {
    return platform::RowText(row, 17, 36);
}

// CALL 0010 at 0000 with SP at 0002: the return address 0003 it pushes lands on
// its own first two bytes, which then read INC BC. The routine at 0010 is JR
// 0010, which never returns.
void LoadCallOverItself() {
    const uint8_t call[] = {0xCD, 0x10, 0x00};
    for (uint16_t k = 0; k < 3; ++k) machine::WriteByte(k, call[k]);
    machine::WriteByte(0x0010, 0x18);
    machine::WriteByte(0x0011, 0xFE);
    machine::theMachine.machineState.pc = 0x0000;
    machine::theMachine.machineState.sp = 0x0002;
}

TEST_F(TraceAsRunTest, ACallThatOverwritesItselfIsShownAsItRan) {
    struct Case {
        const char* what;
        const char* keys;  // the run, stopped by Esc, then the trace's oldest lines
    } const cases[] = {
        {"Over", "Alt-O Esc"},
        {"Go", "Alt-G Enter Esc Alt-2 Home Esc"},
    };
    for (const Case& c : cases) {
        app::StartUp(debugger::theDebugger, {});
        LoadCallOverItself();
        RunOn(c.keys);
        ASSERT_EQ(machine::ReadByte(0x0000), 0x03) << c.what;  // the push did land on it
        EXPECT_EQ(TraceRow(3), "0000 call 0010      ") << c.what << platform::ScreenText();
        EXPECT_EQ(TraceRow(4), "0010 jr   0010      ") << c.what << platform::ScreenText();
    }
}

// LD IXH,05 exists only on the silicon processor: run there, its line stays
// after the switch back to the documented one, which reads no instruction in
// those bytes.
TEST_F(TraceAsRunTest, ALineShowsTheInstructionForTheProcessorItRanOn) {
    app::StartUp(debugger::theDebugger, {});
    const uint8_t code[] = {0xDD, 0x26, 0x05};
    for (uint16_t k = 0; k < 3; ++k) machine::WriteByte(k, code[k]);
    RunOn("Alt-K Alt-S Alt-K");
    ASSERT_EQ(machine::processorMode, Mode::Documented);
    ASSERT_EQ(machine::theMachine.machineState.ix, 0x0500);
    EXPECT_EQ(TraceRow(3), "0000 ld   IXH,05    ") << platform::ScreenText();
}

}  // namespace
