#include "files/config_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/settings.h"
#include "files/temp_dir.h"

using namespace files;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

namespace {

// A record built byte by byte from the offsets of the file layout, independent of
// the struct, so that a field moved by one byte shows up here.
class RecordBytes {
  public:
    // The image has the full record size from the start, so a byte no setter touches is zero and
    // the file is never short by accident.
    RecordBytes() : bytes(ConfigRecordSize, '\0') {}
    RecordBytes& Byte(std::size_t offset, uint8_t v) {
        // at() throws on an offset beyond the record, so a mistyped offset fails the test instead
        // of writing outside the string.
        bytes.at(offset) = static_cast<char>(v);
        return *this;
    }
    // Words are stored low byte first: Word(167, 0x1234) puts 34 at 167 and 12 at 168.
    RecordBytes& Word(std::size_t offset, uint16_t w) {
        Byte(offset, static_cast<uint8_t>(w));
        return Byte(offset + 1, static_cast<uint8_t>(w >> 8));
    }
    // Length byte, text, then `tail` up to the capacity: what lies after the text
    // is left over and must travel unchanged.
    RecordBytes& Text(std::size_t offset, std::size_t capacity, const std::string& text,
                      char tail = '\0') {
        // A text field takes 1 + capacity bytes. Text(2, 79, ...) fills 2 to 81, so the next field
        // starts at 82.
        Byte(offset, static_cast<uint8_t>(text.size()));
        for (std::size_t k = 0; k < capacity; ++k) {
            bytes.at(offset + 1 + k) = k < text.size() ? text[k] : tail;
        }
        return *this;
    }
    std::string bytes;
};

// The same mask stands in the fixture and is handed to WriteConfigFile, which puts its argument
// into the field at offset 2. Only with equal masks can the written file match the fixture byte
// for byte.
const std::string Mask = "/home/user/work/*.*";

// Neighbouring numeric fields get different values, so that two swapped fields do not pass
// unnoticed. Several texts have a non-zero tail to show that the bytes after the text are kept.
RecordBytes FullFixture() {
    RecordBytes r;
    r.Byte(0, 0)  // stepDelay off in the file
        .Byte(1, 0)
        .Text(2, 79, Mask)
        .Text(82, 79, "PROG.HEX", 'Z')
        .Byte(162, 0x77)
        .Byte(163, 3)
        .Byte(164, 0xE5)
        .Word(165, 0xBEEF)
        .Word(167, 0x1234)
        .Word(169, 0x5678)
        .Word(171, 0x1111)
        .Word(173, 0x2222)
        .Word(175, 0x3333)
        .Word(177, 0x4000)
        .Word(179, 0x4FFF)
        .Word(181, 0x8000)
        .Text(183, 80, "CAFE", '\x7F');
    // Each condition takes four bytes from 264: enabled, kind, then the value as a word. Entry 10
    // lies at 304 to 307 with the value 0A1A, and the tool names follow at 308.
    for (int k = 0; k < BreakConditionCount; ++k) {
        r.Byte(264 + 4 * k, static_cast<uint8_t>(k % 2))
            .Byte(265 + 4 * k, k >= 8 ? 1 : 0)
            .Word(266 + 4 * k, static_cast<uint16_t>(0x0101 * k + 0x10));
    }
    r.Text(308, 79, "prog.asm", '#')
        .Text(388, 79, "vi")
        .Text(468, 79, "pasmo", '\x01')
        .Text(548, 79, "ld80")
        .Text(628, 79, "a.obj b.obj")
        .Text(708, 16, ".HEX", '!');
    return r;
}

class ConfigRecordTest : public files_test::TempDirTest {
  protected:
    std::filesystem::path File() const { return dir / "Config.z80"; }
};

TEST_F(ConfigRecordTest, EveryFieldTravelsAtItsOffset) {
    const std::string fixture = FullFixture().bytes;
    WriteFileBytes(File(), fixture);

    ASSERT_TRUE(ReadConfigFile(File()));
    EXPECT_TRUE(configRead);
    EXPECT_FALSE(settings.stepDelay);
    EXPECT_FALSE(settings.picker.wide);
    EXPECT_EQ(settings.picker.directoryMask, Mask);
    EXPECT_EQ(settings.programFileName, "PROG.HEX");
    EXPECT_EQ(settings.carried.unused162, 0x77);
    EXPECT_EQ(settings.programEditField, 3);
    EXPECT_EQ(settings.blocks.fillCode, 0xE5);
    EXPECT_EQ(settings.carried.unused165, 0xBEEF);
    EXPECT_EQ(settings.blocks.fillStart, 0x1234);
    EXPECT_EQ(settings.blocks.fillEnd, 0x5678);
    EXPECT_EQ(settings.carried.unused171, 0x1111);
    EXPECT_EQ(settings.carried.unused173, 0x2222);
    EXPECT_EQ(settings.carried.unused175, 0x3333);
    EXPECT_EQ(settings.blocks.moveStart, 0x4000);
    EXPECT_EQ(settings.blocks.moveEnd, 0x4FFF);
    EXPECT_EQ(settings.blocks.moveDestination, 0x8000);
    EXPECT_EQ(settings.blocks.searchText, "CAFE");
    for (int k = 0; k < BreakConditionCount; ++k) {
        EXPECT_EQ(settings.breakConditions[k].enabled, k % 2) << k;
        EXPECT_EQ(settings.breakConditions[k].kind, k >= 8 ? BreakWord : BreakByte) << k;
        EXPECT_EQ(settings.breakConditions[k].value, 0x0101 * k + 0x10) << k;
    }
    EXPECT_EQ(settings.tools.programs[0], "prog.asm");
    EXPECT_EQ(settings.tools.programs[1], "vi");
    EXPECT_EQ(settings.tools.programs[2], "pasmo");
    EXPECT_EQ(settings.tools.programs[3], "ld80");
    EXPECT_EQ(settings.tools.programs[4], "a.obj b.obj");
    EXPECT_EQ(settings.tools.loadExtension, ".HEX");

    std::filesystem::remove(File());
    ASSERT_TRUE(WriteConfigFile(Mask, File()));
    EXPECT_EQ(ReadFileBytes(File()), fixture);
}

// Read into the settings and written from them, a record keeps every byte no
// setting changed; a changed text is written whole, its old tail gone.
TEST_F(ConfigRecordTest, OnlyAChangedSettingChangesItsBytes) {
    const std::string fixture = FullFixture().bytes;
    WriteFileBytes(File(), fixture);
    ASSERT_TRUE(ReadConfigFile(File()));
    settings.blocks.fillCode = 0x3C;
    settings.programFileName = "NEW.BIN";
    settings.picker.wide = true;
    settings.stepDelay = false;  // as the file has it
    std::filesystem::remove(File());
    ASSERT_TRUE(WriteConfigFile(Mask, File()));

    RecordBytes expected = FullFixture();
    expected.Byte(164, 0x3C).Byte(1, 1).Text(82, 79, "NEW.BIN");
    EXPECT_EQ(ReadFileBytes(File()), expected.bytes);
}

TEST_F(ConfigRecordTest, ShortFileCountsAsMissing) {
    std::string fixture = FullFixture().bytes;
    fixture.pop_back();
    WriteFileBytes(File(), fixture);

    EXPECT_FALSE(ReadConfigFile(File()));
    EXPECT_FALSE(configRead);
    SettleConfigAtStartUp(false);
    EXPECT_EQ(settings.tools.loadExtension, ".LST");
    EXPECT_TRUE(settings.picker.wide);
    EXPECT_EQ(settings.programFileName, "");
}

TEST_F(ConfigRecordTest, UnreadableFileCountsAsMissing) {
    std::filesystem::create_directory(File());  // opens, but nothing can be read
    EXPECT_FALSE(ReadConfigFile(File()));
    EXPECT_FALSE(configRead);
    // A FIFO of that name used to hang the start on a blank screen.
    std::filesystem::remove(File());
    // A plain blocking open of a FIFO waits for the other end, and nobody opens it here: a mistake
    // would hang the test, not just fail it.
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    EXPECT_FALSE(ReadConfigFile(File()));
    EXPECT_FALSE(configRead);
    // Nor does the exit wait on it.
    EXPECT_FALSE(WriteConfigFile(Mask, File()));
    EXPECT_TRUE(std::filesystem::is_fifo(File()));
}

TEST_F(ConfigRecordTest, DefaultsWithoutFileAndWrittenRecordIsWhole) {
    EXPECT_FALSE(ReadConfigFile(File()));
    SettleConfigAtStartUp(false);

    EXPECT_TRUE(settings.stepDelay);
    EXPECT_TRUE(settings.picker.wide);
    EXPECT_EQ(settings.picker.directoryMask, std::filesystem::current_path().string() + "/*.*");
    EXPECT_EQ(settings.programFileName, "");
    EXPECT_EQ(settings.programEditField, 1);
    EXPECT_EQ(settings.blocks.fillCode, 0x00);
    EXPECT_EQ(settings.blocks.fillStart, 0x0000);
    EXPECT_EQ(settings.blocks.fillEnd, 0xFFFF);
    EXPECT_EQ(settings.blocks.moveStart, 0x0000);
    EXPECT_EQ(settings.blocks.moveEnd, 0xFFFF);
    EXPECT_EQ(settings.blocks.moveDestination, 0x0000);
    EXPECT_EQ(settings.blocks.searchText, "");
    for (int k = 0; k < BreakConditionCount; ++k) {
        EXPECT_EQ(settings.breakConditions[k].enabled, 0) << k;
        EXPECT_EQ(settings.breakConditions[k].kind, k >= 8 ? BreakWord : BreakByte) << k;
        EXPECT_EQ(settings.breakConditions[k].value, 0x0000) << k;
    }
    EXPECT_EQ(settings.tools.programs[0], "");
    // The editor and the assembler are left to the tools, which know what this
    // machine has (tools::ChooseDefaultTools).
    EXPECT_EQ(settings.tools.programs[1], "");
    EXPECT_EQ(settings.tools.programs[2], "");
    EXPECT_EQ(settings.tools.programs[3], "");
    EXPECT_EQ(settings.tools.programs[4], "");
    EXPECT_EQ(settings.tools.loadExtension, ".LST");

    ASSERT_TRUE(WriteConfigFile(Mask, File()));
    const std::string written = ReadFileBytes(File());
    ASSERT_EQ(written.size(), ConfigRecordSize);
    // The fields nothing reads still get their values of old.
    RecordBytes expected;
    expected.Byte(162, 2).Word(165, 0x0000).Word(171, 0x0000).Word(173, 0xFFFF).Word(175, 0);
    for (std::size_t offset : {162, 165, 166, 171, 172, 173, 174, 175, 176}) {
        EXPECT_EQ(written[offset], expected.bytes[offset]) << offset;
    }
    EXPECT_EQ(written.substr(2, 1 + Mask.size()), static_cast<char>(Mask.size()) + Mask);
}

TEST_F(ConfigRecordTest, CommandLineFileSurvivesTheDefaults) {
    settings.programFileName = "prog.HEX";
    ReadConfigFile(File());
    SettleConfigAtStartUp(true);
    EXPECT_EQ(settings.programFileName, "prog.HEX");
    EXPECT_EQ(settings.tools.loadExtension, ".LST");
}

TEST_F(ConfigRecordTest, StepDelayIsOnAtStartWhateverTheFileSays) {
    WriteFileBytes(File(), FullFixture().bytes);
    ASSERT_TRUE(ReadConfigFile(File()));
    SettleConfigAtStartUp(false);
    EXPECT_TRUE(settings.stepDelay);
    // Everything else is used as read.
    EXPECT_FALSE(settings.picker.wide);
    EXPECT_EQ(settings.programFileName, "PROG.HEX");
    EXPECT_EQ(settings.tools.programs[2], "pasmo");
}

TEST_F(ConfigRecordTest, DamagedFieldsAreMadeSafe) {
    RecordBytes r = FullFixture();
    r.Byte(82, 200);   // programFileName, capacity 79
    r.Byte(708, 255);  // the load extension, capacity 16, the record's last field
    r.Byte(265, 7);    // entry 0 claims a kind that does not exist
    r.Byte(305, 0);    // entry 10 claims to be a byte condition
    WriteFileBytes(File(), r.bytes);

    ASSERT_TRUE(ReadConfigFile(File()));
    EXPECT_EQ(settings.carried.programFileName.length, 79);
    EXPECT_EQ(settings.programFileName, r.bytes.substr(83, 79));
    EXPECT_EQ(settings.tools.loadExtension, r.bytes.substr(709, 16));
    EXPECT_EQ(settings.breakConditions[0].kind, BreakByte);
    EXPECT_EQ(settings.breakConditions[10].kind, BreakWord);
}

TEST_F(ConfigRecordTest, TextIsCutToItsCapacity) {
    settings.tools.loadExtension = "0123456789ABCDEFGHIJ";
    const ConfigRecord record = RecordFromSettings(settings);
    EXPECT_EQ(record.toolSettings.loadExtension.View(), "0123456789ABCDEF");
    EXPECT_EQ(record.toolSettings.loadExtension.length, 16);
}

// The write must not create a missing directory. /dev/full can be opened but refuses the data, so
// that failure appears only when bytes are written or flushed.
TEST_F(ConfigRecordTest, WriteFailuresAreReported) {
    SetConfigDefaults();
    EXPECT_FALSE(WriteConfigFile(Mask, dir / "missing" / "Config.z80"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(WriteConfigFile(Mask, "/dev/full"));
        // Refused, not replaced by a file of that name.
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}

// Config.z80 as a link writes the file it names and stays a link; a folder, a FIFO
// or a read-only file of that name is left as it is and the failure told.
TEST_F(ConfigRecordTest, TheSettingsFileIsWrittenThroughALinkOrNotAtAll) {
    namespace fs = std::filesystem;
    SetConfigDefaults();
    fs::create_directories(dir / "kept");
    fs::create_symlink("kept/settings", dir / "Config.z80");
    ASSERT_TRUE(WriteConfigFile(Mask, dir / "Config.z80"));
    EXPECT_TRUE(fs::is_symlink(dir / "Config.z80"));
    EXPECT_EQ(fs::file_size(dir / "kept" / "settings"), ConfigRecordSize);

    fs::create_directories(dir / "folder" / "Config.z80");
    EXPECT_EQ(WriteConfigFile(Mask, dir / "folder" / "Config.z80").error, EISDIR);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(WriteConfigFile(Mask, dir / "fifo").error, EINVAL);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    ::chmod((dir / "kept" / "settings").c_str(), 0444);
    EXPECT_EQ(WriteConfigFile(Mask, dir / "Config.z80").error, EACCES);
    ::chmod((dir / "kept" / "settings").c_str(), 0644);
}

}  // namespace
