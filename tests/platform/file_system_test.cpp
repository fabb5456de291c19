#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

TEST(FileSystem, MasksFollowTheOldWildcardRules) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"prog.hex", "*.*", true},
        {"Makefile", "*.*", true},
        {"PROG.HEX", "*.hex", true},
        {"prog.hex", "*.HEX", true},
        {"prog.lst", "*.hex", false},
        {"a.b.hex", "*.hex", true},
        {"prog", "*.", true},
        {"prog.hex", "*.", false},
        {"prog", "PROG.*", true},
        {"prog1.bin", "prog?.bin", true},
        {"prog12.bin", "prog?.bin", false},
        {"test.z80", "t*t.z*", true},
        {"tent", "t*t", true},
        {"tex", "t*t", false},
        {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(FileSystem, FullPathIsAbsoluteAndLexicallyClean) {
    const std::string cwd = CurrentDirectory();
    EXPECT_EQ(FullPath(""), cwd);
    EXPECT_EQ(FullPath("a/b"), FullPath(cwd + "/a/b"));
    EXPECT_EQ(FullPath("/x//y/./z/../w/"), "/x/y/w");
    EXPECT_EQ(FullPath("/.."), "/");
    EXPECT_EQ(FullPath("/"), "/");
}

TEST(FileSystem, ListingKeepsRealNamesAndKinds) {
    char pattern[] = "/tmp/z80fs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::ofstream(dir + "/Prog.HEX") << "0123456789";
    std::ofstream(dir + "/prog.hex") << "x";
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);

    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir, entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "..");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "Prog.HEX");
    EXPECT_EQ(entries[1].size, 10u);
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_GE(entries[1].year, 2000);
    EXPECT_EQ(entries[2].name, "prog.hex");
    EXPECT_EQ(entries[3].name, "sub");
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_TRUE(IsDirectory(dir + "/sub"));
    EXPECT_FALSE(IsDirectory(dir + "/prog.hex"));
    EXPECT_TRUE(FileExists(dir + "/prog.hex"));
    EXPECT_FALSE(FileExists(dir + "/PROG.hex"));  // case-sensitive

    EXPECT_FALSE(ListDirectory(dir + "/missing", entries));
    EXPECT_TRUE(entries.empty());
    ASSERT_TRUE(ListDirectory("/", entries));
    for (const DirEntry& e : entries) EXPECT_NE(e.name, "..");

    unlink((dir + "/Prog.HEX").c_str());
    unlink((dir + "/prog.hex").c_str());
    rmdir((dir + "/sub").c_str());
    rmdir(dir.c_str());
}

}  // namespace
}  // namespace platform
