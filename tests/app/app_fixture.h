// The program started headless in a fresh directory, with the main loop's
// commands replaced by recorders where a test needs to watch the dispatch.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_loop.h"
#include "machine/executor.h"
#include "platform/test_support.h"

namespace app_test {

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "z80app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // A test may have swapped handlers for recorders.
        app::commands = app::StandardCommands;
        app::focusWindows = app::StandardFocusWindows;
        // The processor choice outlives a reset of the machine; a test starts documented.
        machine::processorMode = machine::Mode::Documented;
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Starts the program, then runs the main loop on the script until the
    // script runs dry (which is how every such test ends).
    void StartAndRun(std::string_view script, const std::vector<std::string>& parameters = {}) {
        app::StartUp(debugger::theDebugger, parameters);
        session.Keys(script);
        EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted);
    }

    // A script that runs dry ends the loop once per keyboard; a test that goes
    // on afterwards continues on a fresh keyboard over the same screen.
  public:
    platform::HeadlessPlatform& NextKeys(std::string_view script) {
        spares.push_back(std::make_unique<platform::HeadlessPlatform>());
        platform::InstallPlatform(spares.back().get());
        spares.back()->QueueKeys(platform::ParseKeyScript(script));
        return *spares.back();
    }
    void RunOn(std::string_view script) {
        NextKeys(script);
        EXPECT_THROW(app::RunMainLoop(debugger::theDebugger), platform::KeysExhausted) << script;
    }

    platform::HeadlessSession session;
    std::vector<std::unique_ptr<platform::HeadlessPlatform>> spares;
    std::filesystem::path dir;
    std::filesystem::path previous;
};

}  // namespace app_test
