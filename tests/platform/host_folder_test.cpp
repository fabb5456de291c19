#include "platform/host_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

class HostFolderTest : public files_test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directory(dir / "folder");
        fs::create_directory(dir / "outside");
        WriteFileBytes(dir / "outside" / "target", "secret");
        fs::create_symlink("../outside/target", dir / "folder" / "link");
        fs::create_directory(dir / "folder" / "sub");
        ASSERT_EQ(mkfifo((dir / "folder" / "fifo").c_str(), 0600), 0);
        WriteFileBytes(dir / "folder" / "plain", "0123456789");
        std::string error;
        ASSERT_TRUE(folder.Open((dir / "folder").string(), error)) << error;
    }

    platform::HostFolder folder;
};

TEST_F(HostFolderTest, SeesOnlyItsRegularFiles) {
    const auto files = folder.List();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "plain");
    EXPECT_EQ(files[0].size, 10u);
    EXPECT_TRUE(files[0].writable);
    platform::HostFolder::File file;
    for (const char* name : {"link", "sub", "fifo", "../outside/target", "..", ".", ""})
        EXPECT_FALSE(folder.Find(name, file)) << name;
}

TEST_F(HostFolderTest, NothingOutsideIsReadWrittenOrRemoved) {
    uint8_t bytes[8];
    const uint8_t data[3] = {'b', 'a', 'd'};
    for (const char* name : {"link", "../outside/target", "fifo", "sub"}) {
        EXPECT_EQ(folder.Read(name, 0, bytes, sizeof bytes), -1) << name;
        EXPECT_FALSE(folder.Write(name, 0, data, sizeof data)) << name;
        EXPECT_FALSE(folder.Create(name)) << name;
        EXPECT_FALSE(folder.Remove(name)) << name;
        EXPECT_FALSE(folder.SetWritable(name, false)) << name;
        EXPECT_FALSE(folder.Rename("plain", name)) << name;
    }
    EXPECT_FALSE(folder.Rename("link", "moved"));
    EXPECT_EQ(ReadFileBytes(dir / "outside" / "target"), "secret");
    EXPECT_TRUE(fs::is_symlink(dir / "folder" / "link"));
    EXPECT_TRUE(fs::exists(dir / "folder" / "sub"));
    EXPECT_EQ(ReadFileBytes(dir / "folder" / "plain"), "0123456789");
}

TEST_F(HostFolderTest, ReadsWritesAndGrowsAtAnOffset) {
    uint8_t bytes[8] = {};
    EXPECT_EQ(folder.Read("plain", 6, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, bytes + 4), "6789");
    const uint8_t data[2] = {'x', 'y'};
    ASSERT_TRUE(folder.Write("plain", 12, data, sizeof data));
    EXPECT_EQ(ReadFileBytes(dir / "folder" / "plain"), std::string("0123456789\0\0xy", 14));
    ASSERT_TRUE(folder.Create("plain"));  // made again: empty
    EXPECT_EQ(fs::file_size(dir / "folder" / "plain"), 0u);
    ASSERT_TRUE(folder.Create("new"));
    EXPECT_TRUE(fs::exists(dir / "folder" / "new"));
}

TEST_F(HostFolderTest, RenameNeverReplacesAFile) {
    WriteFileBytes(dir / "folder" / "other", "other");
    EXPECT_FALSE(folder.Rename("plain", "other"));
    EXPECT_EQ(ReadFileBytes(dir / "folder" / "other"), "other");
    EXPECT_EQ(ReadFileBytes(dir / "folder" / "plain"), "0123456789");
    EXPECT_TRUE(folder.Rename("plain", "renamed"));
    EXPECT_EQ(ReadFileBytes(dir / "folder" / "renamed"), "0123456789");
    EXPECT_FALSE(fs::exists(dir / "folder" / "plain"));
}

TEST_F(HostFolderTest, WritePermissionFollowsTheReadBits) {
    fs::permissions(dir / "folder" / "plain", fs::perms(0644));
    ASSERT_TRUE(folder.SetWritable("plain", false));
    platform::HostFolder::File file;
    ASSERT_TRUE(folder.Find("plain", file));
    EXPECT_FALSE(file.writable);
    EXPECT_EQ(fs::status(dir / "folder" / "plain").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(folder.SetWritable("plain", true));
    EXPECT_EQ(fs::status(dir / "folder" / "plain").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
}

TEST(HostFolder, OpensOnlyAFolder) {
    platform::HostFolder folder;
    std::string error;
    EXPECT_FALSE(folder.Open("/nonexistent/folder", error));
    EXPECT_NE(error.find("/nonexistent/folder: "), std::string::npos) << error;
    EXPECT_FALSE(folder.Open("/etc/passwd", error));
    EXPECT_EQ(error, "/etc/passwd: not a folder");
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_TRUE(folder.List().empty());
}

}  // namespace
