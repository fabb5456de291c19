#include "debugger/debugger.h"
#include "z80text/disassembler.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "machine/executor.h"
#include "z80text/memory_code.h"
#include "z80text/symbol_table.h"

using namespace z80text;
using z80text_test::MemoryCode;
using z80text_test::MemoryField;

namespace {

void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) machine::WriteByte(address++, b);
}

std::string HexByte(uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

struct Case {
    uint16_t address;
    std::vector<uint8_t> bytes;
    const char* text;
};

void ExpectTexts(const std::vector<Case>& cases, bool labelsShown = false) {
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) machine::WriteByte(static_cast<uint16_t>(c.address + i), 0);
        uint16_t a = c.address;
        for (uint8_t b : c.bytes) machine::WriteByte(a++, b);
        std::string bytes;
        for (uint8_t b : c.bytes) bytes += HexByte(b) + " ";
        EXPECT_EQ(DisassembleInstruction(c.address, MemoryCode(labelsShown)), c.text)
            << "bytes " << bytes;
    }
}

class DisassemblerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::FillMemory(0, 0x0000, 0xFFFF);
        debugger::theDebugger.Labels().Clear();
    }
};

}  // namespace

TEST_F(DisassemblerTest, UnprefixedTextsWithTheirExactBlanks) {
    ExpectTexts({
        {0, {0x00}, "nop"},
        {0, {0x01, 0x34, 0x12}, "ld   BC,1234"},
        {0, {0x31, 0xFF, 0xFF}, "ld   SP,FFFF"},
        {0, {0x02}, "ld   (BC),A"},
        {0, {0x1A}, "ld   A,(DE)"},
        {0, {0x23}, "inc  HL"},
        {0, {0x3B}, "dec  SP"},
        {0, {0x34}, "inc  (HL)"},
        {0, {0x3D}, "dec  A"},
        {0, {0x0E, 0x0A}, "ld   C,0A"},
        {0, {0x36, 0xFF}, "ld   (HL),FF"},
        {0, {0x07}, "rlca"},
        {0, {0x1F}, "rra"},
        {0, {0x27}, "daa"},
        {0, {0x3F}, "ccf"},
        {0, {0x08}, "ex   AF,AF'"},
        {0, {0x39}, "add  HL,SP"},
        {0, {0x22, 0x34, 0x12}, "ld   (1234),HL"},
        {0, {0x2A, 0x34, 0x12}, "ld   HL,(1234)"},
        {0, {0x32, 0x00, 0x80}, "ld   (8000),A"},
        {0, {0x3A, 0x00, 0x80}, "ld   A,(8000)"},
        {0, {0x41}, "ld   B,C"},
        {0, {0x77}, "ld   (HL),A"},
        {0, {0x7E}, "ld   A,(HL)"},
        {0, {0x76}, "halt"},
        {0, {0x80}, "add  A,B"},
        {0, {0x8E}, "adc  A,(HL)"},
        {0, {0x90}, "sub  B"},
        {0, {0x9F}, "sbc  A,A"},
        {0, {0xA1}, "and  C"},
        {0, {0xAA}, "xor  D"},
        {0, {0xB3}, "or   E"},
        {0, {0xBE}, "cp   (HL)"},
        {0, {0xC0}, "ret  NZ"},
        {0, {0xF8}, "ret  M"},
        {0, {0xC1}, "pop  BC"},
        {0, {0xF5}, "push AF"},
        {0, {0xEA, 0x34, 0x12}, "jp   PE,1234"},
        {0, {0xC3, 0x34, 0x12}, "jp   1234"},
        {0, {0xD4, 0x00, 0x01}, "call NC,0100"},
        {0, {0xCD, 0x00, 0x01}, "call 0100"},
        {0, {0xC6, 0x05}, "add  A,05"},
        {0, {0xD6, 0x05}, "sub  A,05"},
        {0, {0xE6, 0x05}, "and  A,05"},
        {0, {0xEE, 0x05}, "xor  A,05"},
        {0, {0xF6, 0x05}, "or   A,05"},
        {0, {0xFE, 0x05}, "cp   A,05"},
        {0, {0xC7}, "rst  00"},
        {0, {0xEF}, "rst  28"},
        {0, {0xFF}, "rst  38"},
        {0, {0xC9}, "ret"},
        {0, {0xD3, 0x12}, "out  (12),A"},
        {0, {0xDB, 0x12}, "in   A,(12)"},
        {0, {0xD9}, "exx"},
        {0, {0xE3}, "ex   (SP),HL"},
        {0, {0xE9}, "jp   (HL)"},
        {0, {0xEB}, "ex   DE,HL"},
        {0, {0xF3}, "di"},
        {0, {0xF9}, "ld   SP,HL"},
        {0, {0xFB}, "ei"},
    });
}

TEST_F(DisassemblerTest, RelativeTargetsWrapAroundMemory) {
    ExpectTexts({
        {0x0100, {0x18, 0xFE}, "jr   0100"},
        {0x1000, {0x18, 0x80}, "jr   0F82"},
        {0x1000, {0x18, 0x7F}, "jr   1081"},
        {0xFFFE, {0x18, 0x05}, "jr   0005"},
        {0x0000, {0x10, 0xFC}, "djnz FFFE"},
        {0x2000, {0x20, 0x00}, "jr   NZ,2002"},
        {0x2000, {0x28, 0x10}, "jr   Z,2012"},
        {0x2000, {0x30, 0x10}, "jr   NC,2012"},
        {0x2000, {0x38, 0x10}, "jr   C,2012"},
    });
}

TEST_F(DisassemblerTest, CbAndEdTexts) {
    ExpectTexts({
        {0, {0xCB, 0x00}, "rlc  B"},
        {0, {0xCB, 0x0E}, "rrc  (HL)"},
        {0, {0xCB, 0x17}, "rl   A"},
        {0, {0xCB, 0x18}, "rr   B"},
        {0, {0xCB, 0x21}, "sla  C"},
        {0, {0xCB, 0x2A}, "sra  D"},
        {0, {0xCB, 0x3F}, "srl  A"},
        {0, {0xCB, 0x46}, "bit  0,(HL)"},
        {0, {0xCB, 0x7F}, "bit  7,A"},
        {0, {0xCB, 0x88}, "res  1,B"},
        {0, {0xCB, 0xFE}, "set  7,(HL)"},
        {0, {0xED, 0x40}, "in   B,(C)"},
        {0, {0xED, 0x78}, "in   A,(C)"},
        {0, {0xED, 0x70}, "in   (HL),(C)"},
        {0, {0xED, 0x71}, "out  (C),(HL)"},
        {0, {0xED, 0x79}, "out  (C),A"},
        {0, {0xED, 0x42}, "sbc  HL,BC"},
        {0, {0xED, 0x7A}, "adc  HL,SP"},
        {0, {0xED, 0x43, 0x34, 0x12}, "ld   (1234),BC"},
        {0, {0xED, 0x63, 0x34, 0x12}, "ld   (1234),HL"},
        {0, {0xED, 0x6B, 0x34, 0x12}, "ld   HL,(1234)"},
        {0, {0xED, 0x7B, 0x34, 0x12}, "ld   SP,(1234)"},
        {0, {0xED, 0x44}, "neg"},
        {0, {0xED, 0x45}, "retn"},
        {0, {0xED, 0x4D}, "reti"},
        {0, {0xED, 0x46}, "im 0"},
        {0, {0xED, 0x56}, "im 1"},
        {0, {0xED, 0x5E}, "im 2"},
        {0, {0xED, 0x47}, "ld   I,A"},
        {0, {0xED, 0x4F}, "ld   R,A"},
        {0, {0xED, 0x57}, "ld   A,I"},
        {0, {0xED, 0x5F}, "ld   A,R"},
        {0, {0xED, 0x67}, "rrd"},
        {0, {0xED, 0x6F}, "rld"},
        {0, {0xED, 0xA0}, "ldi"},
        {0, {0xED, 0xAB}, "outd"},
        {0, {0xED, 0xB1}, "cpir"},
        {0, {0xED, 0xB3}, "otir"},
        {0, {0xED, 0xBA}, "indr"},
        {0, {0xED, 0xBB}, "otdr"},
    });
}

TEST_F(DisassemblerTest, IndexTextsNameTheRightRegister) {
    ExpectTexts({
        {0, {0xDD, 0x7E, 0xFB}, "ld   A,(IX+FB)"},
        {0, {0xFD, 0x36, 0x05, 0x67}, "ld   (IY+05),67"},
        {0, {0xDD, 0x36, 0x05, 0x67}, "ld   (IX+05),67"},
        {0, {0xFD, 0x29}, "add  IY,IY"},
        {0, {0xFD, 0x09}, "add  IY,BC"},
        {0, {0xDD, 0x39}, "add  IX,SP"},
        {0, {0xFD, 0x21, 0x34, 0x12}, "ld   IY,1234"},
        {0, {0xFD, 0x22, 0x34, 0x12}, "ld   (1234),IY"},
        {0, {0xFD, 0x2A, 0x34, 0x12}, "ld   IY,(1234)"},
        {0, {0xFD, 0x23}, "inc  IY"},
        {0, {0xDD, 0x2B}, "dec  IX"},
        {0, {0xFD, 0x34, 0x80}, "inc  (IY+80)"},
        {0, {0xDD, 0x35, 0x00}, "dec  (IX+00)"},
        {0, {0xFD, 0x70, 0x01}, "ld   (IY+01),B"},
        {0, {0xDD, 0x77, 0x01}, "ld   (IX+01),A"},
        {0, {0xFD, 0x66, 0x01}, "ld   H,(IY+01)"},
        {0, {0xDD, 0x86, 0x02}, "add  A,(IX+02)"},
        {0, {0xFD, 0x96, 0x02}, "sub  A,(IY+02)"},
        {0, {0xDD, 0xBE, 0x02}, "cp   A,(IX+02)"},
        {0, {0xFD, 0xE1}, "pop  IY"},
        {0, {0xFD, 0xE3}, "ex   (SP),IY"},
        {0, {0xFD, 0xE5}, "push IY"},
        {0, {0xFD, 0xE9}, "jp   (IY)"},
        {0, {0xFD, 0xF9}, "ld   SP,IY"},
        {0, {0xDD, 0xCB, 0x05, 0x06}, "rlc  (IX+05)"},
        {0, {0xFD, 0xCB, 0x05, 0x3E}, "srl  (IY+05)"},
        {0, {0xDD, 0xCB, 0x05, 0x46}, "bit  0,(IX+05)"},
        {0, {0xFD, 0xCB, 0xFF, 0xBE}, "res  7,(IY+FF)"},
        {0, {0xDD, 0xCB, 0x05, 0xFE}, "set  7,(IX+05)"},
    });
}

TEST_F(DisassemblerTest, UnknownFormsGiveTheEmptyText) {
    ExpectTexts({
        {0, {0xCB, 0x30}, ""},
        {0, {0xCB, 0x37}, ""},
        {0, {0xED, 0x00}, ""},
        {0, {0xED, 0x4C}, ""},
        {0, {0xED, 0x4E}, ""},
        {0, {0xED, 0x77}, ""},
        {0, {0xED, 0xA4}, ""},
        {0, {0xED, 0xFF}, ""},
        {0, {0xDD, 0x00}, ""},
        {0, {0xDD, 0x76, 0x00}, ""},
        {0, {0xDD, 0x44}, ""},  // the halves of IX are not documented
        {0, {0xDD, 0x7C}, ""},
        {0, {0xFD, 0xDD}, ""},
        {0, {0xFD, 0xED}, ""},
        {0, {0xDD, 0xCB, 0x05, 0x36}, ""},
        {0, {0xDD, 0xCB, 0x05, 0x40}, ""},
        {0, {0xFD, 0xCB, 0x05, 0x07}, ""},
    });
}

TEST_F(DisassemblerTest, InstructionAtTheTopOfMemoryReadsOnFromZero) {
    Poke(0xFFFF, {0xC3});
    Poke(0x0000, {0x34, 0x12});
    EXPECT_EQ(DisassembleInstruction(0xFFFF, MemoryCode(false)), "jp   1234");
    Poke(0xFFFE, {0xDD, 0x36});
    Poke(0x0000, {0x05, 0x67});
    EXPECT_EQ(DisassembleInstruction(0xFFFE, MemoryCode(false)), "ld   (IX+05),67");
}

TEST_F(DisassemblerTest, SymbolsReplaceAddressesAndTargetsOnly) {
    debugger::theDebugger.Labels().Add(0x1234, "FIXUP");
    debugger::theDebugger.Labels().Add(0x0012, "PORT");
    debugger::theDebugger.Labels().Add(0x0005, "TINY");
    debugger::theDebugger.Labels().Add(0x0028, "RESTART");
    debugger::theDebugger.Labels().Add(0x0105, "HERE");
    ExpectTexts({
        {0, {0x01, 0x34, 0x12}, "ld   BC,1234"},  // immediate word
        {0, {0xC3, 0x34, 0x12}, "jp   FIXUP"},
        {0, {0xCC, 0x34, 0x12}, "call Z,FIXUP"},
        {0, {0x22, 0x34, 0x12}, "ld   (FIXUP),HL"},
        {0, {0xED, 0x4B, 0x34, 0x12}, "ld   BC,(FIXUP)"},
        {0, {0xFD, 0x22, 0x34, 0x12}, "ld   (FIXUP),IY"},  // the name keeps its X-free letters
        {0, {0xFD, 0x21, 0x34, 0x12}, "ld   IY,1234"},
        {0x0100, {0x18, 0x03}, "jr   HERE"},
        {0x0100, {0x38, 0x03}, "jr   C,HERE"},
        {0, {0xD3, 0x12}, "out  (12),A"},  // port numbers stay numbers
        {0, {0x3E, 0x05}, "ld   A,05"},
        {0, {0xDD, 0x7E, 0x05}, "ld   A,(IX+05)"},
        {0, {0xEF}, "rst  28"},
    }, true);
    ExpectTexts({{0, {0xC3, 0x34, 0x12}, "jp   1234"}});
}

TEST_F(DisassemblerTest, IndexNamesInsideSymbolsAreLeftAlone) {
    debugger::theDebugger.Labels().Add(0x1234, "FIX");
    debugger::theDebugger.Labels().Add(0x5678, "SIXIX");
    ExpectTexts({
        {0, {0xFD, 0x22, 0x34, 0x12}, "ld   (FIX),IY"},
        {0, {0xFD, 0x2A, 0x78, 0x56}, "ld   IY,(SIXIX)"},
    }, true);
}

TEST_F(DisassemblerTest, LongestTextsAreNotCut) {
    debugger::theDebugger.Labels().Add(0x1234, "NINECHARS");
    ExpectTexts({
        {0, {0xFD, 0x22, 0x34, 0x12}, "ld   (NINECHARS),IY"},
        {0, {0xED, 0x7B, 0x34, 0x12}, "ld   SP,(NINECHARS)"},
        {0, {0xDC, 0x34, 0x12}, "call C,NINECHARS"},
    }, true);
}

TEST_F(DisassemblerTest, PadsToFifteenOrTwentySixAndMarksUnknownBytes) {
    debugger::theDebugger.Labels().Add(0x1234, "NINECHARS");
    Poke(0x0000, {0xCB, 0x30});
    Poke(0x0010, {0x00});
    Poke(0x0020, {0xDD, 0x36, 0x05, 0x67});
    Poke(0x0030, {0xFD, 0x22, 0x34, 0x12});
    EXPECT_EQ(MemoryField(0x0000, false), "-?-            ");
    EXPECT_EQ(MemoryField(0x0010, false), "nop            ");
    EXPECT_EQ(MemoryField(0x0020, false), "ld   (IX+05),67");
    EXPECT_EQ(MemoryField(0x0030, false), "ld   (1234),IY ");
    EXPECT_EQ(MemoryField(0x0000, true), "-?-                       ");
    EXPECT_EQ(MemoryField(0x0020, true), "ld   (IX+05),67           ");
    EXPECT_EQ(MemoryField(0x0030, true), "ld   (NINECHARS),IY       ");
}

TEST_F(DisassemblerTest, TextIsCutAtTwentyCharacters) {
    // Add never stores more than nine characters; a longer name put into
    // the table directly shows the cut that guards the callers' fields.
    debugger::theDebugger.Labels().Add(0x1234, "X");
    debugger::theDebugger.Labels().entries[0].name = "FOURTEENCHARSX";
    Poke(0x0000, {0xFD, 0x22, 0x34, 0x12});
    EXPECT_EQ(DisassembleInstruction(0x0000, MemoryCode(true)), "ld   (FOURTEENCHARSX");
    EXPECT_EQ(MemoryField(0x0000, true), "ld   (FOURTEENCHARSX      ");
}

TEST_F(DisassemblerTest, TheFieldIsTheSameWhateverTheBufferHeld) {
    debugger::theDebugger.Labels().Add(0x1234, "NINECHARS");
    Poke(0x0000, {0xFD, 0x22, 0x34, 0x12});
    Poke(0x0010, {0xCB, 0x30});
    for (bool shown : {false, true}) {
        for (uint16_t a : {0x0000, 0x0010}) {
            FieldBuffer blank, used;
            blank.fill(' ');
            used.fill('x');
            EXPECT_EQ(DisassemblyField(a, MemoryCode(shown), used),
                      DisassemblyField(a, MemoryCode(shown), blank))
                << shown << " " << a;
        }
    }
}

// The silicon processor's forms; the documented processor knows none of them.
TEST_F(DisassemblerTest, SiliconFormsInTheUsualNotation) {
    const std::vector<Case> cases = {
        {0, {0xDD, 0x26, 0x05}, "ld   IXH,05"},
        {0, {0xFD, 0x2C}, "inc  IYL"},
        {0, {0xDD, 0x44}, "ld   B,IXH"},
        {0, {0xFD, 0x65}, "ld   IYH,IYL"},
        {0, {0xDD, 0x94}, "sub  IXH"},
        {0, {0xFD, 0x8D}, "adc  A,IYL"},
        {0, {0xCB, 0x30}, "sll  B"},
        {0, {0xDD, 0xCB, 0x05, 0x00}, "rlc  (IX+05),B"},
        {0, {0xFD, 0xCB, 0xFE, 0x36}, "sll  (IY+FE)"},
        {0, {0xDD, 0xCB, 0x05, 0xDF}, "set  3,(IX+05),A"},
        {0, {0xDD, 0xCB, 0x05, 0x40}, "bit  0,(IX+05)"},  // BIT ignores the field
        {0, {0xED, 0x70}, "in   F,(C)"},
        {0, {0xED, 0x71}, "out  (C),0"},
        {0, {0xED, 0x54}, "neg"},
        {0, {0xED, 0x7D}, "retn"},
        {0, {0xED, 0x6E}, "im 0"},
        {0, {0xED, 0x76}, "im 1"},
        {0, {0xED, 0x00}, "db   ED,00"},
        {0, {0xDD, 0x40}, "db   DD,40"},        // the prefix changes nothing: one step of both
        {0, {0xFD, 0xCD, 0x34, 0x12}, "db   FD,CD,34,12"},
        {0, {0xDD, 0xFD, 0x21}, "db   DD"},        // before another prefix: a step of its own
    };
    machine::processorMode = machine::Mode::Silicon;
    ExpectTexts(cases);
    machine::processorMode = machine::Mode::Documented;
    for (const Case& c : cases) {
        if (c.bytes == std::vector<uint8_t>{0xED, 0x70} || c.bytes == std::vector<uint8_t>{0xED, 0x71})
            continue;  // documented codes with a text of their own there
        ExpectTexts({{c.address, c.bytes, ""}});
    }
    ExpectTexts({{0, {0xED, 0x70}, "in   (HL),(C)"}, {0, {0xED, 0x71}, "out  (C),(HL)"}});
}

namespace {

// The disassembler reads only what it is given: bytes from its own reader (the
// machine's memory holds something else), the processor named (not the one now
// chosen), and labels from the table passed (not the program's).
TEST(DisassemblerSource, DecodesGivenBytesForTheGivenProcessorWithTheGivenLabels) {
    machine::InitialiseMachine();
    machine::processorMode = machine::Mode::Documented;
    debugger::theDebugger.Labels().Clear();
    debugger::theDebugger.Labels().Add(0x1234, "PROGRAM");
    SymbolTable mine{};
    mine.entries[0] = {0x1234, "MINE"};
    mine.count = 1;
    static constexpr uint8_t code[] = {0xCD, 0x34, 0x12, 0x00, 0xDD, 0x7C, 0x00, 0x00};
    const auto read = [](const void* context, uint16_t a) {
        return static_cast<const uint8_t*>(context)[a % sizeof code];
    };
    const CodeSource silicon{machine::Mode::Silicon, read, code, &mine};
    EXPECT_EQ(DisassembleInstruction(0, silicon), "call MINE");
    EXPECT_EQ(DisassembleInstruction(4, silicon), "ld   A,IXH");
    const CodeSource documented{machine::Mode::Documented, read, code, nullptr};
    EXPECT_EQ(DisassembleInstruction(0, documented), "call 1234");
    EXPECT_EQ(DisassembleInstruction(4, documented), "");
    FieldBuffer buffer;
    EXPECT_EQ(DisassemblyField(4, documented, buffer), "-?-            ");
    // The machine's own memory holds NOPs there, and the program's table
    // another name.
    EXPECT_EQ(DisassembleInstruction(0, MemoryCode(true)), "nop");
}

}  // namespace
