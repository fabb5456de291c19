// The Disk menu inside the whole program: the command-line file read by the first
// Disk command, and the picker's settings kept from one run to the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/main_loop.h"
#include "app_fixture.h"
#include "files/settings.h"
#include "screen/disk_menu.h"
#include "machine/machine_state.h"
#include "platform/test_support.h"
#include "screen/session.h"

namespace {

using app_test::AppTest;

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AppTest, EnterAfterStartReadsTheCommandLineFileAndKeepsOnlyItsName) {
    std::filesystem::create_directory("work.d");
    WriteText("work.d/prog.HEX", ":0200000076C9BF\r\n:00000001FF\r\n");
    // Enter on "Disk" loads at once; the menu ends by itself and the bar comes back.
    StartAndRun("Enter", {"work.d/prog"});
    EXPECT_EQ(machine::ReadByte(0x0000), 0x76);
    EXPECT_EQ(machine::ReadByte(0x0001), 0xC9);
    EXPECT_TRUE(screen::session.programLoaded);
    EXPECT_FALSE(screen::session.commandLineFile);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80    Загpужен файл: prog.HEX");

    app::ShutDown(debugger::theDebugger);
    const std::string config = ReadText("Config.z80");
    ASSERT_EQ(config.size(), 725u);
    EXPECT_EQ(config[82], 8);
    EXPECT_EQ(config.substr(83, 8), "prog.HEX");
}

TEST_F(AppTest, ACyrillicNameOnTheCommandLineIsFoundOnDisk) {
    WriteText("проба.HEX", ":010000007689\r\n:00000001FF\r\n");
    StartAndRun("Enter", {"проба"});
    EXPECT_TRUE(screen::session.programLoaded);
    EXPECT_EQ(machine::ReadByte(0x0000), 0x76);
    EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80    Загpужен файл: проба.HEX");
}

// The name on the command line used to go through code page 866 and a cut to 79
// characters before it was opened, so none of these could be loaded.
TEST_F(AppTest, ACommandLineNameOpensByItsOwnBytesWhateverTheScreenCanShow) {
    const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(deep);
    struct Case {
        std::string given;  // as on the command line
        std::string file;   // as on disk
        std::string shown;  // after the load, on the status line (cp866 as UTF-8)
        std::string saved;  // the name field of Config.z80 at exit
    };
    const Case cases[] = {
        {deep + "/prog", deep + "/prog.HEX", "prog.HEX", "prog.HEX"},
        {"café.hex", "café.hex", "caf?.hex", ""},
        {"\xE9t\xE9.hex", "\xE9t\xE9.hex", "?t?.hex", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        machine::InitialiseMachine();
        WriteText(c.file, ":010000007689\r\n:00000001FF\r\n");
        app::StartUp(debugger::theDebugger, {c.given});
        RunOn("Enter");
        EXPECT_TRUE(screen::session.programLoaded);
        EXPECT_EQ(machine::ReadByte(0x0000), 0x76);
        EXPECT_EQ(platform::RowTextTrimmed(25, 1, 50), " Модель Z80    Загpужен файл: " + c.shown);
        app::ShutDown(debugger::theDebugger);
        const std::string config = ReadText("Config.z80");
        ASSERT_EQ(config.size(), 725u);
        EXPECT_EQ(config.substr(83, static_cast<unsigned char>(config[82])), c.saved);
        std::filesystem::remove("Config.z80");
    }
}

TEST_F(AppTest, ANameTheRecordCannotHoldIsNotSavedCut) {
    const std::string longName = std::string(100, 'n') + ".hex";
    app::StartUp(debugger::theDebugger, {longName});
    EXPECT_EQ(files::settings.programFileName, "");
    app::ShutDown(debugger::theDebugger);
    const std::string config = ReadText("Config.z80");
    ASSERT_EQ(config.size(), 725u);
    EXPECT_EQ(config[82], 0);
}

TEST_F(AppTest, ThePickersLayoutAndDirectoryLastToTheNextRun) {
    std::filesystem::create_directory("sub");
    // F6 to the one-column view, D to the subdirectory, Esc out of the menu.
    StartAndRun("Alt-D F6 D " + (dir / "sub").string() + " Enter Esc");
    EXPECT_FALSE(screen::filePicker.IsColumnsView());
    app::ShutDown(debugger::theDebugger);

    files::settings = {};
    app::StartUp(debugger::theDebugger, {});
    EXPECT_FALSE(screen::filePicker.IsColumnsView());
    EXPECT_EQ(screen::filePicker.Path(), (dir / "sub" / "*.*").string());
}

}  // namespace
