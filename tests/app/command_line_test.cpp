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

TEST(CommandLine, TheNameIsShownInCp866AndKeptAsGivenWhenTheTextCannotHoldIt) {
    struct Case {
        std::string given;
        std::string shown;   // programFileName
        std::string onDisk;  // programFileNameOnDisk: "" when the shown text is the name
    };
    const std::string longPath = "/tmp/" + std::string(90, 'd') + "/prog";
    const Case cases[] = {
        {"prog.bin", "prog.bin", ""},
        {"пpог", std::string("пpог.HEX"_cp866), ""},
        // Once cut to 79 characters, and the name is "/tmp/ddd...d": not the file.
        {longPath, longPath.substr(0, 79), longPath + ".HEX"},
        {std::string(77, 'b'), std::string(77, 'b') + ".H", std::string(77, 'b') + ".HEX"},
        // é is not in code page 866, and a byte that is no UTF-8 is no character.
        {"café.hex", "caf?.hex", "café.hex"},
        {"\xE9t\xE9.hex", "?t?.hex", "\xE9t\xE9.hex"},
    };
    for (const Case& c : cases) {
        app::TakeCommandLine({c.given});
        EXPECT_EQ(screen::session.programFileName, c.shown) << c.given;
        EXPECT_EQ(screen::session.programFileNameOnDisk, c.onDisk) << c.given;
    }
    EXPECT_EQ(app::WithDefaultExtension(std::string(90, 'a')), std::string(90, 'a') + ".HEX");
}

TEST(CommandLine, FirstParameterNamesTheFileTheRestIsIgnored) {
    app::TakeCommandLine({"prog", "other"});
    EXPECT_TRUE(screen::session.commandLineFile);
    EXPECT_EQ(screen::session.programFileName, "prog.HEX");
}

TEST(CommandLine, NameIsKeptInCodePage866) {
    app::TakeCommandLine({"пpог"});
    EXPECT_EQ(screen::session.programFileName, std::string("пpог.HEX"_cp866));
}

TEST(CommandLine, NoParameterLeavesTheNameAlone) {
    screen::session.commandLineFile = true;
    app::TakeCommandLine({});
    EXPECT_FALSE(screen::session.commandLineFile);
    EXPECT_EQ(screen::session.programFileName, "");
}

}  // namespace
