// The edit-and-compile tests: a fresh current directory per test (the tools and
// their output file live there), default settings, the screen windows built, and a
// headless platform that records each child program and, when asked, really runs
// it, so small shell scripts can stand in for the editor, assembler and linker.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/settings.h"
#include "files/temp_dir.h"
#include "machine/machine_state.h"
#include "platform/headless.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/session.h"

extern char** environ;

namespace tools_test {

class ToolPlatform : public platform::HeadlessPlatform {
  public:
    // Off: children are only recorded and childResult is returned.
    bool runChildren = false;
    // The screen before every key read, to see a message box after it closed.
    std::vector<std::string> screens;

    // The screen copy of the command before key number failSaveBeforeKey (from 0)
    // finds no memory.
    std::size_t failSaveBeforeKey = static_cast<std::size_t>(-1);

    platform::KeyPress ReadKeyPress() override {
        screens.push_back(platform::ScreenText());
        if (keysRead == failSaveBeforeKey) platform::FailNextSave();
        return HeadlessPlatform::ReadKeyPress();
    }

    platform::ChildEnd RunChild(const std::string& program,
                                const std::vector<std::string>& args) override {
        const platform::ChildEnd recorded = HeadlessPlatform::RunChild(program, args);
        if (!runChildren) return recorded;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid;
        const int error =
            posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (error != 0) return {.startError = error};
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    }
};

// An environment variable set (or, given nullptr, unset) for one test, and put
// back as it was afterwards.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        hadValue = old != nullptr;
        if (hadValue) previous = old;
        Set(value);
    }
    ~ScopedVariable() { Set(hadValue ? previous.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    void Set(const char* value) {
        if (value == nullptr) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value, 1);
        }
    }

  private:
    std::string name;
    std::string previous;
    bool hadValue = false;
};

class ToolsTest : public files_test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        unsetenv("COMSPEC");
        platform::ResetScreen();
        platform::InstallPlatform(&tools);
        files::SetConfigDefaults();
        // The same editor and assembler in every test, whatever this machine has.
        files::settings.tools.programs[1] = "ne.com";
        files::settings.tools.programs[2] = "tasm.exe";
        screen::BuildScreenWindows();
        machine::InitialiseMachine();
        screen::session.programLoaded = false;
        screen::session.commandLineFile = false;
        screen::session.programFileName.clear();
    }
    void TearDown() override {
        platform::InstallPlatform(nullptr);
        std::filesystem::current_path(previousDirectory);
        TempDirTest::TearDown();
    }

    void Keys(std::string_view script) { tools.QueueKeys(platform::ParseKeyScript(script)); }

    // An executable shell script in the test's directory.
    void WriteScript(const std::string& name, const std::string& body) {
        files_test::WriteFileBytes(dir / name, "#!/bin/sh\n" + body);
        chmod((dir / name).c_str(), 0755);
    }

    bool AnyScreenShows(const std::string& text) const {
        for (const std::string& s : tools.screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }

    ToolPlatform tools;
    std::filesystem::path previousDirectory;
};

}  // namespace tools_test
