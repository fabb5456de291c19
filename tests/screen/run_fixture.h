// A headless debugger screen with the run hooks installed and a small machine
// program loader, shared by the run-control and breakpoint-window tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "debugger/break_settings.h"
#include "files/settings.h"
#include "machine/executor.h"
#include "machine/hooks.h"
#include "machine/interrupts.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/run_control.h"
#include "screen/session.h"
#include "screen/stack_window.h"
#include "ui/hex_text.h"

namespace run_test {

class RunFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        files::SetConfigDefaults();
        files::settings.stepDelay = false;
        screen::BuildScreenWindows();
        machine::theMachine.machineState.sp = 0x8000;
        // A run that waits for a key that never comes fails instead of hanging.
        session.platform.idlePollLimit = 100000;
    }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) machine::WriteByte(a++, b);
        machine::theMachine.machineState.pc = at;
    }
    static void Condition(int index, uint16_t value) {
        debugger::theDebugger.conditions.conditions[static_cast<std::size_t>(index)] = {.enabled = true,
                                                                              .value = value};
    }
    static bool ScreenHas(std::string_view utf8) {
        return platform::ScreenText().find(utf8) != std::string::npos;
    }
    // The notice box sounds 350 Hz; the waiting boxes do not.
    bool NoticeSounded() const {
        for (const platform::ToneEvent& t : session.platform.tones)
            if (t.hertz == 350) return true;
        return false;
    }

    // After a run: the registers show PC and SP, the trace window ends with PC's
    // line, highlighted, the program window lists PC on a highlighted line, and the
    // stack window starts at its top address.
    static void ExpectWindowsShowPc() {
        const std::string pc = ui::WordToHex(machine::theMachine.machineState.pc);
        EXPECT_EQ(platform::RowText(2, 8, 11), pc);
        EXPECT_EQ(platform::RowText(3, 8, 11), ui::WordToHex(machine::theMachine.machineState.sp));
        EXPECT_EQ(platform::RowText(3, 72, 75), ui::WordToHex(screen::stackView.stackTop));
        const int traceLine = screen::traceView.traceRow + 1;
        EXPECT_EQ(platform::RowText(traceLine, 17, 20), pc) << platform::ScreenText();
        EXPECT_EQ(platform::AttributeAt(17, traceLine), 0x20);
        int listed = 0;
        for (int row = 3; row <= 21; ++row)
            if (platform::RowText(row, 39, 42) == pc) listed = row;
        ASSERT_NE(listed, 0) << platform::ScreenText();
        EXPECT_EQ(platform::AttributeAt(39, listed), 0x20);
    }

    platform::HeadlessSession session;
};

}  // namespace run_test
