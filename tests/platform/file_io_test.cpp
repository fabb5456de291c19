#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;

class FileIoTest : public files_test::TempDirTest {
  protected:
    std::string Path(const char* name) const { return (dir / name).string(); }

    // The names in the directory, sorted: a failed save must leave no stray file.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static platform::SaveWriter Text(std::string text) {
        return [text](std::ostream& out) {
            out << text;
            return out.good();
        };
    }
};

TEST_F(FileIoTest, ASaveRotatesTheBackupOnlyOnceTheNewFileIsWhole) {
    WriteFileBytes(dir / "p.hex", "current");
    WriteFileBytes(dir / "p.bak", "older");
    ::chmod(Path("p.hex").c_str(), 0640);
    ASSERT_TRUE(platform::SaveFile(Path("p.hex"), Path("p.bak"), Text("new")));
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "new");
    EXPECT_EQ(ReadFileBytes(dir / "p.bak"), "current");
    EXPECT_EQ(fs::status(dir / "p.hex").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(), (std::vector<std::string>{"p.bak", "p.hex"}));

    // No old file: nothing to back up. No backup name: the file is simply replaced.
    ASSERT_TRUE(platform::SaveFile(Path("q.hex"), Path("q.bak"), Text("first")));
    EXPECT_FALSE(fs::exists(dir / "q.bak"));
    ASSERT_TRUE(platform::SaveFile(Path("q.hex"), "", Text("second")));
    EXPECT_EQ(ReadFileBytes(dir / "q.hex"), "second");
    EXPECT_FALSE(fs::exists(dir / "q.bak"));
}

TEST_F(FileIoTest, AFailedSaveLeavesTheFileAndItsBackupAsTheyWere) {
    WriteFileBytes(dir / "p.hex", "current");
    WriteFileBytes(dir / "p.bak", "older");
    const std::vector<std::string> before = Names();

    // The writer gives up part-way.
    EXPECT_FALSE(platform::SaveFile(Path("p.hex"), Path("p.bak"), [](std::ostream& out) {
        out << "half";
        return false;
    }));
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
    EXPECT_EQ(ReadFileBytes(dir / "p.bak"), "older");
    EXPECT_EQ(Names(), before);

    // The disk is "full": a file may not grow past 100 bytes. The write fails with
    // EFBIG (the signal is ignored, as the program does) and nothing is lost.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved =
        platform::SaveFile(Path("p.hex"), Path("p.bak"), Text(std::string(10000, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
    EXPECT_EQ(ReadFileBytes(dir / "p.bak"), "older");
    EXPECT_EQ(Names(), before);
}

TEST_F(FileIoTest, OnlyARegularFileIsSavedOver) {
    fs::create_directories(dir / "d.hex");
    ASSERT_EQ(::mkfifo(Path("f.hex").c_str(), 0600), 0);
    EXPECT_FALSE(platform::SaveFile(Path("d.hex"), Path("d.bak"), Text("x")));
    EXPECT_FALSE(platform::SaveFile(Path("f.hex"), "", Text("x")));
    EXPECT_FALSE(platform::SaveFile(Path("missing/x.hex"), "", Text("x")));
    EXPECT_TRUE(fs::is_directory(dir / "d.hex"));
    EXPECT_TRUE(fs::is_fifo(dir / "f.hex"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"d.hex", "f.hex"}));

    // The backup cannot take the old file's place (a directory holds that name): the
    // save fails before anything moves.
    WriteFileBytes(dir / "p.hex", "current");
    fs::create_directories(dir / "p.bak" / "inside");
    EXPECT_FALSE(platform::SaveFile(Path("p.hex"), Path("p.bak"), Text("new")));
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
}

TEST_F(FileIoTest, InputFileReadsRegularFilesAndRefusesTheRestAtOnce) {
    WriteFileBytes(dir / "r.txt", std::string(10000, 'a') + "end");
    platform::InputFile regular(Path("r.txt"));
    ASSERT_TRUE(regular.IsOpen());
    std::string all((std::istreambuf_iterator<char>(regular.Stream())),
                    std::istreambuf_iterator<char>());
    EXPECT_EQ(all.size(), 10003u);
    EXPECT_EQ(all.substr(10000), "end");

    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo", dir / "to-fifo");
    for (const std::string& path :
         {Path("fifo"), Path("to-fifo"), dir.string(), std::string("/dev/zero"), Path("none")}) {
        platform::InputFile file(path);
        EXPECT_FALSE(file.IsOpen()) << path;
        EXPECT_EQ(file.Stream().rdbuf(), nullptr) << path;
    }
}

TEST_F(FileIoTest, AScratchFileIsNewPrivateAndRemovesOnlyItself) {
    const std::string prefix = Path("out-");
    std::string kept;
    {
        platform::ScratchFile first(prefix, ".$$$");
        platform::ScratchFile second(prefix, ".$$$");
        ASSERT_TRUE(first.Created());
        ASSERT_TRUE(second.Created());
        EXPECT_NE(first.Path(), second.Path());
        EXPECT_EQ(first.Path().rfind(prefix, 0), 0u);
        EXPECT_EQ(fs::status(first.Path()).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::file_size(first.Path()), 0u);
        // Something else put in the second one's place meanwhile is not ours to delete.
        kept = second.Path();
        fs::remove(kept);
        WriteFileBytes(kept, "someone else's");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{fs::path(kept).filename()}));

    platform::ScratchFile nowhere(Path("missing/out-"), ".$$$");
    EXPECT_FALSE(nowhere.Created());
    EXPECT_EQ(nowhere.Error(), ENOENT);
}

}  // namespace
