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
    using platform::Backup;
    WriteFileBytes(dir / "p.hex", "current");
    WriteFileBytes(dir / "p.hex.bak", "older");
    ::chmod(Path("p.hex").c_str(), 0640);
    ASSERT_TRUE(platform::SaveFile(Path("p.hex"), Backup::keep, Text("new")));
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "new");
    EXPECT_EQ(ReadFileBytes(dir / "p.hex.bak"), "current");
    EXPECT_EQ(fs::status(dir / "p.hex").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(), (std::vector<std::string>{"p.hex", "p.hex.bak"}));

    // No old file: nothing to back up. No backup asked for: the file is simply replaced.
    ASSERT_TRUE(platform::SaveFile(Path("q.hex"), Backup::keep, Text("first")));
    EXPECT_FALSE(fs::exists(dir / "q.hex.bak"));
    ASSERT_TRUE(platform::SaveFile(Path("q.hex"), Backup::none, Text("second")));
    EXPECT_EQ(ReadFileBytes(dir / "q.hex"), "second");
    EXPECT_FALSE(fs::exists(dir / "q.hex.bak"));
}

// One backup per saved file: files that differ only in their extension never
// overwrite each other's backup.
TEST_F(FileIoTest, FilesOfOneStemKeepABackupEach) {
    const std::vector<std::string> names = {"prog.hex", "prog.bin", "prog.txt"};
    for (const std::string& name : names) WriteFileBytes(dir / name, "old " + name);
    for (const std::string& name : names) {
        ASSERT_TRUE(platform::SaveFile(Path(name.c_str()), platform::Backup::keep, Text("new")));
    }
    for (const std::string& name : names) {
        EXPECT_EQ(ReadFileBytes(dir / (name + ".bak")), "old " + name);
        EXPECT_EQ(platform::BackupPath(Path(name.c_str())), Path((name + ".bak").c_str()));
    }
}

TEST_F(FileIoTest, AFailedSaveLeavesTheFileAndItsBackupAsTheyWere) {
    WriteFileBytes(dir / "p.hex", "current");
    WriteFileBytes(dir / "p.hex.bak", "older");
    const std::vector<std::string> before = Names();

    // The writer gives up part-way.
    EXPECT_FALSE(platform::SaveFile(Path("p.hex"), platform::Backup::keep, [](std::ostream& out) {
        out << "half";
        return false;
    }));
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
    EXPECT_EQ(ReadFileBytes(dir / "p.hex.bak"), "older");
    EXPECT_EQ(Names(), before);

    // The disk is "full": a file may not grow past 100 bytes. The write fails with
    // EFBIG (the signal is ignored, as the program does) and nothing is lost.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::SaveResult saved =
        platform::SaveFile(Path("p.hex"), platform::Backup::keep, Text(std::string(10000, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(saved.error, EFBIG);
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
    EXPECT_EQ(ReadFileBytes(dir / "p.hex.bak"), "older");
    EXPECT_EQ(Names(), before);
}

TEST_F(FileIoTest, OnlyARegularFileIsSavedOver) {
    using platform::Backup;
    fs::create_directories(dir / "d.hex");
    ASSERT_EQ(::mkfifo(Path("f.hex").c_str(), 0600), 0);
    EXPECT_EQ(platform::SaveFile(Path("d.hex"), Backup::keep, Text("x")).error, EISDIR);
    EXPECT_EQ(platform::SaveFile(Path("f.hex"), Backup::none, Text("x")).error, EINVAL);
    EXPECT_EQ(platform::SaveFile(Path("missing/x.hex"), Backup::none, Text("x")).error, ENOENT);
    EXPECT_TRUE(fs::is_directory(dir / "d.hex"));
    EXPECT_TRUE(fs::is_fifo(dir / "f.hex"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"d.hex", "f.hex"}));

    // The backup cannot take the old file's place (a directory holds that name): the
    // save fails before anything moves.
    WriteFileBytes(dir / "p.hex", "current");
    fs::create_directories(dir / "p.hex.bak" / "inside");
    EXPECT_FALSE(platform::SaveFile(Path("p.hex"), Backup::keep, Text("new")));
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
}

// A save through a link writes the file the link names, beside that file, and the
// link stays a link; a link to a directory or a FIFO is refused as they are.
TEST_F(FileIoTest, ASaveThroughALinkWritesItsTarget) {
    fs::create_directories(dir / "real");
    WriteFileBytes(dir / "real" / "p.hex", "current");
    fs::create_symlink("real/p.hex", dir / "link.hex");          // relative
    fs::create_symlink(dir / "link.hex", dir / "chain.hex");     // a link to a link
    fs::create_symlink("real/new.hex", dir / "dangling.hex");    // names no file yet
    fs::create_symlink(dir / "real", dir / "to-dir.hex");
    fs::create_symlink("loop2.hex", dir / "loop1.hex");
    fs::create_symlink("loop1.hex", dir / "loop2.hex");

    ASSERT_TRUE(platform::SaveFile(Path("link.hex"), platform::Backup::keep, Text("one")));
    ASSERT_TRUE(platform::SaveFile(Path("chain.hex"), platform::Backup::keep, Text("two")));
    ASSERT_TRUE(platform::SaveFile(Path("dangling.hex"), platform::Backup::keep, Text("three")));
    EXPECT_TRUE(fs::is_symlink(dir / "link.hex"));
    EXPECT_TRUE(fs::is_symlink(dir / "chain.hex"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.hex"));
    EXPECT_EQ(ReadFileBytes(dir / "real" / "p.hex"), "two");
    EXPECT_EQ(ReadFileBytes(dir / "real" / "p.hex.bak"), "one");
    EXPECT_EQ(ReadFileBytes(dir / "real" / "new.hex"), "three");
    EXPECT_FALSE(fs::exists(dir / "link.hex.bak"));
    EXPECT_FALSE(fs::exists(dir / "chain.hex.bak"));

    EXPECT_EQ(platform::SaveFile(Path("to-dir.hex"), platform::Backup::keep, Text("x")).error,
              EISDIR);
    EXPECT_EQ(platform::SaveFile(Path("loop1.hex"), platform::Backup::keep, Text("x")).error,
              ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir / "to-dir.hex"));
}

// A read-only file is not quietly replaced, even where the folder would allow it
// (and even for root, who passes every permission test).
TEST_F(FileIoTest, AReadOnlyFileIsRefused) {
    WriteFileBytes(dir / "p.hex", "current");
    ::chmod(Path("p.hex").c_str(), 0444);
    fs::create_symlink("p.hex", dir / "link.hex");
    EXPECT_EQ(platform::SaveFile(Path("p.hex"), platform::Backup::keep, Text("new")).error, EACCES);
    EXPECT_EQ(platform::SaveFile(Path("link.hex"), platform::Backup::none, Text("new")).error,
              EACCES);
    EXPECT_EQ(ReadFileBytes(dir / "p.hex"), "current");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.hex", "p.hex"}));
    ::chmod(Path("p.hex").c_str(), 0644);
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
