// An outside opinion on the encodings: pasmo, a separate Z80 assembler,
// assembles the disassembler's text of every documented instruction and must
// produce the very bytes the text was read from. A wrong encoding that the
// disassembler and the line assembler share would pass the round trip but
// not this.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "z80text/disassembler.h"
#include "z80text/instruction_set.h"
#include "z80text/memory_code.h"
#include "z80text/symbol_table.h"

using namespace z80text;
using z80text_test::MemoryCode;

namespace {

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Our numbers are bare hexadecimal of two or four digits; pasmo wants a leading
// digit and an "h". The register names that happen to be hex digits are kept.
// pasmo also writes sub, and, xor, or and cp without the "A,".
std::string ToPasmoSyntax(const std::string& text) {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return text;
    const std::string mnemonic = text.substr(0, blank);
    std::string operands = text.substr(text.find_first_not_of(' ', blank));
    if ((mnemonic == "sub" || mnemonic == "and" || mnemonic == "xor" || mnemonic == "or" ||
         mnemonic == "cp") &&
        operands.starts_with("A,")) {
        operands.erase(0, 2);
    }
    std::string out = mnemonic + " ";
    for (size_t i = 0; i < operands.size();) {
        size_t j = i;
        while (j < operands.size() &&
               (std::isalnum(static_cast<unsigned char>(operands[j])) || operands[j] == '\'')) {
            ++j;
        }
        if (j == i) {
            out += operands[i++];
            continue;
        }
        const std::string token = operands.substr(i, j - i);
        bool allHex = true;
        for (char c : token) allHex = allHex && IsHexDigit(c);
        const bool isRegister = token == "BC" || token == "DE" || token == "AF";
        if (allHex && (token.size() == 2 || token.size() == 4) && !isRegister) {
            out += "0" + token + "h";
        } else {
            out += token;
        }
        i = j;
    }
    return out;
}

struct Placed {
    uint16_t address;
    int length;
    std::string text;
};

}  // namespace

TEST(PasmoOracle, TranslationKeepsRegistersAndMarksNumbers) {
    EXPECT_EQ(ToPasmoSyntax("ld   A,(IX+FB)"), "ld A,(IX+0FBh)");
    EXPECT_EQ(ToPasmoSyntax("ld   BC,1234"), "ld BC,01234h");
    EXPECT_EQ(ToPasmoSyntax("sub  A,05"), "sub 005h");
    EXPECT_EQ(ToPasmoSyntax("sub  B"), "sub B");
    EXPECT_EQ(ToPasmoSyntax("ex   AF,AF'"), "ex AF,AF'");
    EXPECT_EQ(ToPasmoSyntax("bit  7,(IY+05)"), "bit 7,(IY+005h)");
    EXPECT_EQ(ToPasmoSyntax("im 1"), "im 1");
    EXPECT_EQ(ToPasmoSyntax("halt"), "halt");
}

TEST(PasmoOracle, PasmoAssemblesEveryDisassembledTextToTheSameBytes) {
    const std::string pasmo = FindOnPath("pasmo");
    ASSERT_FALSE(pasmo.empty()) << "pasmo is not on PATH: install the Debian package pasmo "
                                   "(scripts/install-deps.sh lists it)";
    debugger::theDebugger.Labels().Clear();

    // Operand bytes chosen so that no number reads "BC", "DE" or "AF".
    const std::array<std::array<uint8_t, 3>, 2> operandSets = {
        {{0x05, 0x34, 0x12}, {0xFB, 0x9A, 0x78}}};
    constexpr uint16_t Origin = 0x1000;
    std::vector<Placed> program;
    uint16_t address = Origin;
    for (const auto& operands : operandSets) {
        for (const auto& b : z80text_test::AllOpcodePatterns(operands)) {
            // Both texts of LD (a),HL and LD HL,(a) have a shorter standard form,
            // and pasmo knows no IN/OUT on (HL).
            if (b[0] == 0xED && (b[1] == 0x63 || b[1] == 0x6B || b[1] == 0x70 || b[1] == 0x71)) {
                continue;
            }
            for (int i = 0; i < 4; ++i)
                machine::WriteByte(static_cast<uint16_t>(address + i), b[i]);
            const std::string text = DisassembleInstruction(address, MemoryCode(false));
            if (text.empty()) continue;
            const int length = machine::InstructionLength(address);
            program.push_back({address, length, text});
            address = static_cast<uint16_t>(address + length);
        }
    }
    ASSERT_GT(program.size(), 1000u);

    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("pasmo_oracle_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "all.asm";
    const auto binary = dir / "all.bin";
    const auto messages = dir / "pasmo.txt";
    {
        std::ofstream out(source);
        out << "\torg 01000h\n";
        for (const Placed& p : program) out << '\t' << ToPasmoSyntax(p.text) << '\n';
    }
    const std::string command = "'" + pasmo + "' --bin '" + source.string() + "' '" +
                                binary.string() + "' >'" + messages.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream messageFile(messages);
    const std::string pasmoSaid((std::istreambuf_iterator<char>(messageFile)), {});
    ASSERT_EQ(status, 0) << "pasmo refused the listing:\n" << pasmoSaid;

    std::ifstream in(binary, std::ios::binary);
    const std::vector<uint8_t> assembled((std::istreambuf_iterator<char>(in)), {});
    int mismatches = 0;
    for (const Placed& p : program) {
        const size_t offset = p.address - Origin;
        for (int i = 0; i < p.length && mismatches < 20; ++i) {
            const uint8_t ours = machine::ReadByte(static_cast<uint16_t>(p.address + i));
            const bool inRange = offset + i < assembled.size();
            if (!inRange || assembled[offset + i] != ours) {
                ADD_FAILURE() << "'" << p.text << "' at " << std::hex << p.address << ": byte " << i
                              << " is " << int(ours) << ", pasmo gives "
                              << (inRange ? int(assembled[offset + i]) : -1);
                ++mismatches;
                break;
            }
        }
    }
    EXPECT_EQ(assembled.size(), static_cast<size_t>(address - Origin));
    std::filesystem::remove_all(dir);
}
