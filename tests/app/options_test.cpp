#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using app::StartAction;

TEST(StartOptions, OptionsAreNeverTakenForFileNames) {
    struct Case {
        std::vector<std::string> parameters;
        StartAction action;
        std::vector<std::string> files;
        std::string unknown;
    };
    const Case cases[] = {
        {{}, StartAction::debugger, {}, ""},
        {{"prog.hex", "other"}, StartAction::debugger, {"prog.hex", "other"}, ""},
        {{"-h"}, StartAction::help, {}, ""},
        {{"--help"}, StartAction::help, {}, ""},
        {{"-V"}, StartAction::version, {}, ""},
        {{"--version"}, StartAction::version, {}, ""},
        {{"--keys"}, StartAction::keyDiagnostic, {}, ""},
        {{"prog.hex", "--help"}, StartAction::help, {"prog.hex"}, ""},
        {{"--version", "--help"}, StartAction::version, {}, ""},
        {{"--bogus"}, StartAction::unknownOption, {}, "--bogus"},
        {{"prog.hex", "-x"}, StartAction::unknownOption, {"prog.hex"}, "-x"},
        {{"--help", "-v"}, StartAction::unknownOption, {}, "-v"},  // -V only, in capitals
        // "-" alone is a name, and after "--" everything is.
        {{"-"}, StartAction::debugger, {"-"}, ""},
        {{"--", "-prog.hex", "--help"}, StartAction::debugger, {"-prog.hex", "--help"}, ""},
    };
    for (const Case& c : cases) {
        const app::StartOptions options = app::ParseStartOptions(c.parameters);
        const std::string given = c.parameters.empty() ? "(none)" : c.parameters.front();
        EXPECT_EQ(options.action, c.action) << given;
        EXPECT_EQ(options.files, c.files) << given;
        EXPECT_EQ(options.unknown, c.unknown) << given;
    }
}

}  // namespace

namespace {

// --silicon goes with whatever else is asked for and is no file name.
TEST(StartOptions, SiliconIsAFlagBesideTheAction) {
    struct Case {
        std::vector<std::string> parameters;
        StartAction action;
        std::vector<std::string> files;
        bool silicon;
    };
    const Case cases[] = {
        {{"prog.hex"}, StartAction::debugger, {"prog.hex"}, false},
        {{"--silicon", "prog.hex"}, StartAction::debugger, {"prog.hex"}, true},
        {{"prog.hex", "--silicon"}, StartAction::debugger, {"prog.hex"}, true},
        {{"--silicon", "--help"}, StartAction::help, {}, true},
        {{"--", "--silicon"}, StartAction::debugger, {"--silicon"}, false},
    };
    for (const Case& c : cases) {
        const app::StartOptions options = app::ParseStartOptions(c.parameters);
        EXPECT_EQ(options.action, c.action) << c.parameters.back();
        EXPECT_EQ(options.files, c.files) << c.parameters.back();
        EXPECT_EQ(options.silicon, c.silicon) << c.parameters.back();
    }
}

// --sym takes the next parameter (or what follows "="), as often as given.
TEST(StartOptions, SymTakesItsFileAndRepeats) {
    app::StartOptions options =
        app::ParseStartOptions({"--sym", "a.sym", "prog.hex", "--sym=b.nm", "--sym", "-odd"});
    EXPECT_EQ(options.action, StartAction::debugger);
    EXPECT_EQ(options.files, (std::vector<std::string>{"prog.hex"}));
    EXPECT_EQ(options.symbolFiles, (std::vector<std::string>{"a.sym", "b.nm", "-odd"}));
    options = app::ParseStartOptions({"prog.hex", "--sym"});
    EXPECT_EQ(options.action, StartAction::unknownOption);
    EXPECT_EQ(options.problem, "--sym needs the name of a symbol file after it");
    options = app::ParseStartOptions({"--", "--sym", "x"});
    EXPECT_EQ(options.files, (std::vector<std::string>{"--sym", "x"}));
    EXPECT_TRUE(options.symbolFiles.empty());
}

}  // namespace
