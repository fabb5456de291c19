// The main loop allocates nothing per key press: a run of the loop over twice
// as many keys makes no more allocations.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "app_fixture.h"
#include "platform/test_support.h"
#include "support/allocation_counter.h"

namespace {

using app_test::AppTest;

// Keys handled by the loop itself: the clock reset, item selection, a
// dropped Ctrl-C, moves along the bar.
constexpr const char* Round = "F10 F7 Ctrl-C Right F8 Left F10 Alt-E Alt-B 5";

long AllocationsFor(AppTest& test, int rounds) {
    std::string script;
    for (int i = 0; i < rounds; ++i) script += std::string(Round) + " ";
    const auto keys = platform::ParseKeyScript(script);
    platform::HeadlessPlatform& keyboard = test.NextKeys("");
    keyboard.QueueKeys(keys);
    const long before = support::Allocations();
    try {
        app::RunMainLoop(debugger::theDebugger);
    } catch (const platform::KeysExhausted&) {
        // The script ran dry: that is how the loop ends here.
    }
    // The exception itself is allocated; it is the same for both runs.
    return support::Allocations() - before;
}

using MainLoopAllocationTest = AppTest;

TEST_F(MainLoopAllocationTest, KeysAtTheMenuBarAllocateNothing) {
    app::StartUp(debugger::theDebugger, {});
    const long few = AllocationsFor(*this, 2);
    const long many = AllocationsFor(*this, 6);
    EXPECT_EQ(many, few);
}

}  // namespace
