// Everything the disassembler writes, the line assembler reads back to the same
// bytes, and the bytes it produces are as long as the executor says.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "z80text/disassembler.h"
#include "z80text/instruction_set.h"
#include "z80text/line_assembler.h"
#include "z80text/memory_code.h"
#include "z80text/symbol_table.h"

using namespace z80text;
using z80text_test::MemoryCode;
using z80text_test::AllOpcodePatterns;
using z80text_test::Bytes;

namespace {

void Store(uint16_t address, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        machine::WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
}

std::string HexBytes(const uint8_t* bytes, int count) {
    const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// The group an opcode pattern belongs to, for counting the documented forms.
std::string Group(const Bytes& b) {
    if (b[0] == 0xCB) return "CB";
    if (b[0] == 0xED) return "ED";
    if (b[0] == 0xDD || b[0] == 0xFD) {
        std::string g = b[0] == 0xDD ? "DD" : "FD";
        return b[1] == 0xCB ? g + " CB" : g;
    }
    return "main";
}

}  // namespace

TEST(RoundTrip, EveryDisassembledTextAssemblesBackToItsBytes) {
    debugger::theDebugger.Labels().Clear();
    const std::array<std::array<uint8_t, 3>, 5> operandSets = {{
        {0x00, 0x00, 0x00},
        {0x05, 0x34, 0x12},
        {0x7F, 0xFF, 0xFF},
        {0x80, 0xBC, 0xDE},
        {0xFB, 0x0A, 0xAF},
    }};
    const uint16_t addresses[] = {0x0000, 0x1000, 0x7FFF, 0xFFFE};
    constexpr uint16_t Scratch = 0x4000;

    for (const auto& operands : operandSets) {
        std::map<std::string, int> documented;
        for (const Bytes& b : AllOpcodePatterns(operands)) {
            for (uint16_t address : addresses) {
                Store(address, b.data(), 4);
                const std::string text = DisassembleInstruction(address, MemoryCode(false));
                if (text.empty()) continue;
                if (address == addresses[0]) ++documented[Group(b)];
                const int length = machine::InstructionLength(address);
                const std::string where = "'" + text + "' from " + HexBytes(b.data(), 4) + " at " +
                                          std::to_string(address);

                const auto code = AssembleLine(address, text, machine::processorMode, nullptr);
                ASSERT_TRUE(code.has_value()) << where;
                std::string expected = HexBytes(b.data(), length);
                // LD HL,(a) and LD (a),HL have two encodings: the shorter is written.
                if (b[0] == 0xED && b[1] == 0x6B) {
                    expected = "2A " + HexBytes(b.data() + 2, 2);
                } else if (b[0] == 0xED && b[1] == 0x63) {
                    expected = "22 " + HexBytes(b.data() + 2, 2);
                }
                EXPECT_EQ(HexBytes(code->bytes.data(), code->count), expected) << where;

                Store(Scratch, code->bytes.data(), code->count);
                EXPECT_EQ(machine::InstructionLength(Scratch), code->count) << where;
            }
        }
        // The documented Z80 set: 252 unprefixed, 248 CB (no SLL), 60 ED, 39
        // forms after DD or FD and 31 after DD CB d / FD CB d.
        const std::map<std::string, int> expected = {{"main", 252}, {"CB", 248}, {"ED", 60},
                                                     {"DD", 39},    {"FD", 39},  {"DD CB", 31},
                                                     {"FD CB", 31}};
        EXPECT_EQ(documented, expected);
    }
}

namespace {

// Silicon-processor codes that share their text with another encoding: the
// mirrors of NEG, RETN and IM, BIT on (X+d) with a register field, and the two
// documented pairs. The assembler gives the usual encoding for them.
bool HasAnotherEncoding(const Bytes& b) {
    if (b[0] == 0xED) {
        const int y = (b[1] >> 3) & 7, z = b[1] & 7;
        if ((b[1] & 0xC0) != 0x40) return false;
        return b[1] == 0x63 || b[1] == 0x6B || (z == 4 && y != 0) || (z == 5 && y > 1) ||
               (z == 6 && y != 0 && y != 2 && y != 3);
    }
    return (b[0] == 0xDD || b[0] == 0xFD) && b[1] == 0xCB && (b[3] & 0xC0) == 0x40 &&
           (b[3] & 7) != 6;
}

}  // namespace

TEST(RoundTrip, SiliconFormsAssembleBackAndEveryCodeHasAText) {
    debugger::theDebugger.Labels().Clear();
    machine::processorMode = machine::Mode::Silicon;
    const std::array<std::array<uint8_t, 3>, 3> operandSets = {{
        {0x00, 0x00, 0x00},
        {0x05, 0x34, 0x12},
        {0x80, 0xBC, 0xDE},
    }};
    constexpr uint16_t Address = 0x1000;
    constexpr uint16_t Scratch = 0x4000;
    for (const auto& operands : operandSets) {
        std::map<std::string, int> withMnemonic, asData;
        for (const Bytes& b : AllOpcodePatterns(operands)) {
            Store(Address, b.data(), 4);
            const std::string text = DisassembleInstruction(Address, MemoryCode(false));
            const int length = machine::InstructionLength(Address);
            const std::string where = "'" + text + "' from " + HexBytes(b.data(), 4);
            ASSERT_FALSE(text.empty()) << HexBytes(b.data(), 4);
            if (text.starts_with("db   ")) {
                // Data lists exactly the bytes the step runs.
                std::string listed = HexBytes(b.data(), length);
                std::replace(listed.begin(), listed.end(), ' ', ',');
                EXPECT_EQ(text, "db   " + listed) << where;
                // and typed back it gives them.
                const auto data = AssembleLine(Address, text, machine::processorMode, nullptr);
                ASSERT_TRUE(data.has_value()) << where;
                EXPECT_EQ(HexBytes(data->bytes.data(), data->count), HexBytes(b.data(), length))
                    << where;
                ++asData[Group(b)];
                continue;
            }
            ++withMnemonic[Group(b)];
            const auto code = AssembleLine(Address, text, machine::processorMode, nullptr);
            ASSERT_TRUE(code.has_value()) << where;
            Store(Scratch, code->bytes.data(), code->count);
            EXPECT_EQ(machine::InstructionLength(Scratch), code->count) << where;
            if (HasAnotherEncoding(b)) {
                EXPECT_EQ(DisassembleInstruction(Scratch, MemoryCode(false)), text) << where;
            } else {
                EXPECT_EQ(HexBytes(code->bytes.data(), code->count), HexBytes(b.data(), length))
                    << where;
            }
        }
        // Every code is an instruction on the chip: SLL fills CB, the ED mirrors,
        // IN F,(C) and OUT (C),0 join the documented 60, DD and FD gain 46 forms
        // on the index halves, and DD CB d / FD CB d take every operation byte.
        // The rest of ED (NOPs) and the prefixes that change nothing are data.
        const std::map<std::string, int> expected = {{"main", 252}, {"CB", 256}, {"ED", 78},
                                                     {"DD", 85},    {"FD", 85},  {"DD CB", 256},
                                                     {"FD CB", 256}};
        EXPECT_EQ(withMnemonic, expected);
        const std::map<std::string, int> data = {{"ED", 178}, {"DD", 170}, {"FD", 170}};
        EXPECT_EQ(asData, data);
    }
    machine::processorMode = machine::Mode::Documented;
}
