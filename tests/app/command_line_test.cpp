#include "app/command_line.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "screen/session.h"

namespace {

using platform::operator""_cp866;

TEST(CommandLine, DefaultExtensionOnlyWhenTheLastComponentHasNoDot) {
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"prog", "prog.HEX"},
        {"prog.bin", "prog.bin"},
        {"work.d/prog", "work.d/prog.HEX"},
        {"/home/u/work.d/prog", "/home/u/work.d/prog.HEX"},
        {"dir/prog.", "dir/prog."},
        {"./prog", "./prog.HEX"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::WithDefaultExtension(c.given), c.expected) << c.given;
}

TEST(CommandLine, NameIsCutTo79Characters) {
    const std::string longName(90, 'a');
    EXPECT_EQ(app::WithDefaultExtension(longName), std::string(79, 'a'));
    // 77 characters plus ".HEX" loses the last two letters of the extension.
    EXPECT_EQ(app::WithDefaultExtension(std::string(77, 'b')), std::string(77, 'b') + ".H");
}

TEST(CommandLine, FirstParameterNamesTheFileTheRestIsIgnored) {
    app::TakeCommandLine({"prog", "other"});
    EXPECT_TRUE(screen::commandLineFile);
    EXPECT_EQ(screen::programFileName, "prog.HEX");
}

TEST(CommandLine, NameIsKeptInCodePage866) {
    app::TakeCommandLine({"пpог"});
    EXPECT_EQ(screen::programFileName, std::string("пpог.HEX"_cp866));
}

TEST(CommandLine, NoParameterLeavesTheNameAlone) {
    screen::commandLineFile = true;
    app::TakeCommandLine({});
    EXPECT_FALSE(screen::commandLineFile);
    EXPECT_EQ(screen::programFileName, "");
}

}  // namespace
