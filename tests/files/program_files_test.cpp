#include "debugger/debugger.h"
#include "files/program_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/temp_dir.h"
#include "machine/machine_state.h"
#include "z80text/symbol_table.h"

using namespace files;
using files_test::ReadFileBytes;
using files_test::WriteFileBytes;
using machine::ReadByte;
using machine::WriteByte;

namespace {

class ProgramFilesTest : public files_test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        machine::InitialiseMachine();
    }
};

void ExpectRange(const ProgramRange& range, uint16_t start, uint16_t end) {
    EXPECT_EQ(range.rangeStart, start);
    EXPECT_EQ(range.rangeEnd, end);
}

uint16_t SymbolValue(const std::string& name) {
    const std::optional<uint16_t> value = z80text::FindSymbolValue(debugger::theDebugger.Labels(), name);
    EXPECT_TRUE(value.has_value()) << name;
    return value.value_or(0);
}

std::string WrittenHex(uint16_t start, uint16_t end) {
    std::ostringstream out;
    EXPECT_TRUE(WriteIntelHex(out, {.rangeStart = start, .rangeEnd = end}));
    return out.str();
}

LoadResult ReadHex(const std::string& text) {
    std::istringstream in(text);
    return ReadIntelHex(in);
}

LoadResult ReadListing(const std::string& text) {
    std::istringstream in(text);
    return ReadAssemblerListing(in, debugger::theDebugger.Labels());
}

// --- Intel HEX writing -------------------------------------------------------------

TEST_F(ProgramFilesTest, HexWriterSplitsIntoRecordsOfSixteen) {
    for (uint16_t a = 0x0100; a <= 0x0111; ++a) WriteByte(a, static_cast<uint8_t>(a - 0x0100));
    EXPECT_EQ(WrittenHex(0x0100, 0x0111),
              ":10010000000102030405060708090A0B0C0D0E0F77\r\n"
              ":020110001011CC\r\n"
              ":00000001FF\r\n");
}

TEST_F(ProgramFilesTest, HexWriterStopsAtTheTopOfMemory) {
    EXPECT_EQ(WrittenHex(0xFFF8, 0xFFFF),
              ":08FFF800000000000000000001\r\n"
              ":00000001FF\r\n");
    // 0xFFF0 + 16 would wrap to 0000: the second record must not be attempted.
    const std::string all = WrittenHex(0xFFE0, 0xFFFF);
    EXPECT_EQ(all.substr(0, 9), ":10FFE000");
    EXPECT_EQ(all.substr(45, 9), ":10FFF000");
    EXPECT_EQ(all.substr(90), ":00000001FF\r\n");
}

TEST_F(ProgramFilesTest, HexWriterWithEmptyRangeWritesOnlyTheEndRecord) {
    EXPECT_EQ(WrittenHex(0x0200, 0x01FF), ":00000001FF\r\n");
}

TEST_F(ProgramFilesTest, HexWriterOutputReadsBackUnchanged) {
    for (uint32_t a = 0x0F80; a <= 0x1456; ++a) WriteByte(a, static_cast<uint8_t>(a * 7 + 3));
    const std::string hex = WrittenHex(0x0F80, 0x1456);
    machine::FillMemory(0, 0x0000, 0xFFFF);
    const LoadResult load = ReadHex(hex);
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    ExpectRange(load.range, 0x0F80, 0x1456);
    for (uint32_t a = 0x0F80; a <= 0x1456; ++a) {
        ASSERT_EQ(ReadByte(a), static_cast<uint8_t>(a * 7 + 3)) << a;
    }
}

// --- Intel HEX reading -------------------------------------------------------------

TEST_F(ProgramFilesTest, HexRecordStoresItsBytesAndSetsTheRange) {
    const LoadResult load = ReadHex(":0300300002337A1E\r\n:00000001FF\r\n");
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_EQ(ReadByte(0x0030), 0x02);
    EXPECT_EQ(ReadByte(0x0031), 0x33);
    EXPECT_EQ(ReadByte(0x0032), 0x7A);
    EXPECT_EQ(ReadByte(0x0033), 0x00);
    ExpectRange(load.range, 0x0030, 0x0032);
    EXPECT_FALSE(load.errors.structureError);
    EXPECT_FALSE(load.errors.checksumError);
}

TEST_F(ProgramFilesTest, HexRangeStartIsOnlyEverLowered) {
    // Everything above 0FFF: the start stays at 0FFF.
    const LoadResult load = ReadHex(":022000001122AB\n:00000001FF\n");
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    ExpectRange(load.range, 0x0FFF, 0x2001);
}

TEST_F(ProgramFilesTest, HexLineWithoutColonIsAStructureErrorButStillStored) {
    const std::string hex =
        ":0300300002337A1E\r\n"
        " 01004000556A\r\n"  // no ":" in the first column; the fields keep their places
        ":00000001FF\r\n";
    WriteFileBytes(dir / "prog.hex", hex);
    WriteFileBytes(dir / "prog.sym", "$$\r\nSTART 0030H\r\n");

    const files::LoadResult load = ReadProgramFile(dir / "prog.hex", debugger::theDebugger.Labels());
    EXPECT_EQ(load.outcome, LoadOutcome::structureError);
    EXPECT_TRUE(load.errors.structureError);
    EXPECT_EQ(load.range.rangeEnd, 0x0FFF);
    EXPECT_EQ(load.symbols, 0) << "no symbol file after a broken HEX file";
    ExpectRange(load.range, 0x0000, 0x0FFF);
    EXPECT_EQ(ReadByte(0x0030), 0x02);
    EXPECT_EQ(ReadByte(0x0040), 0x55);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);  // no symbol file after an error
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
}

TEST_F(ProgramFilesTest, HexStopsAtTheEndRecord) {
    const LoadResult load =
        ReadHex(":0100000011EE\r\n"
                ":00000001FF\r\n"
                ":0100010022DC\r\n"
                "garbage that would be a structure error\r\n");
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_EQ(ReadByte(0x0000), 0x11);
    EXPECT_EQ(ReadByte(0x0001), 0x00);
    EXPECT_FALSE(load.errors.structureError);
    ExpectRange(load.range, 0x0000, 0x0000);
}

TEST_F(ProgramFilesTest, HexChecksumErrorKeepsBytesAndReadsOn) {
    WriteFileBytes(dir / "bad.hex",
                   ":0300300002337A1F\r\n"  // checksum one off
                   ":01004000556A\r\n"
                   ":00000001FF\r\n");
    const LoadResult load = ReadProgramFile(dir / "bad.hex", debugger::theDebugger.Labels());
    EXPECT_EQ(load.outcome, LoadOutcome::checksumError);
    EXPECT_TRUE(load.errors.checksumError);
    EXPECT_FALSE(load.errors.structureError);
    EXPECT_EQ(ReadByte(0x0032), 0x7A);
    EXPECT_EQ(ReadByte(0x0040), 0x55);
    ExpectRange(load.range, 0x0000, 0x0FFF);
}

TEST_F(ProgramFilesTest, HexFieldsAreReadLeniently) {
    struct Case {
        const char* line;
        bool ok;
        uint8_t at30, at31;
    };
    const Case cases[] = {
        {":0300300002337a1e", true, 0x02, 0x33},   // lower-case digits
        {":02003000G2337A1E", false, 0x02, 0x33},  // G counts as 0; checksum then wrong
        {":0200300002", false, 0x02, 0x00},        // bytes and checksum past the end read 0
        {":0000300002337A1E", true, 0x00, 0x00},   // count 0 stores nothing
        {":0300300402337A1E", true, 0x00, 0x00},   // type 04 is skipped
    };
    for (const Case& c : cases) {
        machine::FillMemory(0, 0x0000, 0xFFFF);
        const LoadResult load = ReadHex(c.line);
        EXPECT_EQ(load.outcome == LoadOutcome::loaded, c.ok) << c.line;
        EXPECT_FALSE(load.errors.structureError) << c.line;
        EXPECT_EQ(ReadByte(0x0030), c.at30) << c.line;
        EXPECT_EQ(ReadByte(0x0031), c.at31) << c.line;
    }
}

TEST_F(ProgramFilesTest, TextLinesEndInCrLfOrLfAndAreCutAt255) {
    EXPECT_EQ(ReadHex(":0100000011EE\n:0100010022DC\r\n:0100020033CA").outcome,
              LoadOutcome::loaded);  // no final line end
    EXPECT_EQ(ReadByte(0x0000), 0x11);
    EXPECT_EQ(ReadByte(0x0001), 0x22);
    EXPECT_EQ(ReadByte(0x0002), 0x33);

    // 127 bytes of 11: byte 122 ends at position 255, byte 123 lies past the cut
    // and reads as 0, like the checksum.
    const std::string longLine = ":7F010000" + std::string(2 * 127, '1') + "00\r\n";
    const LoadResult cut = ReadHex(longLine + ":0100000011EE\r\n");
    EXPECT_EQ(cut.outcome, LoadOutcome::checksumError);
    EXPECT_TRUE(cut.errors.checksumError);
    EXPECT_FALSE(cut.errors.structureError);  // the rest of the long line is skipped
    EXPECT_EQ(ReadByte(0x0100 + 122), 0x11);
    EXPECT_EQ(ReadByte(0x0100 + 123), 0x00);
    EXPECT_EQ(ReadByte(0x0000), 0x11);
}

TEST_F(ProgramFilesTest, ALoneCrEndsALineInEveryTextFormat) {
    // Three HEX records with CR alone between them: the middle one used to vanish into
    // the first line while the load still said "loaded".
    const LoadResult hex = ReadHex(":0100000011EE\r:0100010022DC\r:0100020033CA\r:00000001FF\r");
    EXPECT_EQ(hex.outcome, LoadOutcome::loaded);
    EXPECT_EQ(ReadByte(0x0000), 0x11);
    EXPECT_EQ(ReadByte(0x0001), 0x22);
    EXPECT_EQ(ReadByte(0x0002), 0x33);
    ExpectRange(hex.range, 0x0000, 0x0002);

    // CR LF is still one line end, not a line end and an empty line.
    ReadListing("1 0000 3E first:\r2 0001 05 second:\r\n\r\n3 0002 C9 third:\r");
    EXPECT_EQ(ReadByte(0x0001), 0x05);
    EXPECT_EQ(ReadByte(0x0002), 0xC9);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 3);
    EXPECT_EQ(SymbolValue("second"), 0x0001);

    debugger::theDebugger.Labels().Clear();
    std::istringstream symbols("header\r$$\rONE 0010H\rTWO 0020H\r");
    ReadSymbolLines(symbols, debugger::theDebugger.Labels());
    EXPECT_EQ(debugger::theDebugger.Labels().count, 2);
    EXPECT_EQ(SymbolValue("TWO"), 0x0020);
}

TEST_F(ProgramFilesTest, TheRangeAfterALoadCoversEveryByteLoaded) {
    // 16 bytes from FFF8 run on at 0000 to 0007: no range short of the whole memory
    // holds both ends, and the writers never wrap.
    std::string record = ":10FFF800";
    unsigned sum = 0x10 + 0xFF + 0xF8;
    for (unsigned k = 0; k < 16; ++k) {
        record += "A5";
        sum += 0xA5;
    }
    static constexpr char Digits[] = "0123456789ABCDEF";
    const unsigned check = (0x100 - (sum & 0xFF)) & 0xFF;
    record += {Digits[check >> 4], Digits[check & 15], '\r', '\n'};
    const LoadResult wrapped = ReadHex(record + ":00000001FF\r\n");
    EXPECT_EQ(wrapped.outcome, LoadOutcome::loaded);
    EXPECT_EQ(ReadByte(0xFFFF), 0xA5);
    EXPECT_EQ(ReadByte(0x0007), 0xA5);
    ExpectRange(wrapped.range, 0x0000, 0xFFFF);

    // A listing's code bytes count as well as its line addresses.
    ExpectRange(ReadListing("1 0100 00\n2 0200 C3 00 01\n").range, 0x0100, 0x0202);
    ExpectRange(ReadListing("1 FFFE 01 02 03 04\n").range, 0x0000, 0xFFFF);
    EXPECT_EQ(ReadByte(0x0001), 0x04);
}

// --- Assembler listing -------------------------------------------------------------

TEST_F(ProgramFilesTest, ListingLinesGiveBytesLabelsAndRange) {
    WriteByte(0x0007, 0x99);
    const LoadResult load = ReadListing(
        "Listing page 1\r\n"
        "0002   0000 3E 05       start:  ld a,5\r\n"
        "0003   0005 87          add a,b\r\n"
        "0005+  0010 C9      ret\r\n"
        "0007   0012             ; comment\r\n");
    EXPECT_EQ(ReadByte(0x0000), 0x3E);
    EXPECT_EQ(ReadByte(0x0001), 0x05);
    EXPECT_EQ(ReadByte(0x0002), 0x00);  // "start:" ends the code bytes
    EXPECT_EQ(ReadByte(0x0005), 0x87);
    EXPECT_EQ(ReadByte(0x0006), 0xDD);  // "add" reads as 0ADD
    EXPECT_EQ(ReadByte(0x0007), 0x99);  // "a,b" does not read
    EXPECT_EQ(ReadByte(0x0010), 0xC9);
    EXPECT_EQ(ReadByte(0x0012), 0x00);
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    ExpectRange(load.range, 0x0000, 0x0012);
    EXPECT_GT(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 1);
    EXPECT_EQ(SymbolValue("start"), 0x0000);
}

TEST_F(ProgramFilesTest, ListingLinesThatDoNotFitAreSkipped) {
    const LoadResult load = ReadListing(
        "12 0100 01 02 03 04 05\n"                          // at most four code bytes
        "13 0200 AA BB CC DD EE FF 11 22\n"                 // ten words: taken
        "14 0300 AA BB CC DD EE FF 11 22 33\n"              // eleven words: skipped
        "15 0400 AA ; one two three four five six seven\n"  // the comment does not count
        "x15 0500 AA\n"                                     // no line number
        "5++ 0600 AA\n"                                     // only one "+" is dropped
        "40000 0700 AA\n"                                   // beyond 16 bits
        "-3 0800 AA\n"                                      // signed: taken
        "16 10000 AA\n"                                     // five-digit address
        "17\tFFF0\tBB\tfifteen_chars_x:\tsixteen_chars_xx:\n"
        "18 0900 :\n");  // a colon alone is no label
    EXPECT_EQ(ReadByte(0x0103), 0x04);
    EXPECT_EQ(ReadByte(0x0104), 0x00);
    EXPECT_EQ(ReadByte(0x0200), 0xAA);
    EXPECT_EQ(ReadByte(0x0300), 0x00);
    EXPECT_EQ(ReadByte(0x0400), 0xAA);
    EXPECT_EQ(ReadByte(0x0500), 0x00);
    EXPECT_EQ(ReadByte(0x0600), 0x00);
    EXPECT_EQ(ReadByte(0x0700), 0x00);
    EXPECT_EQ(ReadByte(0x0800), 0xAA);
    EXPECT_EQ(ReadByte(0xFFF0), 0xBB);
    ExpectRange(load.range, 0x0100, 0xFFF0);
    // The 15-character label keeps its ":" through the 16-character cut, the 16-character
    // one loses it; names are cut to nine.
    EXPECT_EQ(debugger::theDebugger.Labels().count, 1);
    EXPECT_EQ(SymbolValue("fifteen_c"), 0xFFF0);
}

TEST_F(ProgramFilesTest, ListingWithoutLabelsLeavesSymbolsOff) {
    ReadListing("1 0000 00\n");
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
    WriteFileBytes(dir / "p.lst", "1 0000 C9 done:\n");
    WriteFileBytes(dir / "p.sym", "$$\nOTHER 1234\n");
    EXPECT_EQ(ReadProgramFile(dir / "p.lst", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 1);  // a listing never reads the symbol file
    EXPECT_EQ(SymbolValue("DONE"), 0x0000);
}

// z80asm's listing, as `z80asm -l` writes it: no line numbers, the address first,
// bytes in lower case, tabs before the source; ".." where a long data line left
// bytes out, "..." after the first byte of a "ds".
TEST_F(ProgramFilesTest, ListingWithoutLineNumbersAsZ80asmWritesIt) {
    WriteByte(0x0112, 0x99);
    WriteByte(0x0200, 0x77);
    const LoadResult load = ReadListing(
        "# File t.asm\n"
        "0000\t\t\t; t.asm: start: is no label in a comment\n"
        "0000\t\t\t\torg 100h \n"
        "0100 01 02 03 04 05 06\tlab:\tdb 1,2,3,4,5,6 \n"
        "0106 31 00 ff\t\tstart:\tld\tsp,0FF00h\t; the stack \n"
        "0109 00...\t\tbuf: ds 3 \n"
        "010c cd 0f 00\t\tagain:\tcall\taddb\t\t; a call: here \n"
        "010f dd 7e 05\t\t\tld a,(ix+5) \n"
        "0112 .. 00\t\tmsg: db\t\"Hello, Z80!\",0 \n"
        "011e\t\t\tlast: \n"
        "011e db 05\t\t\tdb 5\n"
        "# End of file t.asm\n"
        "0200\n");
    EXPECT_EQ(ReadByte(0x0100), 0x01);
    EXPECT_EQ(ReadByte(0x0105), 0x06);  // six bytes on one line, all of them
    EXPECT_EQ(ReadByte(0x0106), 0x31);
    EXPECT_EQ(ReadByte(0x0108), 0xFF);
    EXPECT_EQ(ReadByte(0x0109), 0x00);  // "00..." is not a byte: nothing stored
    EXPECT_EQ(ReadByte(0x010C), 0xCD);
    EXPECT_EQ(ReadByte(0x0111), 0x05);
    EXPECT_EQ(ReadByte(0x0112), 0x99);  // the bytes left out are unknown
    EXPECT_EQ(ReadByte(0x011E), 0xDB);  // "db" of the source is no byte
    EXPECT_EQ(ReadByte(0x011F), 0x05);
    EXPECT_EQ(ReadByte(0x0120), 0x00);
    EXPECT_EQ(ReadByte(0x0200), 0x77);
    // The range is where bytes were stored: not the 0000 of the heading lines, nor
    // the end address z80asm writes last.
    ExpectRange(load.range, 0x0100, 0x011F);
    EXPECT_GT(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 6);
    EXPECT_EQ(SymbolValue("lab"), 0x0100);
    EXPECT_EQ(SymbolValue("start"), 0x0106);
    EXPECT_EQ(SymbolValue("buf"), 0x0109);
    EXPECT_EQ(SymbolValue("again"), 0x010C);
    EXPECT_EQ(SymbolValue("msg"), 0x0112);
    EXPECT_EQ(SymbolValue("last"), 0x011E);
    // The ".." line is what the load must own up to; a "ds" line's "..." is not.
    // Bytes left out are no error of the file: the load still counts as made.
    EXPECT_TRUE(load.errors.bytesLeftOut);
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_FALSE(
        ReadListing("# File t.asm\n0000 00...\t\tbuf: ds 3 \n0003 3e 05\t\t\tld a,5\n")
            .errors.bytesLeftOut);
}

TEST_F(ProgramFilesTest, ListingWithoutLineNumbersAsAFile) {
    WriteFileBytes(dir / "count.lst",
                   "# File count.asm\n"
                   "0000 3e 05\t\tstart:\tld a,5 \n"
                   "0002 76\t\t\t\thalt \n"
                   "# End of file count.asm\n"
                   "0003\n");
    const LoadResult load = ReadProgramFile(dir / "count.lst", debugger::theDebugger.Labels());
    EXPECT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_EQ(ReadByte(0x0000), 0x3E);
    EXPECT_EQ(ReadByte(0x0002), 0x76);
    ExpectRange(load.range, 0x0000, 0x0002);
    EXPECT_EQ(SymbolValue("start"), 0x0000);
    // Without the heading, the same lines are read as numbered ones, as before.
    machine::InitialiseMachine();
    debugger::theDebugger.Labels().Clear();
    ReadListing("0000 3e 05\t\tstart:\tld a,5\n");
    EXPECT_EQ(ReadByte(0x003E), 0x05);
    EXPECT_EQ(SymbolValue("start"), 0x003E);
}

// --- Symbol file -------------------------------------------------------------------

TEST_F(ProgramFilesTest, SymbolFileNamesCountOnlyAfterTheMarker) {
    WriteFileBytes(dir / "prog.hex", ":00000001FF\r\n");
    WriteFileBytes(dir / "prog.sym",
                   "EARLY 0100H\r\n"
                   "LOOP 0999\r\n"
                   "$$\r\n"
                   "START 0100H\r\n"
                   "LOOP 0123\r\n"
                   "SHOW\t0200H\r\n"
                   "NOVALUE\r\n"
                   "BAD 12345H\r\n"
                   "ABCDEFGHIJKLMNO 12345\r\n");  // cut to 20: the value reads 1234
    EXPECT_EQ(ReadProgramFile(dir / "prog.hex", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_GT(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 4);
    EXPECT_EQ(SymbolValue("START"), 0x0100);
    EXPECT_EQ(SymbolValue("LOOP"), 0x0123);
    EXPECT_EQ(SymbolValue("SHOW"), 0x0200);
    EXPECT_EQ(SymbolValue("ABCDEFGHI"), 0x1234);
    EXPECT_FALSE(z80text::FindSymbolValue(debugger::theDebugger.Labels(), "EARLY").has_value());
}

// Files without a "$$" line, as the assemblers write them: pasmo's
// `NAME EQU 0XXXXH` and z80asm's `NAME: equ $XXXX`.
TEST_F(ProgramFilesTest, SymbolFileOfEquatesFromPasmoAndZ80asm) {
    struct Case {
        const char* text;
        std::vector<std::pair<const char*, uint16_t>> symbols;
    };
    const Case cases[] = {
        {"done\t\tEQU 00014H\nmessage\t\tEQU 00015H\r\nstart\t\tEQU 00000H\n",
         {{"done", 0x0014}, {"message", 0x0015}, {"start", 0x0000}}},
        // A line longer than the 20 characters of the "$$" layout keeps its value.
        {"a_long_label_name\t\tEQU 0FFFFH\n", {{"a_long_la", 0xFFFF}}},
        {"addb:\tequ $000f\nagain:\tequ $0006\n", {{"addb", 0x000F}, {"again", 0x0006}}},
        {"x equ 12h\ny EQU 10000H\nz EQU\nw EQU zz\nv DEFL 0100H\n", {{"x", 0x0012}}},
        // With a "$$" line the file is in the old layout: only what follows it counts.
        {"early\tEQU 00100H\n$$\nlate 0200H\nafter EQU 0300H\n", {{"late", 0x0200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        debugger::theDebugger.Labels().Clear();
        std::istringstream in(c.text);
        ReadSymbolLines(in, debugger::theDebugger.Labels());
        EXPECT_EQ(debugger::theDebugger.Labels().count, static_cast<int>(c.symbols.size()));
        EXPECT_EQ(debugger::theDebugger.Labels().count > 0, !c.symbols.empty());
        for (const auto& [name, value] : c.symbols) EXPECT_EQ(SymbolValue(name), value);
    }
}

TEST_F(ProgramFilesTest, SymbolFileBesideABinaryAndMissingSymbolFile) {
    EXPECT_EQ(SymbolFilePath("/a/b.c/PROG.BIN"), "/a/b.c/PROG.sym");
    EXPECT_EQ(SymbolFilePath("/a/b.c/prog"), "/a/b.c/prog.sym");

    WriteFileBytes(dir / "A.BIN", std::string("\x3E\x01", 2));
    EXPECT_EQ(ReadProgramFile(dir / "A.BIN", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);

    WriteFileBytes(dir / "A.sym", "$$\nMAIN 0000H\n");
    EXPECT_EQ(ReadProgramFile(dir / "A.BIN", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_EQ(SymbolValue("MAIN"), 0x0000);
}

// The toolchains' own files, as sdcc 4.2 (its linker's .map and .noi, the
// assembler's .sym) and GNU nm write them: the real names at their absolute
// addresses, none of the bookkeeping names, nothing from relative symbols.
TEST_F(ProgramFilesTest, ToolchainSymbolFilesGiveTheirNamedAddresses) {
    struct Case {
        const char* format;
        const char* text;
        std::vector<std::pair<const char*, uint16_t>> symbols;
    };
    const Case cases[] = {
        {"sdld map",
         "ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\nHexadecimal  [32-Bits]\n\n"
         "Area                                    Addr        Size        Decimal Bytes\n"
         "      Value  Global                              Global Defined In Module\n"
         "      -----  --------------------------------   ------------------------\n"
         "     00000000  .__.ABS.                           fib\n"
         "     00000000  l__BSEG\n     00000200  s__CODE\n"
         "     0000020A  A$fib$53                           fib\n"
         "     0000020A  _fib                               fib\n"
         "     00000220  _main                              fib\n"
         "     00012345  _banked                            fib\n"
         "fib.rel                                   [ fib ]\n",
         {{"_fib", 0x020A}, {"_main", 0x0220}}},
        {"NoICE",
         "DEF .__.ABS. 0x0\nDEF l__DATA 0x0\nDEF A$fib$53 0x20A\nDEF C$fib.c$1$0_0$2 0x20A\n"
         "DEF G$fib$0$0 0x20A\nDEF _fib 0x20A\nDEF _main 0x220\r\nDEF __mulint 0x2F0\n"
         "LOAD fib.ihx\n",
         {{"_fib", 0x020A}, {"_main", 0x0220}, {"__mulint", 0x02F0}}},
        {"ASxxxx assembler",
         "ASxxxx Assembler V02.00 + NoICE + SDCC mods  (Zilog Z80), page 1.\n"
         "Hexadecimal [24-Bits]\n\nSymbol Table\n\n"
         "    .__.$$$.                                                    =  002710 L\n"
         "  0 _fib                                                           000000 GR\n"
         "    PORT                                                        =  0000FE G\n"
         "  1 vector                                                         001234 G\n"
         "\nArea Table\n\n   0 _CODE            size     26   flags    0\n",
         {{"PORT", 0x00FE}, {"vector", 0x1234}}},
        {"GNU nm",
         "00000000 t .text\n00000000 T __Labs\n00000008 T __Htext\n00000000 T _start\n"
         "00000006 T _twice\n00008000 B buffer\n         U _extern\n",
         {{"_start", 0x0000}, {"_twice", 0x0006}, {"buffer", 0x8000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        debugger::theDebugger.Labels().Clear();
        std::istringstream in(c.text);
        ReadSymbolLines(in, debugger::theDebugger.Labels());
        EXPECT_EQ(debugger::theDebugger.Labels().count, static_cast<int>(c.symbols.size()));
        for (const auto& [name, value] : c.symbols) EXPECT_EQ(SymbolValue(name), value) << name;
    }
}

// sdcc leaves a .sym of relative symbols beside its .ihx: the names come from
// the .noi next to it (and from the .map when there is no .noi).
TEST_F(ProgramFilesTest, SdccOutputBesideItsHexGivesItsLabels) {
    WriteFileBytes(dir / "fib.ihx", ":0100000011EE\n:00000001FF\n");
    WriteFileBytes(dir / "fib.sym",
                   "ASxxxx Assembler V02.00 + NoICE + SDCC mods\nSymbol Table\n"
                   "  0 _fib                                                           000000 GR\n");
    WriteFileBytes(dir / "fib.map",
                   "ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
                   "     00000300  _frommap                           fib\n");
    EXPECT_EQ(ReadProgramFile(dir / "fib.ihx", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_EQ(SymbolValue("_frommap"), 0x0300);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 1);

    WriteFileBytes(dir / "fib.noi", "DEF _fib 0x20A\n");
    EXPECT_EQ(ReadProgramFile(dir / "fib.ihx", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_EQ(SymbolValue("_fib"), 0x020A);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 1);

    // A named file adds to what the load found; a missing one says so.
    WriteFileBytes(dir / "more.nm", "00000040 T _more\n");
    EXPECT_TRUE(ReadNamedSymbolFile(dir / "more.nm", debugger::theDebugger.Labels()));
    EXPECT_EQ(SymbolValue("_more"), 0x0040);
    EXPECT_EQ(SymbolValue("_fib"), 0x020A);
    EXPECT_FALSE(ReadNamedSymbolFile(dir / "none.nm", debugger::theDebugger.Labels()));
    EXPECT_FALSE(ReadNamedSymbolFile(dir, debugger::theDebugger.Labels()));
}

TEST_F(ProgramFilesTest, UnopenableProgramLeavesMemoryButNotTheLabels) {
    WriteByte(0x1000, 0x77);
    debugger::theDebugger.Labels().Add(0x1234, "OLD");
    EXPECT_EQ(ReadProgramFile(dir / "none.hex", debugger::theDebugger.Labels()).outcome, LoadOutcome::cannotOpen);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
    debugger::theDebugger.Labels().Add(0x1234, "OLD");
    const LoadResult load = ReadProgramFile(dir, debugger::theDebugger.Labels());
    EXPECT_EQ(load.outcome, LoadOutcome::cannotOpen);
    EXPECT_EQ(load.symbols, 0);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(ReadByte(0x1000), 0x77);
}

TEST_F(ProgramFilesTest, OnlyRegularFilesAreOpenedAndNothingWaits) {
    // Each of these blocked the load for ever (a FIFO in its open, the devices in
    // endless reads); nothing reads keys meanwhile.
    ASSERT_EQ(::mkfifo((dir / "fifo.hex").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "fifo.hex", dir / "link.bin");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.bin");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.hex");
    std::filesystem::create_symlink("/dev/urandom", dir / "random.bin");
    for (const char* name : {"fifo.hex", "link.bin", "zero.bin", "zero.hex", "random.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadProgramFile(dir / name, debugger::theDebugger.Labels()).outcome, LoadOutcome::cannotOpen);
    }

    // A FIFO where the symbol file would be is skipped like a missing one.
    WriteFileBytes(dir / "prog.hex", ":0100000011EE\r\n:00000001FF\r\n");
    ASSERT_EQ(::mkfifo((dir / "prog.sym").c_str(), 0600), 0);
    EXPECT_EQ(ReadProgramFile(dir / "prog.hex", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
    EXPECT_EQ(ReadByte(0x0000), 0x11);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);

    // A link to a regular file is followed.
    std::filesystem::create_symlink(dir / "prog.hex", dir / "alias.hex");
    EXPECT_EQ(ReadProgramFile(dir / "alias.hex", debugger::theDebugger.Labels()).outcome, LoadOutcome::loaded);
}

TEST_F(ProgramFilesTest, KindFollowsTheExtension) {
    EXPECT_EQ(ProgramKindOf("x/PROG.BIN"), ProgramKind::binaryImage);
    EXPECT_EQ(ProgramKindOf("prog.bin"), ProgramKind::binaryImage);
    EXPECT_EQ(ProgramKindOf("prog.Lst"), ProgramKind::assemblerListing);
    EXPECT_EQ(ProgramKindOf("prog.lstx"), ProgramKind::assemblerListing);  // three characters
    EXPECT_EQ(ProgramKindOf("prog.abs"), ProgramKind::intelHex);
    EXPECT_EQ(ProgramKindOf("work.bin/prog"), ProgramKind::intelHex);
}

// --- Binary image ------------------------------------------------------------------

TEST_F(ProgramFilesTest, EmptyBinaryGivesWholeMemoryAndChangesNothing) {
    WriteByte(0x0000, 0x5A);
    std::istringstream in("");
    ExpectRange(ReadBinaryImage(in).range, 0x0000, 0xFFFF);
    EXPECT_EQ(ReadByte(0x0000), 0x5A);
}

TEST_F(ProgramFilesTest, BinaryLoadsFromZeroAndWrapsPastFFFF) {
    // Past 64 KB the bytes go on at 0000; every address was loaded, so the range is the
    // whole memory (the count minus one would have offered 0000-116F for 70,000).
    for (const std::size_t size : {std::size_t{65536}, std::size_t{65537}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k % 251);
        std::istringstream in(bytes);
        ExpectRange(ReadBinaryImage(in).range, 0x0000, 0xFFFF);
        EXPECT_EQ(ReadByte(0x0000), (size > 65536 ? 65536 : 0) % 251);
        EXPECT_EQ(ReadByte(0xFFFF), 65535 % 251);
    }
    std::istringstream small(std::string(0x1170, '\1'));
    ExpectRange(ReadBinaryImage(small).range, 0x0000, 0x116F);
    // Elsewhere than at 0000, as a CP/M program is loaded.
    std::istringstream com(std::string(3, '\2'));
    ExpectRange(ReadBinaryImage(com, 0x0100).range, 0x0100, 0x0102);
    EXPECT_EQ(ReadByte(0x0102), 0x02);
}

TEST_F(ProgramFilesTest, BinaryWriterWritesExactlyTheRange) {
    for (uint32_t a = 0xFFFC; a <= 0xFFFF; ++a) WriteByte(a, static_cast<uint8_t>(a));
    std::ostringstream out;
    EXPECT_TRUE(WriteBinaryImage(out, {.rangeStart = 0xFFFD, .rangeEnd = 0xFFFF}));
    EXPECT_EQ(out.str(), "\xFD\xFE\xFF");

    std::ostringstream none;
    EXPECT_TRUE(WriteBinaryImage(none, {.rangeStart = 0x0001, .rangeEnd = 0x0000}));
    EXPECT_EQ(none.str(), "");
}

// --- Text listing ------------------------------------------------------------------

// Stands in for the program window's line maker: a few instructions, symbols off,
// the same columns and the same way of moving the address on.
std::string StandInListingLine(uint16_t& address) {
    const uint8_t op = ReadByte(address);
    const int length = op == 0x3E ? 2 : 1;
    std::string text = machine::IsBreakpoint(address) ? "\x10" : " ";
    auto hex = [](unsigned v, int digits) {
        static const char d[] = "0123456789ABCDEF";
        std::string s;
        for (int k = digits - 1; k >= 0; --k) s += d[(v >> (4 * k)) & 15];
        return s;
    };
    text += hex(address, 4) + " " + hex(op, 2);
    if (length > 0xFFFF - address) {
        address = static_cast<uint16_t>(0xFFFF + length);
        return text + " ??";
    }
    for (int k = 1; k < length; ++k) text += " " + hex(ReadByte(address + k), 2);
    text.resize(18, ' ');
    std::string mnemonic = op == 0x3E ? "ld   A," + hex(ReadByte(address + 1), 2) : "nop";
    mnemonic.resize(15, ' ');
    address = static_cast<uint16_t>(address + length);
    return text + mnemonic;
}

// The text listing is written in UTF-8 (the "p" of the Russian words is Latin).
const std::string ListingHeader = "     Адpес  Код   Инстpукция\r\n\r\n";

TEST_F(ProgramFilesTest, TextListingOfOneInstruction) {
    WriteByte(0x0000, 0x3E);
    WriteByte(0x0001, 0x05);
    std::ostringstream out;
    EXPECT_TRUE(
        WriteTextListing(out, {.rangeStart = 0x0000, .rangeEnd = 0x0001}, StandInListingLine));
    EXPECT_EQ(out.str(), ListingHeader + "      0000 3E 05       ld   A,05      \r\n");
}

TEST_F(ProgramFilesTest, TextListingEndsAtTheTopOfMemory) {
    // An instruction that starts inside the range is listed whole; the one that
    // reaches FFFF is the " ??" line, and nothing wraps to 0000.
    WriteByte(0xFFFB, 0x3E);
    machine::SetBreakpoint(0xFFFD, true);
    std::ostringstream out;
    EXPECT_TRUE(
        WriteTextListing(out, {.rangeStart = 0xFFFB, .rangeEnd = 0xFFFF}, StandInListingLine));
    EXPECT_EQ(out.str(), ListingHeader +
                             "      FFFB 3E 00       ld   A,00      \r\n"
                             "     ►FFFD 00          nop            \r\n"
                             "      FFFE 00          nop            \r\n"
                             "      FFFF 00 ??\r\n");

    WriteByte(0x0000, 0x3E);
    std::ostringstream one;
    EXPECT_TRUE(
        WriteTextListing(one, {.rangeStart = 0x0000, .rangeEnd = 0x0000}, StandInListingLine));
    EXPECT_EQ(one.str(), ListingHeader + "      0000 3E 00       ld   A,00      \r\n");
}

// --- Write errors ------------------------------------------------------------------

TEST_F(ProgramFilesTest, WriteErrorsAreReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const ProgramRange all{.rangeStart = 0x0000, .rangeEnd = 0xFFFF};
    {
        std::ofstream out("/dev/full", std::ios::binary);
        ASSERT_TRUE(out.is_open());
        EXPECT_FALSE(WriteIntelHex(out, all));
    }
    {
        std::ofstream out("/dev/full", std::ios::binary);
        EXPECT_FALSE(WriteBinaryImage(out, all));
    }
    {
        std::ofstream out("/dev/full", std::ios::binary);
        EXPECT_FALSE(
            WriteTextListing(out, {.rangeStart = 0x0000, .rangeEnd = 0x0001}, StandInListingLine));
    }
}

}  // namespace
