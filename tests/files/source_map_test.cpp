#include "files/source_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using files::SourceLocation;
using files::SourceMap;

SourceMap MapOf(const std::string& listing, std::string_view numberedSource = "main.asm") {
    std::istringstream in(listing);
    SourceMap map;
    map.ReadListing(in, numberedSource);
    return map;
}

TEST(SourceMapTest, CountExampleMapsEachInstructionToItsLine) {
    std::ifstream in(Z80_EXAMPLES_DIR "/count.lst", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    SourceMap map;
    map.ReadListing(in, "unused.asm");
    ASSERT_EQ(map.Files().size(), 1u);
    EXPECT_EQ(map.Files()[0], "count.asm");
    struct Case {
        uint16_t address;
        int line;
    };
    // start: ld sp (3 bytes) on line 7 covers 0000-0002; addb: on 15; total: db 0 on 18.
    for (const Case c : {Case{0x0000, 7}, Case{0x0002, 7}, Case{0x0003, 8}, Case{0x0006, 10},
                         Case{0x000E, 13}, Case{0x000F, 15}, Case{0x0010, 16}, Case{0x0011, 18}}) {
        EXPECT_EQ(map.LocationOf(c.address), (SourceLocation{0, c.line})) << std::hex << c.address;
    }
    EXPECT_FALSE(map.LocationOf(0x0012));
    EXPECT_FALSE(map.LocationOf(0xFFFF));
}

TEST(SourceMapTest, LinesWithoutCodeMoveToTheNextLineWithCode) {
    std::ifstream in(Z80_EXAMPLES_DIR "/count.lst", std::ios::binary);
    SourceMap map;
    map.ReadListing(in, "unused.asm");
    struct Case {
        int asked;
        int line;
        uint16_t address;
    };
    // 1-6 are comments, a blank and org; 14 and 17 are blank.
    for (const Case c :
         {Case{1, 7, 0x0000}, Case{7, 7, 0x0000}, Case{14, 15, 0x000F}, Case{17, 18, 0x0011}}) {
        const auto code = map.CodeAtOrAfter(0, c.asked);
        ASSERT_TRUE(code) << c.asked;
        EXPECT_EQ(code->line, c.line) << c.asked;
        EXPECT_EQ(code->address, c.address) << c.asked;
    }
    EXPECT_FALSE(map.CodeAtOrAfter(0, 19));  // past the last line with code
    EXPECT_FALSE(map.CodeAtOrAfter(1, 1));   // no such file
}

// As z80asm lists an include: no heading before the included lines, an end
// heading after them, and the including file goes on at its next line.
TEST(SourceMapTest, IncludedFileLinesCountInThatFile) {
    const SourceMap map = MapOf(
        "# File main.asm\n"
        "0000 3e 01\t\tstart:\tld a,1 \n"
        "0002\t\t\t\tinclude \"inc.asm\" \n"
        "0002\t\t\t; inc \n"
        "0002 0e 03\t\tsub1:\tld c,3 \n"
        "0004 c9\t\t\t\tret \n"
        "# End of file inc.asm\n"
        "0005 06 02\t\t\tld b,2 \n"
        "0007 76\t\t\t\thalt \n"
        "# End of file main.asm\n"
        "0008\n");
    ASSERT_EQ(map.Files().size(), 2u);
    EXPECT_EQ(map.Files()[1], "inc.asm");
    EXPECT_EQ(map.LocationOf(0x0000), (SourceLocation{0, 1}));
    EXPECT_EQ(map.LocationOf(0x0003), (SourceLocation{1, 2}));
    EXPECT_EQ(map.LocationOf(0x0004), (SourceLocation{1, 3}));
    EXPECT_EQ(map.LocationOf(0x0005), (SourceLocation{0, 3}));
    EXPECT_EQ(map.LocationOf(0x0007), (SourceLocation{0, 4}));
    EXPECT_FALSE(map.LocationOf(0x0008));  // the end address line carries no code
    EXPECT_EQ(map.CodeAtOrAfter(1, 1)->address, 0x0002);
}

TEST(SourceMapTest, NumberedListingCountsInTheSourceItIsGiven) {
    const SourceMap map = MapOf(
        "Listing page 1\n"
        "0001   0000             ; comment\n"
        "0002   0000 3E 05       start:  ld a,5\n"
        "0003   0002             loop:\n"
        "0004   0002 C3 02 00            jp loop\n"
        "0005+  0010 C9      ret\n",
        "prog.asm");
    ASSERT_EQ(map.Files().size(), 1u);
    EXPECT_EQ(map.Files()[0], "prog.asm");
    EXPECT_EQ(map.LocationOf(0x0001), (SourceLocation{0, 2}));
    EXPECT_EQ(map.LocationOf(0x0004), (SourceLocation{0, 4}));
    EXPECT_FALSE(map.LocationOf(0x0010));  // from an included file the listing does not name
    EXPECT_EQ(map.CodeAtOrAfter(0, 3)->line, 4);
    EXPECT_EQ(map.Spans().size(), 2u);
}

TEST(SourceMapTest, CodeAssembledOverCodeMapsToTheLaterLine) {
    const SourceMap map = MapOf(
        "# File a.asm\n"
        "0100 00 00 00\t\t\tdb 0,0,0 \n"
        "0100\t\t\t\torg 0101h \n"
        "0101 76\t\t\t\thalt \n"
        "# End of file a.asm\n");
    EXPECT_EQ(map.LocationOf(0x0100), (SourceLocation{0, 1}));
    EXPECT_EQ(map.LocationOf(0x0101), (SourceLocation{0, 3}));
    EXPECT_EQ(map.LocationOf(0x0102), (SourceLocation{0, 1}));
}

TEST(SourceMapTest, SdccDebugRecordsMapCLinesUpToTheNextLine) {
    std::istringstream in(
        "M:prog\n"
        "L:A$prog$57:20A\n"
        "L:C$prog.c$2$0_0$2:20A\n"
        "L:C$prog.c$3$1_0$2:20B\n"
        "L:C$prog.c$4$1_0$2:211\n"
        "L:C$prog.c$9$2_0$5:214\n"
        "L:C$prog.c$8$2_0$5:212\n"
        "L:C$bad$x$1:200\n"
        "L:C$prog.c$5$1\n");
    SourceMap map;
    map.ReadSdccDebug(in);
    ASSERT_EQ(map.Files().size(), 1u);
    EXPECT_EQ(map.Files()[0], "prog.c");
    EXPECT_EQ(map.LocationOf(0x020A), (SourceLocation{0, 2}));
    EXPECT_EQ(map.LocationOf(0x0210), (SourceLocation{0, 3}));  // 020B up to 0211
    EXPECT_EQ(map.LocationOf(0x0213), (SourceLocation{0, 8}));  // in address order, not file order
    EXPECT_EQ(map.LocationOf(0x0214), (SourceLocation{0, 9}));
    EXPECT_FALSE(map.LocationOf(0x0215));  // the last line: one byte known
    EXPECT_FALSE(map.LocationOf(0x0200));
    EXPECT_EQ(map.CodeAtOrAfter(0, 5)->line, 8);
}

TEST(SourceMapTest, TextThatIsNoListingMapsNothing) {
    for (const char* text : {"", ":0300300002337A1E\n:00000001FF\n", "# File\n\n\n",
                             "# End of file x.asm\n0000 00\t\t\tnop\n"}) {
        const SourceMap map = MapOf(text);
        EXPECT_TRUE(map.Empty()) << text;
        EXPECT_FALSE(map.LocationOf(0x0000)) << text;
    }
}

}  // namespace
