// A headless main screen with an empty (all NOP) memory, for the program and
// trace window tests. Positions: the program window's frame starts at column
// 37, so window column c is screen column 36 + c and listing line n is screen
// row n + 2.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "files/config_record.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/program_window.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace program_test {

namespace keys = platform::keys;

constexpr int ListingColumn = 38;  // window column 2
constexpr int ByteColumn = 44;     // window column 8
constexpr int TextColumn = 56;     // window column 20

inline int ListingRow(int line) {
    return line + 2;
}

class ProgramWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::InitialiseMachine();
        files::SetConfigDefaults();
        screen::BuildScreenWindows();
        screen::PlaceProgramWindow();
        screen::ProgramWindow.Draw();
        machine::theMachine.machineState.pc = 0xF000;  // away from the lines under test
    }
    static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        uint16_t a = at;
        for (uint8_t b : bytes) machine::WriteByte(a++, b);
    }
    // Runs the program window on the script, which must leave it (Esc).
    screen::WindowResult Run(std::string_view script) {
        session.Keys(script);
        return screen::RunProgramWindow(debugger::theDebugger);
    }
    // Starts the window at address: a stale listing asks for the view address first.
    screen::WindowResult RunAt(uint16_t address, std::string_view script) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", address);
        screen::listingView.stale = true;
        return Run(std::string(hex) + " Enter " + std::string(script));
    }
    static std::string Line(int line) {
        return platform::RowTextTrimmed(ListingRow(line), ListingColumn, 70);
    }
    int BeepCount() const {
        int n = 0;
        for (const platform::ToneEvent& t : session.platform.tones)
            if (t.hertz == 220) ++n;
        return n;
    }

    platform::HeadlessSession session;
};

}  // namespace program_test
