#include "debugger/debugger.h"
#include "screen/disk_menu.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/settings.h"
#include "files/program_files.h"
#include "files/temp_dir.h"
#include "machine/machine_state.h"
#include "platform/keys.h"
#include "platform/test_support.h"
#include "screen/layout.h"
#include "screen/main_screen.h"
#include "screen/session.h"
#include "z80text/symbol_table.h"

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

// Keeps the whole screen as it stood before every key read, so a test can ask what
// a message box said after the box has long been closed again.
class RecordingPlatform : public platform::HeadlessPlatform {
  public:
    platform::KeyPress ReadKeyPress() override {
        screens.push_back(platform::ScreenText());
        return HeadlessPlatform::ReadKeyPress();
    }
    std::vector<std::string> screens;
};

// One data record of Intel HEX with its checksum.
std::string HexRecord(uint16_t address, const std::vector<uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string line = ":";
    auto put = [&](unsigned b) {
        line += Digits[(b >> 4) & 15];
        line += Digits[b & 15];
    };
    unsigned sum = bytes.size() + (address >> 8) + (address & 0xFF);
    put(bytes.size());
    put(address >> 8);
    put(address & 0xFF);
    put(0);
    for (uint8_t b : bytes) {
        put(b);
        sum += b;
    }
    put((0x100 - (sum & 0xFF)) & 0xFF);
    return line + "\r\n";
}

const std::string EndRecord = ":00000001FF\r\n";

class DiskMenuTest : public files_test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        platform::InstallPlatform(&keyboard);
        files::SetConfigDefaults();
        screen::BuildScreenWindows();
        machine::InitialiseMachine();
        screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0xFFFF};
    }

    // The picker on the test's directory, its list read now: the parent entry comes
    // first, then the files in name order.
    void ShowDirectory() {
        screen::filePicker.Init(ui::ColumnsPickerLayout);
        screen::filePicker.SetPath(dir.string() + "/");
        screen::filePicker.Refresh();
    }

    // Runs the menu on the script, which must end the menu; returns its ending key.
    uint8_t RunMenu(std::string_view script) {
        keyboard.QueueKeys(platform::ParseKeyScript(script));
        const uint8_t ending = screen::RunDiskMenu(debugger::theDebugger);
        EXPECT_TRUE(keyboard.keys.empty()) << "keys left over from: " << script;
        return ending;
    }

    bool Shown(std::string_view text) const {
        for (const std::string& s : keyboard.screens) {
            if (s.find(text) != std::string::npos) return true;
        }
        return false;
    }

    platform::HeadlessSession session;  // a fresh screen, put back afterwards
    RecordingPlatform keyboard;
};

TEST_F(DiskMenuTest, LoadFromThePickerReadsTheFileAndSaysSo) {
    WriteFileBytes(dir / "PROG.HEX", HexRecord(0x0100, {0x3E, 0x05, 0xC9}) + EndRecord);
    ShowDirectory();
    machine::theMachine.machineState.pc = 0x1234;

    // Right moves from ".." to the file; Esc closes the message and the menu.
    const uint8_t ending = RunMenu("Right Enter Esc");

    EXPECT_TRUE(Shown("Файл PROG.HEX загpужен"));
    EXPECT_EQ(machine::ReadByte(0x0100), 0x3E);
    EXPECT_EQ(machine::ReadByte(0x0102), 0xC9);
    EXPECT_EQ(screen::session.programRange.rangeStart, 0x0100);
    EXPECT_EQ(screen::session.programRange.rangeEnd, 0x0102);
    EXPECT_EQ(screen::session.programFileName, "PROG.HEX");
    EXPECT_TRUE(screen::session.programLoaded);
    EXPECT_EQ(ending, keys::Esc);
    // Leaving the menu after a load resets the processor, without the three tones.
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0000);
    EXPECT_TRUE(keyboard.tones.empty());
    EXPECT_NE(platform::RowText(25).find("Загpужен файл: PROG.HEX"), std::string::npos);
}

TEST_F(DiskMenuTest, AListingThatLeftOutBytesSaysSoInPlaceOfLoaded) {
    WriteFileBytes(dir / "MSG.LST",
                   "# File msg.asm\n0000 21 04 00\t\tstart:\tld hl,msg\n0003 76\t\t\thalt\n"
                   "0004 .. 00\t\tmsg:\tdb \"Hi\",0\n");
    ShowDirectory();
    RunMenu("Right Enter Esc");
    EXPECT_TRUE(Shown("В листинге нет части байтов: загpузите .bin с .sym"));
    EXPECT_FALSE(Shown("загpужен"));
    EXPECT_EQ(machine::ReadByte(0x0000), 0x21);
    EXPECT_TRUE(screen::session.programLoaded);
}

// --sym's files come with the program named on the command line, at each
// load of it, and with no other.
TEST_F(DiskMenuTest, TheCommandLinesSymbolFilesComeWithItsProgram) {
    WriteFileBytes(dir / "PROG.HEX", HexRecord(0x0100, {0x3E, 0x05}) + EndRecord);
    WriteFileBytes(dir / "QOTHER.HEX", HexRecord(0x0100, {0x3E, 0x06}) + EndRecord);
    WriteFileBytes(dir / "zz_extra.nm", "00000100 T _entry\n");
    screen::session.symbolFiles = {(dir / "zz_extra.nm").string()};
    screen::session.symbolFilesProgram = (dir / "prog.hex").string();  // as typed
    ShowDirectory();
    RunMenu("Right Enter Esc");  // PROG.HEX
    ASSERT_EQ(screen::session.programFileName, "PROG.HEX");
    EXPECT_EQ(z80text::FindSymbolValue(debugger::theDebugger.Labels(), "_entry"), 0x0100);
    EXPECT_TRUE(screen::session.symbolsShown);
    RunMenu("Right Enter Esc");  // the cursor stays on PROG.HEX: Right is QOTHER.HEX
    ASSERT_EQ(screen::session.programFileName, "QOTHER.HEX");
    EXPECT_EQ(machine::ReadByte(0x0101), 0x06);
    EXPECT_FALSE(z80text::FindSymbolValue(debugger::theDebugger.Labels(), "_entry").has_value());
}

TEST_F(DiskMenuTest, TheMenuShowsItsFiveHintsAndPassesHotKeysOn) {
    WriteFileBytes(dir / "PROG.HEX", EndRecord);
    ShowDirectory();
    machine::theMachine.machineState.pc = 0x1234;
    const uint8_t ending = RunMenu("Alt-S");
    EXPECT_EQ(ending, keys::AltS);
    ASSERT_FALSE(keyboard.screens.empty());
    const std::string& first = keyboard.screens.front();
    EXPECT_NE(first.find("Чтение файла    Запись файла    Запись текста    Выбоp диска"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Тип экpана"), std::string::npos);
    EXPECT_NE(first.find("PROG.HEX"), std::string::npos);
    // Nothing was loaded, so nothing is reset.
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x1234);
}

TEST_F(DiskMenuTest, AFileThatCannotBeOpenedChangesNothingButTheSymbols) {
    WriteFileBytes(dir / "GONE.HEX", HexRecord(0x0000, {0x11}) + EndRecord);
    ShowDirectory();
    fs::remove(dir / "GONE.HEX");  // listed, but no longer there
    debugger::theDebugger.Labels().Add(0x0000, "START");
    screen::session.symbolsShown = true;
    screen::PlaceProgramWindow();
    machine::WriteByte(0x0000, 0x77);

    RunMenu("Right Enter Esc");

    EXPECT_TRUE(Shown("Ошибка обpащения к диску"));
    EXPECT_EQ(machine::ReadByte(0x0000), 0x77);
    EXPECT_EQ(screen::session.programRange.rangeStart, 0x0000);
    EXPECT_EQ(screen::session.programRange.rangeEnd, 0xFFFF);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
    EXPECT_FALSE(screen::session.symbolsShown);
    EXPECT_EQ(screen::ScreenLayout[screen::ProgramRow].x1, 37);  // narrowed again
    EXPECT_FALSE(screen::session.programLoaded);
}

TEST_F(DiskMenuTest, IntelHexErrorsAreReportedAndTheRangeBecomesTheFirst4K) {
    struct Case {
        std::string contents;
        std::string message;
        uint8_t byteAt2000;  // stored whatever the error
    };
    const std::vector<Case> cases = {
        // the second line lacks its ":"
        {HexRecord(0x2000, {0xAA}) + HexRecord(0x2001, {0xBB}).substr(1) + EndRecord,
         "Ошибка стpуктуpы файла", 0xAA},
        {":0120000055FF\r\n" + EndRecord, "Ошибка контpольной суммы", 0x55},
        // both errors: the structure error is the one reported
        {":0120000055FF\r\n" + std::string("0120010066FF\r\n") + EndRecord,
         "Ошибка стpуктуpы файла", 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WriteFileBytes(dir / "A.HEX", c.contents);
        WriteFileBytes(dir / "A.sym", "$$\r\nSTART 0100H\r\n");
        ShowDirectory();
        keyboard.screens.clear();
        RunMenu("Right Enter Esc");
        EXPECT_TRUE(Shown(c.message));
        EXPECT_FALSE(Shown("загpужен"));
        EXPECT_EQ(screen::session.programRange.rangeStart, 0x0000);
        EXPECT_EQ(screen::session.programRange.rangeEnd, 0x0FFF);
        EXPECT_EQ(debugger::theDebugger.Labels().count, 0);  // no symbol file after an error
        EXPECT_EQ(machine::ReadByte(0x2000), c.byteAt2000);
        EXPECT_TRUE(screen::session.programLoaded);
    }
}

TEST_F(DiskMenuTest, AListingWithoutACodeLineIsAStructureError) {
    // Intel HEX under an .lst name, and a listing of nothing but its heading.
    for (const std::string& contents :
         {HexRecord(0x0000, {0x3E, 0x05}) + EndRecord, std::string("Z80 assembler\r\n\r\n")}) {
        SCOPED_TRACE(contents);
        WriteFileBytes(dir / "A.LST", contents);
        ShowDirectory();
        keyboard.screens.clear();
        RunMenu("Right Enter Esc");
        EXPECT_TRUE(Shown("Ошибка стpуктуpы файла"));
        EXPECT_FALSE(Shown("загpужен"));
        EXPECT_EQ(screen::session.programRange.rangeStart, 0x0000);
        EXPECT_EQ(screen::session.programRange.rangeEnd, 0x0FFF);
    }
}

TEST_F(DiskMenuTest, TheSymbolFileIsReadBesideABinaryButNotBesideAListing) {
    WriteFileBytes(dir / "A.BIN", std::string("\x3E\x05", 2));
    WriteFileBytes(dir / "A.LST", "0002   0000 3E 05       start:  ld a,5\r\n");
    WriteFileBytes(dir / "A.sym", "$$\r\nFROMSYM 0100H\r\n");
    ShowDirectory();  // .., a.bin, a.lst, a.sym

    RunMenu("Right Enter Esc");
    EXPECT_EQ(z80text::FindSymbolValue(debugger::theDebugger.Labels(), "FROMSYM"), 0x0100);
    EXPECT_TRUE(screen::session.symbolsShown);
    EXPECT_EQ(screen::ScreenLayout[screen::ProgramRow].x1, 16);

    RunMenu("Right Enter Esc");
    EXPECT_EQ(screen::session.programFileName, "A.LST");
    EXPECT_FALSE(z80text::FindSymbolValue(debugger::theDebugger.Labels(), "FROMSYM").has_value());
    EXPECT_EQ(z80text::FindSymbolValue(debugger::theDebugger.Labels(), "start"), 0x0000);
}

// The save offers the range the last load read, whatever kind of file it was,
// and a load that could not read its file leaves that range as it was.
TEST_F(DiskMenuTest, ASaveAfterALoadWritesTheLoadedRange) {
    struct Case {
        std::string name;
        std::string contents;
        uint16_t start, end;
        std::string bytes;  // what memory holds there after the load
    };
    const std::string com("\x0E\x00\xCD\x05\x00", 5);
    const std::vector<Case> cases = {
        {"A.HEX", HexRecord(0x0210, {0x3E, 0x05, 0xC9}) + EndRecord, 0x0210, 0x0212,
         "\x3E\x05\xC9"},
        {"B.BIN", std::string("\x21\x00\x01\x76", 4), 0x0000, 0x0003,
         std::string("\x21\x00\x01\x76", 4)},
        {"C.COM", com, 0x0100, 0x0104, com},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / c.name, c.contents);
        ShowDirectory();
        screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0xFFFF};
        RunMenu("Right Enter Esc");
        ASSERT_EQ(screen::session.programFileName, c.name);
        EXPECT_EQ(screen::session.programRange.rangeStart, c.start);
        EXPECT_EQ(screen::session.programRange.rangeEnd, c.end);

        // The range dialog taken as offered: the binary holds the program's bytes only.
        RunMenu("W OUT.BIN Enter Enter Esc");
        EXPECT_EQ(ReadFileBytes(dir / "OUT.BIN"), c.bytes);
        fs::remove(dir / "OUT.BIN");
        fs::remove(dir / "OUT.BIN.bak");
        fs::remove(dir / c.name);
    }

    // The name is still listed, the file no longer there: nothing read, the range stays.
    WriteFileBytes(dir / "GONE.HEX", HexRecord(0x0400, {0x00}));
    ShowDirectory();
    fs::remove(dir / "GONE.HEX");
    screen::session.programRange = {.rangeStart = 0x0123, .rangeEnd = 0x0456};
    RunMenu("Right Enter Esc");
    EXPECT_TRUE(Shown("Ошибка обpащения к диску"));
    EXPECT_EQ(screen::session.programRange.rangeStart, 0x0123);
    EXPECT_EQ(screen::session.programRange.rangeEnd, 0x0456);
}

TEST_F(DiskMenuTest, WriteOnANameWithoutExtensionWritesIntelHex) {
    ShowDirectory();
    for (int k = 0; k <= 0x11; ++k) machine::WriteByte(static_cast<uint16_t>(0x0100 + k), k);
    screen::session.programRange = {.rangeStart = 0x0100, .rangeEnd = 0x0111};
    screen::session.programFileName = "PROG";

    // Enter keeps the offered name, Enter on "OK" confirms the range, Esc closes the
    // message and the menu.
    RunMenu("W Enter Enter Esc");

    EXPECT_TRUE(Shown("Cохpаняемый файл"));
    EXPECT_TRUE(Shown("Файл PROG.HEX записан"));
    EXPECT_EQ(ReadFileBytes(dir / "PROG.HEX"),
              ":10010000000102030405060708090A0B0C0D0E0F77\r\n"
              ":020110001011CC\r\n"
              ":00000001FF\r\n");
    EXPECT_EQ(screen::session.programFileName, "PROG.HEX");
    EXPECT_FALSE(screen::session.programLoaded);
}

// Linux names take blanks, "-", "~" and the rest of the printable characters.
TEST_F(DiskMenuTest, TheSaveNameTakesEveryPrintableCharacter) {
    ShowDirectory();
    machine::WriteByte(0x0000, 0x3E);
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0000};
    screen::session.programFileName = "PROG.HEX";

    RunMenu("W \"my-prog ~{1}.hex\" Enter Enter Esc");

    EXPECT_TRUE(Shown("Файл my-prog ~{1}.hex записан"));
    EXPECT_EQ(ReadFileBytes(dir / "my-prog ~{1}.hex"), ":010000003EC1\r\n:00000001FF\r\n");
    EXPECT_EQ(screen::session.programFileName, "my-prog ~{1}.hex");
}

// Memory still holds the program loaded before a load that could not open its
// file: the status line and the saved name keep that program's name.
TEST_F(DiskMenuTest, AFailedLoadKeepsTheNameOfTheProgramInMemory) {
    WriteFileBytes(dir / "A.HEX", HexRecord(0x0000, {0x11}) + EndRecord);
    WriteFileBytes(dir / "GONE.HEX", HexRecord(0x0000, {0x22}) + EndRecord);
    ShowDirectory();
    RunMenu("Right Enter Esc");  // A.HEX
    ASSERT_EQ(screen::session.programFileName, "A.HEX");
    fs::remove(dir / "GONE.HEX");  // listed, but no longer there

    RunMenu("Right Right Enter Esc");

    EXPECT_TRUE(Shown("Ошибка обpащения к диску"));
    EXPECT_EQ(machine::ReadByte(0x0000), 0x11);
    EXPECT_EQ(screen::session.programFileName, "A.HEX");
    EXPECT_NE(platform::RowText(25).find("Загpужен файл: A.HEX "), std::string::npos);
}

TEST_F(DiskMenuTest, WriteAfterAListingOffersTheHexNameAndLeavesTheListing) {
    for (const char* name : {"count.lst", "C.LST", "m.Lst"}) {
        SCOPED_TRACE(name);
        const std::string stem = std::string(name).substr(0, std::string(name).find('.'));
        WriteFileBytes(dir / name, "0002   0000 3E 05       start:  ld a,5\r\n");
        ShowDirectory();
        machine::WriteByte(0x0000, 0x3E);
        machine::WriteByte(0x0001, 0x05);
        screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0001};
        screen::session.programFileName = name;
        keyboard.screens.clear();

        RunMenu("W Enter Enter Esc");

        EXPECT_TRUE(Shown("Файл " + stem + ".HEX записан"));
        EXPECT_EQ(ReadFileBytes(dir / (stem + ".HEX")), ":020000003E05BB\r\n:00000001FF\r\n");
        EXPECT_EQ(ReadFileBytes(dir / name), "0002   0000 3E 05       start:  ld a,5\r\n");
        EXPECT_EQ(screen::session.programFileName, stem + ".HEX");
    }
}

TEST_F(DiskMenuTest, TextListingOffersTheTxtName) {
    ShowDirectory();
    machine::WriteByte(0x0000, 0x3E);
    machine::WriteByte(0x0001, 0x05);
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0001};
    screen::session.programFileName = "PROG.HEX";

    RunMenu("T Enter Enter Esc");

    // The prompt offered PROG.txt and the range dialog was titled with it.
    EXPECT_TRUE(Shown("PROG.txt"));
    EXPECT_TRUE(Shown("Файл PROG.txt записан"));
    const std::string text = ReadFileBytes(dir / "PROG.txt");
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "\r\n      0000 3E 05       ld   A,05      \r\n");
    EXPECT_EQ(screen::session.programFileName, "PROG.txt");
    EXPECT_FALSE(fs::exists(dir / "PROG.HEX"));
}

TEST_F(DiskMenuTest, BinaryExtensionsWriteTheImageWhateverTheCommand) {
    for (const char* name : {"X.ABS", "Y.BIN", "z.bin"}) {
        SCOPED_TRACE(name);
        ShowDirectory();
        machine::WriteByte(0x0010, 0xDE);
        machine::WriteByte(0x0011, 0xAD);
        screen::session.programRange = {.rangeStart = 0x0010, .rangeEnd = 0x0011};
        screen::session.programFileName = "PROG.HEX";
        // Typing replaces the offered name; T with a binary name still writes binary.
        RunMenu(std::string(name[0] == 'X' ? "W " : "T ") + name + " Enter Enter Esc");
        EXPECT_EQ(ReadFileBytes(dir / name), "\xDE\xAD");
        EXPECT_EQ(screen::session.programFileName, name);
    }
}

TEST_F(DiskMenuTest, SavingOverAFileKeepsItAsBak) {
    WriteFileBytes(dir / "A.HEX", "previous");
    WriteFileBytes(dir / "A.HEX.bak", "older");
    WriteFileBytes(dir / "A.BIN", "the binary");
    ShowDirectory();
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0000};
    screen::session.programFileName = "A.HEX";

    RunMenu("W Enter Enter Esc");
    // The binary of the same name keeps a backup of its own.
    RunMenu("W A.BIN Enter Enter Esc");

    EXPECT_EQ(ReadFileBytes(dir / "A.HEX.bak"), "previous");
    EXPECT_EQ(ReadFileBytes(dir / "A.HEX"), ":0100000000FF\r\n:00000001FF\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "A.BIN.bak"), "the binary");
    // The picker read its list again: the new backup is in it.
    bool listed = false;
    for (const ui::PickerEntry& e : screen::filePicker.entries) listed |= e.name == "A.BIN.bak";
    EXPECT_TRUE(listed);
}

TEST_F(DiskMenuTest, SavingAsABackupNameKeepsThatFileAsWell) {
    WriteFileBytes(dir / "A.bak", "previous");
    ShowDirectory();
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0000};
    screen::session.programFileName = "A.bak";
    RunMenu("W Enter Enter Esc");
    EXPECT_TRUE(Shown("Файл A.bak записан"));
    EXPECT_EQ(ReadFileBytes(dir / "A.bak"), ":0100000000FF\r\n:00000001FF\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "A.bak.bak"), "previous");
}

TEST_F(DiskMenuTest, AFileThatCannotBePreparedOrCreatedIsAWriteError) {
    struct Case {
        std::string name;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"A.HEX", "the older backup cannot be deleted"},
        {"nosuch/B.HEX", "the directory does not exist"},
        {"DIR.HEX", "a directory of that name"},
        {"RO.HEX", "a read-only file"},
    };
    WriteFileBytes(dir / "RO.HEX", "read only");
    ::chmod((dir / "RO.HEX").c_str(), 0444);
    WriteFileBytes(dir / "A.HEX", "previous");
    fs::create_directories(dir / "A.HEX.bak" / "inside");
    fs::create_directories(dir / "DIR.HEX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ShowDirectory();
        keyboard.screens.clear();
        screen::session.programFileName = c.name;
        RunMenu("W Enter Enter Esc");
        EXPECT_TRUE(Shown("Ошибка записи файла"));
        EXPECT_FALSE(Shown("записан"));
    }
    EXPECT_EQ(ReadFileBytes(dir / "A.HEX"), "previous");
    EXPECT_TRUE(fs::is_directory(dir / "DIR.HEX"));
    EXPECT_EQ(ReadFileBytes(dir / "RO.HEX"), "read only");
    EXPECT_FALSE(fs::exists(dir / "RO.HEX.bak"));
}

// W onto a link writes the file the link names, beside it, and the link stays.
TEST_F(DiskMenuTest, WriteThroughALinkSavesItsTarget) {
    fs::create_directories(dir / "real");
    WriteFileBytes(dir / "real" / "prog.hex", "previous");
    fs::create_symlink("real/prog.hex", dir / "prog.hex");
    ShowDirectory();
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0000};
    screen::session.programFileName = "prog.hex";
    RunMenu("W Enter Enter Esc");
    EXPECT_TRUE(Shown("Файл prog.hex записан"));
    EXPECT_TRUE(fs::is_symlink(dir / "prog.hex"));
    EXPECT_EQ(ReadFileBytes(dir / "real" / "prog.hex"), ":0100000000FF\r\n:00000001FF\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "real" / "prog.hex.bak"), "previous");
}

TEST_F(DiskMenuTest, AFailedRecordWriteIsReportedNotCalledSuccess) {
    // Files may grow to 100 bytes only: the HEX of 4 KB runs into the limit part-way,
    // as on a full disk. (Root ignores read-only directories, not this limit.)
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    ShowDirectory();
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0FFF};
    screen::session.programFileName = "BIG.HEX";
    RunMenu("W Enter Enter Esc");
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(Shown("Ошибка записи файла"));
    EXPECT_FALSE(Shown("записан"));
}

TEST_F(DiskMenuTest, ARetriedSaveOnAFullDiskKeepsTheFileAndItsBackup) {
    // prog.hex as loaded from the command line; the disk then has room for 1 KB only
    // (files may not grow past it), less than the file itself.
    std::string original;
    for (uint16_t a = 0x0000; a < 0x0400; a += 16) {
        original += HexRecord(a, std::vector<uint8_t>(16, static_cast<uint8_t>(a >> 4)));
    }
    original += EndRecord;
    ASSERT_GT(original.size(), 2048u);
    WriteFileBytes(dir / "prog.hex", original);
    WriteFileBytes(dir / "prog.hex.bak", "the backup from before");
    ShowDirectory();
    screen::session.commandLineFile = true;
    screen::session.programFileName = (dir / "prog.hex").string();
    RunMenu("");
    ASSERT_EQ(screen::session.programRange.rangeEnd, 0x03FF);

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit full = old;
    full.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    // First the range offered, then a retry with the range widened to FFFF.
    RunMenu("W Enter Enter Esc");
    const bool firstFailed = Shown("Ошибка записи файла");
    keyboard.screens.clear();
    RunMenu("W Enter Up FFFF Enter Enter Esc");
    const bool retryFailed = Shown("Ошибка записи файла");
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(firstFailed);
    EXPECT_TRUE(retryFailed);
    EXPECT_FALSE(Shown("записан"));
    EXPECT_EQ(ReadFileBytes(dir / "prog.hex"), original);
    EXPECT_EQ(ReadFileBytes(dir / "prog.hex.bak"), "the backup from before");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"prog.hex", "prog.hex.bak"}));
}

TEST_F(DiskMenuTest, CancellingTheNameOrTheRangeWritesNothing) {
    ShowDirectory();
    screen::session.programFileName = "PROG.HEX";
    screen::session.programRange = {.rangeStart = 0x0100, .rangeEnd = 0x0200};
    // Esc in the name prompt stays in the menu; the second Esc leaves it.
    RunMenu("W Esc Esc");
    EXPECT_FALSE(fs::exists(dir / "PROG.HEX"));
    // Esc in the range dialog ends the menu, keeping the typed values.
    const uint8_t ending = RunMenu("W Enter Up 0300 Esc");
    EXPECT_FALSE(fs::exists(dir / "PROG.HEX"));
    EXPECT_EQ(screen::session.programRange.rangeEnd, 0x0300);
    EXPECT_EQ(ending, keys::Esc);
}

TEST_F(DiskMenuTest, TheCommandLineFileIsLoadedSilentlyAtOnce) {
    WriteFileBytes(dir / "PROG.HEX", HexRecord(0x0000, {0xC3, 0x00, 0x01}) + EndRecord);
    screen::BuildScreenWindows();
    ShowDirectory();
    screen::session.commandLineFile = true;
    screen::session.programFileName = (dir / "PROG.HEX").string();
    machine::theMachine.machineState.pc = 0x1234;

    const uint8_t ending = RunMenu("");  // no key is read: no picker, no message

    EXPECT_EQ(machine::ReadByte(0x0000), 0xC3);
    EXPECT_FALSE(screen::session.commandLineFile);
    EXPECT_EQ(ending, keys::Esc);
    EXPECT_EQ(screen::session.programFileName, "PROG.HEX");
    EXPECT_EQ(machine::theMachine.machineState.pc, 0x0000);
    EXPECT_NE(platform::RowText(25).find("Загpужен файл: PROG.HEX"), std::string::npos);
}

TEST_F(DiskMenuTest, TheSilentLoadFindsTheOneFileThatDiffersOnlyInCase) {
    WriteFileBytes(dir / "prog.hex", HexRecord(0x0000, {0xC3, 0x00, 0x01}) + EndRecord);
    WriteFileBytes(dir / "Two.hex", EndRecord);
    WriteFileBytes(dir / "TWO.hex", EndRecord);
    screen::BuildScreenWindows();
    ShowDirectory();
    screen::session.commandLineFile = true;
    screen::session.programFileName = (dir / "PROG.HEX").string();
    RunMenu("");
    EXPECT_EQ(machine::ReadByte(0x0000), 0xC3);
    EXPECT_EQ(screen::session.programFileName, "prog.hex");
    EXPECT_TRUE(screen::session.programLoaded);

    // Two candidates: neither is the one meant.
    screen::session.commandLineFile = true;
    screen::session.programFileName = (dir / "two.HEX").string();
    RunMenu("Enter");
    EXPECT_TRUE(Shown("Ошибка обpащения к диску"));
    EXPECT_EQ(screen::session.programFileName, "two.HEX");
}

// A name code page 866 cannot show is shown approximately ("caf?.hex"), but W with
// the name offered writes the file itself, not one named as shown.
TEST_F(DiskMenuTest, AFileWithANameTheScreenCannotShowIsSavedUnderItsOwnName) {
    WriteFileBytes(dir / "café.hex", HexRecord(0x0000, {0x76}) + EndRecord);
    ShowDirectory();
    screen::session.commandLineFile = true;
    screen::NameProgramFile((dir / "café.hex").string());
    RunMenu("");
    ASSERT_TRUE(screen::session.programLoaded);
    EXPECT_EQ(screen::session.programFileName, "caf?.hex");
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0001};
    RunMenu("W Enter Enter Esc");
    EXPECT_EQ(ReadFileBytes(dir / "café.hex"), HexRecord(0x0000, {0x76, 0x00}) + EndRecord);
    EXPECT_EQ(ReadFileBytes(dir / "café.hex.bak"), HexRecord(0x0000, {0x76}) + EndRecord);
    EXPECT_FALSE(fs::exists(dir / "caf?.hex"));
    EXPECT_EQ(screen::RecordedProgramFileName(), "");
}

// The program named on the command line came from A; the picker remembers B,
// where a file of the same name lives. W writes back into A, the offered text
// showing that folder; only a name typed anew goes into the picker's folder.
TEST_F(DiskMenuTest, WriteGoesBackToTheFolderTheProgramCameFrom) {
    fs::create_directories(dir / "A");
    fs::create_directories(dir / "B");
    WriteFileBytes(dir / "A" / "prog.hex", HexRecord(0x0000, {0xAA}) + EndRecord);
    WriteFileBytes(dir / "B" / "prog.hex", HexRecord(0x0000, {0xBB}) + EndRecord);
    screen::filePicker.Init(ui::ColumnsPickerLayout);
    screen::filePicker.SetPath((dir / "B").string() + "/");
    screen::filePicker.Refresh();
    screen::session.commandLineFile = true;
    screen::NameProgramFile((dir / "A" / "prog.hex").string());
    RunMenu("");
    ASSERT_EQ(machine::ReadByte(0x0000), 0xAA);
    machine::WriteByte(0x0000, 0xA1);

    RunMenu("W Enter Enter Esc");
    EXPECT_TRUE(Shown((dir / "A" / "prog.hex").string()));
    EXPECT_TRUE(Shown("Файл prog.hex записан"));
    EXPECT_EQ(ReadFileBytes(dir / "A" / "prog.hex"), HexRecord(0x0000, {0xA1}) + EndRecord);
    EXPECT_EQ(ReadFileBytes(dir / "B" / "prog.hex"), HexRecord(0x0000, {0xBB}) + EndRecord);
    EXPECT_FALSE(fs::exists(dir / "B" / "prog.hex.bak"));
    EXPECT_EQ(screen::session.programFileName, "prog.hex");

    // A second W still goes to A; a name typed over the offered path goes to B.
    machine::WriteByte(0x0000, 0xA2);
    RunMenu("W Enter Enter Esc");
    EXPECT_EQ(ReadFileBytes(dir / "A" / "prog.hex"), HexRecord(0x0000, {0xA2}) + EndRecord);
    RunMenu("W other.hex Enter Enter Esc");
    EXPECT_EQ(ReadFileBytes(dir / "B" / "other.hex"), HexRecord(0x0000, {0xA2}) + EndRecord);
    EXPECT_FALSE(fs::exists(dir / "A" / "other.hex"));
    EXPECT_EQ(ReadFileBytes(dir / "B" / "prog.hex"), HexRecord(0x0000, {0xBB}) + EndRecord);
}

// The writers write nothing for a range whose start lies above its end: such a
// save would leave an empty file in place of the program.
TEST_F(DiskMenuTest, AReversedRangeIsRefusedAndTheFileKept) {
    const std::string original = HexRecord(0x0000, {0x3E, 0x05}) + EndRecord;
    WriteFileBytes(dir / "hello.hex", original);
    ShowDirectory();
    screen::session.programFileName = "hello.hex";
    RunMenu("W Enter Down FFF0 Down 000F Down Enter Esc");
    EXPECT_EQ(ReadFileBytes(dir / "hello.hex"), original);
    EXPECT_FALSE(Shown("записан"));
    EXPECT_EQ(keyboard.tones.size(), 2u);  // one refusal beep, on and off
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"hello.hex"}));
}

// A name longer than the 79 characters the screen keeps: W with the offered name
// writes the loaded file itself, never a new file named after the cut text.
TEST_F(DiskMenuTest, ALongLoadedNameIsSavedUnderItself) {
    const std::string longName = std::string(90, 'L') + ".hex";
    WriteFileBytes(dir / longName, HexRecord(0x0000, {0x76}) + EndRecord);
    ShowDirectory();
    screen::session.commandLineFile = true;
    screen::NameProgramFile((dir / longName).string());
    RunMenu("");
    ASSERT_TRUE(screen::session.programLoaded);
    screen::session.programRange = {.rangeStart = 0x0000, .rangeEnd = 0x0001};
    RunMenu("W Enter Enter Esc");
    EXPECT_EQ(ReadFileBytes(dir / longName), HexRecord(0x0000, {0x76, 0x00}) + EndRecord);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{longName, longName + ".bak"}));
}

TEST_F(DiskMenuTest, TheSilentLoadStillReportsErrors) {
    ShowDirectory();
    screen::session.commandLineFile = true;
    screen::session.programFileName = (dir / "MISSING.HEX").string();
    const uint8_t ending = RunMenu("Enter");
    EXPECT_TRUE(Shown("Ошибка обpащения к диску"));
    EXPECT_EQ(ending, keys::Esc);
    EXPECT_FALSE(screen::session.programLoaded);
    EXPECT_EQ(screen::session.programFileName, "MISSING.HEX");
}

TEST_F(DiskMenuTest, DirectoryChangeMovesOnlyThePicker) {
    fs::create_directories(dir / "sub");
    WriteFileBytes(dir / "sub" / "IN.HEX", EndRecord);
    ShowDirectory();
    const fs::path cwd = fs::current_path();
    // The first typed character replaces the offered path.
    RunMenu("D " + (dir / "sub").string() + " Enter Esc");
    EXPECT_EQ(screen::filePicker.Path(), (dir / "sub" / "*.*").string());
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_TRUE(Shown("Новая диpектоpия"));
    EXPECT_TRUE(Shown("IN.HEX"));
}

TEST_F(DiskMenuTest, F6SwitchesTheLayoutAndTheConfigurationRemembersIt) {
    WriteFileBytes(dir / "PROG.HEX", EndRecord);
    ShowDirectory();
    RunMenu("F6 Esc");
    EXPECT_FALSE(files::settings.picker.wide);
    EXPECT_FALSE(screen::filePicker.IsColumnsView());
    EXPECT_EQ(screen::filePicker.layout.x1, 20);
    // The detail view showed the file with its size.
    EXPECT_TRUE(Shown(" PROG.HEX           13"));
    RunMenu("F6 Esc");
    EXPECT_TRUE(files::settings.picker.wide);
    EXPECT_TRUE(screen::filePicker.IsColumnsView());
}

}  // namespace
