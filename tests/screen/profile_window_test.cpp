// The profile window (Alt-T), headless: the routines ranked, the cursor moved
// past a screenful, Enter on one and Esc.
#include "screen/profile_window.h"

#include <gtest/gtest.h>

#include <string>

#include "debugger/debugger.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "run_fixture.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace {

using namespace machine;
using run_test::RunFixture;
namespace keys = platform::keys;

class ProfileWindowTest : public RunFixture {
  protected:
    // main: LD SP,8000h; CALL r0; HALT. r0 to r15 at 0100 + 10h * k: each
    // calls the next and returns; r15 only returns. Seventeen routines, each
    // costing more with what it called than the one it calls.
    void SetUp() override {
        RunFixture::SetUp();
        Load(0x0000, {0x31, 0x00, 0x80, 0xCD, 0x00, 0x01, 0x76});
        debugger::theDebugger.Labels().Add(0x0000, "main");
        for (int k = 0; k < 16; ++k) {
            const auto at = static_cast<uint16_t>(0x0100 + 0x10 * k);
            const auto next = static_cast<uint16_t>(at + 0x10);
            if (k < 15)
                Put(at, {0xCD, static_cast<uint8_t>(next & 0xFF), static_cast<uint8_t>(next >> 8), 0xC9});
            else
                Put(at, {0xC9});
            debugger::theDebugger.Labels().Add(at, "r" + std::to_string(k));
        }
        theMachine.machineState.pc = 0x0000;
        debugger::theDebugger.SetProfiling(true);
        debugger::theDebugger.RunFree();
    }
    static void Put(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) WriteByte(at++, b);
    }
    // The name column of the routine rows (screen rows 5 to 18).
    static std::string NameAt(int line) { return platform::RowText(5 + line, 18, 27); }
};

TEST_F(ProfileWindowTest, TheCostliestComeFirstAndEnterShowsTheOneUnderTheCursor) {
    session.Keys("Down Down Enter");
    EXPECT_EQ(screen::RunProfileWindow(debugger::theDebugger), keys::Alt3);
    EXPECT_EQ(screen::session.viewAddress, 0x0110);  // main, r0, then r1
}

TEST_F(ProfileWindowTest, TheListScrollsWithTheCursor) {
    session.Keys("End");
    EXPECT_THROW(screen::RunProfileWindow(debugger::theDebugger), platform::KeysExhausted);
    // Seventeen routines, fourteen rows: the last one on the last row.
    EXPECT_EQ(NameAt(13), "r15       ");
    EXPECT_EQ(NameAt(0), "r2        ");
    EXPECT_EQ(platform::AttributeAt(18, 18), platform::AttributeAt(30, 18));
    EXPECT_NE(platform::AttributeAt(18, 18), platform::AttributeAt(18, 17));  // the cursor's row lit
    // The totals row quotes the run's own count: 3 + 15 x 2 + 1 instructions.
    EXPECT_TRUE(ScreenHas("Всего тактов: " + std::to_string(machine::theMachine.tStateCounter) + ", команд: 34"));

    platform::HeadlessSession again("Home Esc");
    EXPECT_EQ(screen::RunProfileWindow(debugger::theDebugger), 0);
    EXPECT_EQ(screen::profileView.cursor, 0);
}

TEST_F(ProfileWindowTest, AGlobalKeyEndsItAndAnEmptyProfileSaysSo) {
    session.Keys("Alt-G");
    EXPECT_EQ(screen::RunProfileWindow(debugger::theDebugger), keys::AltG);
    debugger::theDebugger.CurrentProfile().Clear();
    platform::HeadlessSession again("Enter");
    EXPECT_THROW(screen::RunProfileWindow(debugger::theDebugger), platform::KeysExhausted);  // Enter does nothing
    EXPECT_TRUE(ScreenHas("Пpофиль пуст: запустите пpогpамму (Go)"));
}

}  // namespace
