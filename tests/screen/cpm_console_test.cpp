// A CP/M program in the debugger's run commands: its console calls answered in
// Go, Over and Step, its keys typed on the user screen, Esc in a read and the
// read made again, the end told in a box.
#include "screen/cpm_console.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/temp_dir.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "run_fixture.h"
#include "screen/run_control.h"

namespace {

using namespace machine;
using run_test::RunFixture;

// 0100: ld c,9 / ld de,0114 / call 5   prints "hi"
// 0108: ld c,1 / call 5                reads a key (echoed)
// 010D: ld e,a / ld c,2 / call 5       prints it again
// 0113: ret                            the warm boot
// 0114: "hi$"
const std::vector<uint8_t> Program = {0x0E, 0x09, 0x11, 0x14, 0x01, 0xCD, 0x05, 0x00,
                                      0x0E, 0x01, 0xCD, 0x05, 0x00, 0x5F, 0x0E, 0x02,
                                      0xCD, 0x05, 0x00, 0xC9, 0x68, 0x69, 0x24};

class CpmConsoleTest : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "z80cpm-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        LoadCom(Program);
    }
    void LoadCom(const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / "prog.com").string();
        files_test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
        ASSERT_EQ(screen::LoadCpmProgram(debugger::theDebugger, path).outcome, files::LoadOutcome::loaded);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    static std::string ConsoleLine(int row) {
        const auto& line = screen::cpmConsole.text[static_cast<std::size_t>(row)];
        std::string text(line.begin(), line.end());
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::filesystem::path dir;
};

TEST_F(CpmConsoleTest, TheLoadSetsUpTheMachine) {
    EXPECT_EQ(theMachine.machineState.pc, 0x0100);
    EXPECT_EQ(theMachine.machineState.sp, 0xEFFE);
    EXPECT_EQ(ReadByte(0x0005), 0xC9);
    EXPECT_EQ(ReadWord(0x0006), 0xF000);
    EXPECT_TRUE(debugger::theDebugger.HasTraps());
    EXPECT_FALSE(IsBreakpoint(0x0005));  // a trap is no breakpoint of the user's
}

TEST_F(CpmConsoleTest, GoRunsTheProgramWithItsConsoleToTheWarmBoot) {
    session.Keys("Enter x Enter");  // the start address, the key read, the end box
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(ConsoleLine(0), "hixx");
    EXPECT_EQ(theMachine.machineState.pc, 0x0000);
    EXPECT_FALSE(screen::cpmConsole.shown);
}

TEST_F(CpmConsoleTest, OverACallOfTheBdosIsOneStep) {
    for (int k = 0; k < 2; ++k) screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);  // ld c / ld de
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Over);
    EXPECT_EQ(theMachine.machineState.pc, 0x0108);
    EXPECT_EQ(ConsoleLine(0), "hi");
    // Step into the call: the BDOS answers on arrival at 0005, then its RET.
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    session.Keys("q");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(theMachine.machineState.pc, 0x0005);
    EXPECT_EQ(Regs().a, 'q');
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);
    EXPECT_EQ(theMachine.machineState.pc, 0x010D);
    EXPECT_EQ(ConsoleLine(0), "hiq");
}

TEST_F(CpmConsoleTest, EscInAReadStopsAndTheNextRunReadsAgain) {
    session.Keys("Enter Esc");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(theMachine.machineState.pc, 0x0005);
    EXPECT_TRUE(screen::cpmConsole.callPending);
    session.Keys("z");
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Step);  // the read again, then the RET
    EXPECT_EQ(theMachine.machineState.pc, 0x010D);
    EXPECT_EQ(ConsoleLine(0), "hiz");
}

TEST_F(CpmConsoleTest, KeysTypedAheadDuringARunWaitForTheProgram) {
    // 0100: ld b,0 / djnz $ (long enough for the run's look at the keys), then
    // 0104: ld c,0B / call 5 / or a / jr z,0104 (a key?), ld c,1 / call 5 / ret
    LoadCom({0x06, 0x00, 0x10, 0xFE, 0x0E, 0x0B, 0xCD, 0x05, 0x00, 0xB7, 0x28, 0xF8, 0x0E,
             0x01, 0xCD, 0x05, 0x00, 0xC9});
    session.Keys("Enter k Enter");  // the start address, the program's key, the end box
    screen::RunCommand(debugger::theDebugger, screen::RunKind::Go);
    EXPECT_EQ(ConsoleLine(0), "k");  // function 1's echo
    EXPECT_EQ(theMachine.machineState.pc, 0x0000);
    EXPECT_TRUE(screen::cpmConsole.typeAhead.empty());
}

TEST_F(CpmConsoleTest, AnotherProgramLoadedForgetsTheMachine) {
    screen::ForgetCpmProgram(debugger::theDebugger);
    EXPECT_FALSE(debugger::theDebugger.HasTraps());
    EXPECT_FALSE(screen::cpmConsole.machine);
}

}  // namespace
