// The example programs a newcomer loads first must load cleanly, and must hold
// exactly what pasmo makes of their sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "debugger/debugger.h"
#include "files/program_files.h"
#include "files/temp_dir.h"
#include "machine/machine_state.h"
#include "z80text/symbol_table.h"

using namespace files;

namespace {

const std::filesystem::path Examples = Z80_EXAMPLES_DIR;

class ExamplesTest : public files_test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        machine::InitialiseMachine();
    }

    // pasmo's own binary of the source, or empty when pasmo is not installed.
    std::string AssembledBytes(const std::string& source) {
        const std::filesystem::path bin = dir / (source + ".bin");
        const std::string command = "pasmo --bin '" + (Examples / source).string() + "' '" +
                                    bin.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
        return files_test::ReadFileBytes(bin);
    }

    void ExpectMemoryHolds(const std::string& bytes) {
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            ASSERT_EQ(machine::ReadByte(static_cast<uint16_t>(k)), static_cast<uint8_t>(bytes[k]))
                << "address " << k;
        }
    }
};

uint16_t SymbolValue(const std::string& name) {
    const std::optional<uint16_t> value = z80text::FindSymbolValue(debugger::theDebugger.Labels(), name);
    EXPECT_TRUE(value.has_value()) << name;
    return value.value_or(0);
}

TEST_F(ExamplesTest, HelloHexLoadsWithItsSymbols) {
    const files::LoadResult load = ReadProgramFile(Examples / "hello.hex", debugger::theDebugger.Labels());
    ASSERT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_EQ(load.range.rangeStart, 0x0000);
    EXPECT_EQ(load.range.rangeEnd, 0x0020);
    EXPECT_FALSE(load.errors.structureError || load.errors.checksumError || load.errors.bytesLeftOut);
    EXPECT_GT(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(load.symbols, debugger::theDebugger.Labels().count);
    EXPECT_EQ(SymbolValue("START"), 0x0000);
    const uint16_t message = SymbolValue("MESSAGE");
    const std::string text = "Hello, Z80!";
    for (std::size_t k = 0; k < text.size(); ++k) {
        EXPECT_EQ(machine::ReadByte(static_cast<uint16_t>(message + k)), text[k]);
    }
    const std::string assembled = AssembledBytes("hello.asm");
    if (assembled.empty()) GTEST_SKIP() << "pasmo not installed";
    ExpectMemoryHolds(assembled);
}

TEST_F(ExamplesTest, CountListingLoadsBytesAndLabels) {
    const files::LoadResult load = ReadProgramFile(Examples / "count.lst", debugger::theDebugger.Labels());
    ASSERT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_EQ(load.range.rangeStart, 0x0000);
    EXPECT_EQ(load.range.rangeEnd, 0x0011);
    EXPECT_GT(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(SymbolValue("again"), 0x0006);
    EXPECT_EQ(SymbolValue("addb"), 0x000F);
    EXPECT_EQ(SymbolValue("total"), 0x0011);
    const std::string assembled = AssembledBytes("count.asm");
    if (assembled.empty()) GTEST_SKIP() << "pasmo not installed";
    ExpectMemoryHolds(assembled);
    // Nothing beyond the program was written by a misread source word.
    for (uint16_t a = static_cast<uint16_t>(assembled.size()); a < 0x0100; ++a) {
        ASSERT_EQ(machine::ReadByte(a), 0x00) << a;
    }
}

// The checked-in files are what build.sh makes of the sources with the assemblers
// as Debian packages them, with no converter in between.
TEST_F(ExamplesTest, BuildScriptRemakesEveryExampleFile) {
    if (std::system("command -v pasmo >/dev/null && command -v z80asm >/dev/null") != 0)
        GTEST_SKIP() << "pasmo or z80asm not installed";
    const std::filesystem::path out = dir / "built";
    const std::string command =
        "sh '" + (Examples / "build.sh").string() + "' '" + out.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"hello.hex", "hello.sym", "count.lst", "sum.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_test::ReadFileBytes(out / name), files_test::ReadFileBytes(Examples / name));
    }
}

TEST_F(ExamplesTest, SumBinaryLoadsAtZero) {
    const files::LoadResult load = ReadProgramFile(Examples / "sum.bin", debugger::theDebugger.Labels());
    ASSERT_EQ(load.outcome, LoadOutcome::loaded);
    EXPECT_EQ(load.range.rangeStart, 0x0000);
    EXPECT_EQ(load.range.rangeEnd, 0x0023);
    EXPECT_EQ(debugger::theDebugger.Labels().count, 0);
    EXPECT_EQ(machine::ReadByte(0x0000), 0x31);  // ld sp,0FF00h
    const std::string assembled = AssembledBytes("sum.asm");
    if (assembled.empty()) GTEST_SKIP() << "pasmo not installed";
    ASSERT_EQ(files_test::ReadFileBytes(Examples / "sum.bin"), assembled);
}

}  // namespace
