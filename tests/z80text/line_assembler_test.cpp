/*
 * Runs lines of Z80 assembly text through AssembleLine and compares the bytes, or the refusal,
 * with tables worked out by hand. Each fixture test passes its rows to ExpectAssembled, which
 * assembles them one by one, turns the result into hex text with Hex and reports the rows that
 * differ. The processor mode and the debugger's labels are globals shared by the tests. The
 * fixture clears the labels before each test, but a test that changes the mode has to put
 * Documented back itself. The last test hands the assembler its own labels and mode, to show that
 * the arguments decide and not those globals.
 */
#include "debugger/debugger.h"
#include "z80text/line_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/executor.h"
#include "z80text/symbol_table.h"

using namespace z80text;

namespace {

// Writes two upper-case digits per byte, high half first, so 0x0E gives "0E". The expected column
// is compared as text and must have this exact form.
std::string Hex(const std::vector<uint8_t>& bytes) {
    const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        // The string is empty only before the first byte, so blanks fall between bytes and none
        // leads or trails.
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// "" in the expected column means the line is refused.
struct Case {
    // Where the line would stand in memory; the relative jumps measure their distance from it.
    uint16_t address;
    const char* line;
    // Must not be null, since its first character is read to tell a refusal from bytes.
    const char* bytes;
};

// Reads the global processor mode anew for each row, so a caller sets the mode before the call.
// Without labelsShown the assembler gets a null label table, even when the debugger holds labels.
void ExpectAssembled(const std::vector<Case>& cases, bool labelsShown = false) {
    for (const Case& c : cases) {
        const auto code = AssembleLine(c.address, c.line, machine::processorMode,
                                       labelsShown ? &debugger::theDebugger.Labels() : nullptr);
        // A refusal becomes a word of its own, so a failure message shows it plainly and it can't
        // be mistaken for any hex text. Of an accepted line only the first count bytes are
        // compared.
        std::string got = "refused";
        if (code)
            got = Hex(std::vector<uint8_t>(code->bytes.begin(), code->bytes.begin() + code->count));
        // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row of the
        // table.
        EXPECT_EQ(got, *c.bytes ? c.bytes : "refused")
            << "line '" << c.line << "' at " << c.address;
    }
}

class LineAssemblerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        debugger::theDebugger.Labels().Clear();
    }
};

}  // namespace

// Blanks and commas separate words alike, and a run of them counts as one: ",,LD,,A,,B" is LD A,B.
// Words past the operands are dropped, but text joined to an operand is part of it, so "B;comment"
// is no register and the line is refused.
TEST_F(LineAssemblerTest, ReadsLooseSpacingAnyCaseAndIgnoresExtraWords) {
    ExpectAssembled({
        {0, "ld a,(ix+5)", "DD 7E 05"},
        {0x8000, "  LD   A , (IY+FF) ", "FD 7E FF"},
        {0, ",,LD,,A,,B", "78"},
        {0, "\t LD A,B \t\r\n", "78"},  // control characters at the ends are trimmed
        {0, "LD A,B,C", "78"},
        {0, "NOP NOP", "00"},
        {0, "exx  junk, more", "D9"},
        {0, "ex af,af'", "08"},
        {0, "LD\tA,B", ""},  // a tab is no separator
        {0, "LD A,\tB", ""},
        {0, "LD A,(IX\t+5)", ""},
        {0, "", ""},
        {0, "   ,  ", ""},
        {0, "LOOP: NOP", ""},
        {0, "MOV A,B", ""},
        {0, "NOPE", ""},
        {0, "LD A,B;comment", ""},
        {0, "LD A,5;comment", ""},
    });
}

// The bytes of an instruction without a mnemonic, as the disassembler writes
// them, read back as those bytes, on either processor.
TEST_F(LineAssemblerTest, DataLinesGiveTheirBytes) {
    // Unlike the operand of LD A, which is cut to its low byte, a value here has to fit: "100" is
    // refused.
    const std::vector<Case> cases = {
        {0, "db DD,00", "DD 00"},
        {0, "DB   ED,FF", "ED FF"},
        {0, "db 12", "12"},
        {0, " db 1 , 2,3,04 ", "01 02 03 04"},
        {0, "db 1,2,3,4,5", ""},  // more than an instruction holds
        {0, "db 100", ""},
        {0, "db", ""},
        {0, "db DD,xyz", ""},
        {0, "dbx 12", ""},
    };
    ExpectAssembled(cases);
    // The same table runs again, since data lines must not depend on the processor.
    machine::processorMode = machine::Mode::Silicon;
    ExpectAssembled(cases);
    machine::processorMode = machine::Mode::Documented;
}

// The cut word still has to match as a whole: RLCA with a tail is not taken for RLCA. A
// displacement may have leading zeros up to four digits, as 0005, but seven digits are refused.
TEST_F(LineAssemblerTest, WordsAreCutToFifteenCharacters) {
    ExpectAssembled({
        {0, "LD A,(IX+000000005)", ""},  // fifteen characters lose the ")"
        {0, "LD A,(IX+0000005)", ""},    // the cut word is "(IX+0000005)" but d has too many digits
        {0, "LD A,(IX+0005)", "DD 7E 05"},
        {0, "RLCAXXXXXXXXXXXYYY", ""},
    });
}

// Numbers are bare hex of at most four digits, with no prefix or suffix. A byte operand keeps the
// low byte, so 1FF gives FF and (IY+100) gives a displacement of 00; a word is stored low byte
// first, 1234 as 34 12. Negative displacements are written as their byte, FB for -5, as a minus
// sign is refused. LD (HL),(HL) has no code: its place in the pattern, 76, is HALT.
TEST_F(LineAssemblerTest, LoadForms) {
    ExpectAssembled({
        {0, "LD B,C", "41"},
        {0, "LD A,A", "7F"},
        {0, "LD A,1FF", "3E FF"},
        {0, "LD E,(HL)", "5E"},
        {0, "LD H,(IX+FB)", "DD 66 FB"},
        {0, "LD A,(BC)", "0A"},
        {0, "LD A,(DE)", "1A"},
        {0, "LD A,(1234)", "3A 34 12"},
        {0, "LD A,I", "ED 57"},
        {0, "LD A,R", "ED 5F"},
        {0, "LD BC,1234", "01 34 12"},
        {0, "LD SP,FFFF", "31 FF FF"},
        {0, "LD HL,(1234)", "2A 34 12"},
        {0, "LD BC,(1234)", "ED 4B 34 12"},
        {0, "LD SP,(1234)", "ED 7B 34 12"},
        {0, "LD SP,HL", "F9"},
        {0, "LD SP,IY", "FD F9"},
        {0, "LD IX,(1234)", "DD 2A 34 12"},
        {0, "LD IY,1234", "FD 21 34 12"},
        {0, "LD (HL),B", "70"},
        {0, "LD (IX+7F),L", "DD 75 7F"},
        {0, "LD (BC),A", "02"},
        {0, "LD (DE),A", "12"},
        {0, "LD (1234),A", "32 34 12"},
        {0, "LD I,A", "ED 47"},
        {0, "LD R,A", "ED 4F"},
        {0, "LD (1234),HL", "22 34 12"},
        {0, "LD (1234),DE", "ED 53 34 12"},
        {0, "LD (1234),SP", "ED 73 34 12"},
        {0, "LD (1234),IY", "FD 22 34 12"},
        {0, "LD (HL),5", "36 05"},
        {0, "LD (IY+100),12", "FD 36 00 12"},
        {0, "LD A", ""},
        {0, "LD", ""},
        {0, "LD (HL),(HL)", ""},
        {0, "LD A,(IX)", ""},
        {0, "LD A,(IX-5)", ""},
        {0, "LD A,(IX+)", ""},
        {0, "LD A,(IX + 5)", ""},
        {0, "LD A,(XIX+5)", ""},
        {0, "LD A,(IX5+3)", ""},
        {0, "LD A,(IX+1+2)", ""},
        {0, "LD A,(IZ+5)", ""},
        {0, "LD A,0FFH", ""},
        {0, "LD A,$FF", ""},
        {0, "LD A,#FF", ""},
        {0, "LD A,12345", ""},
        {0, "LD BC,DE", "01 DE 00"},  // DE reads as a number where a number fits
        {0, "LD SP,BC", "31 BC 00"},
        {0, "LD IXH,5", ""},
        {0, "LD B,I", ""},
        {0, "LD I,B", ""},
    });
}

// Here a second operand is an error, where LD drops surplus words. RST adds its target to C7, so
// 38 gives FF, and takes only multiples of 8 up to 38: 39 and 4 are no multiples, 40 is too high.
// DJNZ to its own address gives FE, which is -2 counted from the next instruction.
TEST_F(LineAssemblerTest, OneOperandOnlyMnemonicsRefuseASecond) {
    ExpectAssembled({
        {0, "INC A", "3C"},
        {0, "INC (HL)", "34"},
        {0, "DEC (IX+05)", "DD 35 05"},
        {0, "INC SP", "33"},
        {0, "DEC BC", "0B"},
        {0, "INC IY", "FD 23"},
        {0, "DEC IX", "DD 2B"},
        {0, "INC A,B", ""},
        {0, "INC", ""},
        {0, "INC AF", ""},
        {0, "POP AF", "F1"},
        {0, "PUSH HL", "E5"},
        {0, "PUSH IX", "DD E5"},
        {0, "POP IY", "FD E1"},
        {0, "PUSH SP", ""},
        {0, "PUSH BC,DE", ""},
        {0, "RLC B", "CB 00"},
        {0, "SRL (HL)", "CB 3E"},
        {0, "SRA (IY+FB)", "FD CB FB 2E"},
        {0, "RL A,B", ""},
        {0, "SLL A", ""},
        {0, "RET", "C9"},
        {0, "RET PO", "E0"},
        {0, "RET C", "D8"},
        {0, "RET NZ,Z", ""},
        {0, "RET 1234", ""},
        {0, "RST 8", "CF"},
        {0, "RST 08", "CF"},
        {0, "RST 0038", "FF"},
        {0, "RST 0", "C7"},
        {0, "RST 39", ""},
        {0, "RST 40", ""},
        {0, "RST 4", ""},
        {0, "RST", ""},
        {0, "RST 8,8", ""},
        {0, "IM 0", "ED 46"},
        {0, "IM 1", "ED 56"},
        {0, "IM 2", "ED 5E"},
        {0, "IM 3", ""},
        {0, "IM", ""},
        {0, "IM 1,2", ""},
        {0x1000, "DJNZ 1000", "10 FE"},
        {0x1000, "DJNZ 1000,1", ""},
    });
}

// The byte operations take A written or left out, so "SUB A,B" and "SUB B" are both 90, and "ADD
// A" means ADD A,A. After DD or FD the HL place in ADD stands for the index register itself: ADD
// IX,IX is DD 29, and ADD IX,HL can't be expressed.
TEST_F(LineAssemblerTest, ExchangeAndArithmetic) {
    ExpectAssembled({
        {0, "EX DE,HL", "EB"},     {0, "EX AF,AF'", "08"},
        {0, "EX (SP),HL", "E3"},   {0, "EX (SP),IY", "FD E3"},
        {0, "EX HL,DE", ""},       {0, "EX AF,AF", ""},
        {0, "EX DE", ""},          {0, "SUB A,B", "90"},
        {0, "SUB B", "90"},        {0, "ADD A", "87"},
        {0, "ADD A,A", "87"},      {0, "CP (IX+2)", "DD BE 02"},
        {0, "XOR A,(HL)", "AE"},   {0, "OR (HL)", "B6"},
        {0, "AND FF", "E6 FF"},    {0, "SBC A,1FF", "DE FF"},
        {0, "ADC A,C", "89"},      {0, "CP A,05", "FE 05"},
        {0, "ADD B,C", ""},        {0, "ADD", ""},
        {0, "SUB HL", ""},         {0, "ADD HL,BC", "09"},
        {0, "ADD HL,SP", "39"},    {0, "ADC HL,DE", "ED 5A"},
        {0, "SBC HL,HL", "ED 62"}, {0, "SUB HL,BC", ""},
        {0, "ADD HL,AF", ""},      {0, "ADD IX,BC", "DD 09"},
        {0, "ADD IY,DE", "FD 19"}, {0, "ADD IX,IX", "DD 29"},
        {0, "ADD IY,IY", "FD 29"}, {0, "ADD IY,SP", "FD 39"},
        {0, "ADD IX,HL", ""},      {0, "ADD IY,IX", ""},
        {0, "ADC IX,BC", ""},
    });
}

// The bit number sits in bits 3 to 5 of the operation byte: SET 3,A is C0 + 18 + 7 = DF. It must
// be a single digit from 0 to 7, so even 07 is refused. In the indexed forms the displacement
// comes before the operation byte.
TEST_F(LineAssemblerTest, BitOperations) {
    ExpectAssembled({
        {0, "BIT 7,(HL)", "CB 7E"},
        {0, "BIT 0,B", "CB 40"},
        {0, "RES 7,(IY+FF)", "FD CB FF BE"},
        {0, "SET 3,A", "CB DF"},
        {0, "SET 0,(IX+00)", "DD CB 00 C6"},
        {0, "BIT 8,A", ""},
        {0, "BIT 07,A", ""},
        {0, "BIT A,7", ""},
        {0, "BIT 1", ""},
        {0, "RES 1,IX", ""},
    });
}

// Distances count from the address after the two-byte jump: from 1000, 1081 is 7F ahead and 0F82
// is 80 back, the last targets in reach. They wrap around the 64K space, so FFF0 reaches 0005 with
// 13. A lone C is the number 0C; with a second operand it is the carry condition. JR knows just
// NZ, Z, NC and C, so PO is refused.
TEST_F(LineAssemblerTest, JumpsCallsAndRelativeReach) {
    ExpectAssembled({
        {0, "JP 1234", "C3 34 12"},
        {0, "JP C", "C3 0C 00"},
        {0, "JP C,1234", "DA 34 12"},
        {0, "JP M,0", "FA 00 00"},
        {0, "JP (HL)", "E9"},
        {0, "JP (IX)", "DD E9"},
        {0, "JP (IY)", "FD E9"},
        {0, "JP", ""},
        {0, "JP (1234)", ""},
        {0, "JP XX,1234", ""},
        {0, "CALL C", "CD 0C 00"},
        {0, "CALL NZ,1234", "C4 34 12"},
        {0, "CALL (HL)", ""},
        {0, "CALL 12345", ""},
        {0x1000, "JR 1081", "18 7F"},
        {0x1000, "JR 0F82", "18 80"},
        {0x1000, "JR 1082", ""},
        {0x1000, "JR 0F81", ""},
        {0xFFF0, "JR 0005", "18 13"},
        {0x0005, "JR FFF0", "18 E9"},
        {0x1000, "JR PO,1010", ""},
        {0x1000, "JR NC,1010", "30 0E"},
        {0x1000, "JR C,1010", "38 0E"},
        {0x0000, "JR C", "18 0A"},
        {0x1000, "JR", ""},
        {0x1000, "DJNZ 0F82", "10 80"},
        {0x1000, "DJNZ 0F81", ""},
    });
}

// A port number must fit a byte and is refused rather than cut, so (100) fails where LD A,1FF
// passes. Numbered ports work with A alone; through (C) the register goes in bits 3 to 5, so L,
// number 5, gives ED 68.
TEST_F(LineAssemblerTest, PortForms) {
    ExpectAssembled({
        {0, "IN A,(80)", "DB 80"},
        {0, "IN A,(100)", ""},
        {0, "IN A,(C)", "ED 78"},
        {0, "IN B,(C)", "ED 40"},
        {0, "IN L,(C)", "ED 68"},
        {0, "IN (HL),(C)", "ED 70"},  // as ED 70 is shown
        {0, "IN (C)", ""},
        {0, "IN B,(80)", ""},
        {0, "OUT (12),A", "D3 12"},
        {0, "OUT (FF),A", "D3 FF"},
        {0, "OUT (100),A", ""},
        {0, "OUT (C),A", "ED 79"},
        {0, "OUT (C),E", "ED 59"},
        {0, "OUT (C),0", ""},
        {0, "OUT (C),(HL)", "ED 71"},
        {0, "OUT (12),B", ""},
    });
}

// On the chip several codes act as neg and retn; the assembler picks ED 44 and ED 45.
TEST_F(LineAssemblerTest, InstructionsWithoutOperands) {
    ExpectAssembled({
        {0, "exx", "D9"},     {0, "daa", "27"},     {0, "cpl", "2F"},     {0, "ccf", "3F"},
        {0, "scf", "37"},     {0, "nop", "00"},     {0, "halt", "76"},    {0, "rlca", "07"},
        {0, "rla", "17"},     {0, "rrca", "0F"},    {0, "rra", "1F"},     {0, "ei", "FB"},
        {0, "di", "F3"},      {0, "neg", "ED 44"},  {0, "reti", "ED 4D"}, {0, "retn", "ED 45"},
        {0, "rld", "ED 6F"},  {0, "rrd", "ED 67"},  {0, "ldi", "ED A0"},  {0, "ldir", "ED B0"},
        {0, "ldd", "ED A8"},  {0, "lddr", "ED B8"}, {0, "cpi", "ED A1"},  {0, "cpir", "ED B1"},
        {0, "cpd", "ED A9"},  {0, "cpdr", "ED B9"}, {0, "ini", "ED A2"},  {0, "inir", "ED B2"},
        {0, "ind", "ED AA"},  {0, "indr", "ED BA"}, {0, "outi", "ED A3"}, {0, "otir", "ED B3"},
        {0, "outd", "ED AB"}, {0, "otdr", "ED BB"},
    });
}

// JP, CALL, JR, DJNZ and operands in brackets take names; a plain LD value doesn't, so LD BC,START
// is refused.
TEST_F(LineAssemblerTest, NamesOnlyWhereAnAddressIsTakenAndOnlyWhileShown) {
    debugger::theDebugger.Labels().Add(0x0100, "START");
    // Fits a port byte, while START at 0100 is too large and makes IN A,(START) fail.
    debugger::theDebugger.Labels().Add(0x0080, "PRT");
    // Also readable as hex. The number wins over the label: JP ADD goes to 0ADD, not 1234.
    debugger::theDebugger.Labels().Add(0x1234, "ADD");
    debugger::theDebugger.Labels().Add(0x0110, "NEAR");
    // Resolves as a name but lies beyond the reach of JR from 0100.
    debugger::theDebugger.Labels().Add(0x4000, "FAR");
    // The value 2 would suit LD A, IM and BIT, so their refusals come from the place and not from
    // the number.
    debugger::theDebugger.Labels().Add(0x0002, "TWO");
    ExpectAssembled({
        {0, "LD BC,START", ""},
        {0, "LD BC,(START)", "ED 4B 00 01"},
        {0, "ld a,(start)", "3A 00 01"},
        {0, "LD (START),A", "32 00 01"},
        {0, "JP START", "C3 00 01"},
        {0, "CALL Z,START", "CC 00 01"},
        {0, "JP ADD", "C3 DD 0A"},
        {0, "OUT (PRT),A", "D3 80"},
        {0, "IN A,(PRT)", "DB 80"},
        {0, "IN A,(START)", ""},
        {0x0100, "JR NEAR", "18 0E"},
        {0x0100, "JR NZ,NEAR", "20 0E"},
        {0x0100, "DJNZ START", "10 FE"},
        {0x0100, "JR FAR", ""},
        {0, "LD A,TWO", ""},
        {0, "LD A,(IX+TWO)", ""},
        {0, "RST TWO", ""},
        {0, "IM TWO", ""},
        {0, "BIT TWO,A", ""},
        {0, "JP", ""},  // an empty word is never a name
        {0, "LD A,()", ""},
    }, true);
    // The labels are still stored; only the null table passed now makes the names unknown.
    ExpectAssembled({
        {0, "JP START", ""},
        {0, "LD BC,(START)", ""},
        {0, "OUT (PRT),A", ""},
        {0x0100, "JR NEAR", ""},
    });
}

// The silicon processor's forms in the usual notation; the documented processor
// refuses every one of them and reads the rest of the line as before.
TEST_F(LineAssemblerTest, SiliconFormsOnlyWhileThatProcessorIsChosen) {
    // The order of the rows matters: the documented expectations below are changed by position.
    const std::vector<Case> silicon = {
        {0, "ld ixh,5", "DD 26 05"},
        {0, "ld iyl,ff", "FD 2E FF"},
        {0, "ld ixh,b", "DD 60"},  // a register, not the number 0B
        {0, "ld a,ixl", "DD 7D"},
        {0, "ld ixh,ixl", "DD 65"},
        {0, "ld iyl,iyl", "FD 6D"},
        {0, "inc ixh", "DD 24"},
        {0, "dec iyl", "FD 2D"},
        {0, "add a,ixh", "DD 84"},
        {0, "sub iyl", "FD 95"},
        {0, "cp ixl", "DD BD"},
        {0, "sll b", "CB 30"},
        {0, "sll (hl)", "CB 36"},
        {0, "sll (ix+5)", "DD CB 05 36"},
        {0, "rlc (ix+5),b", "DD CB 05 00"},
        {0, "srl (iy+80),a", "FD CB 80 3F"},
        {0, "sll (ix+1),l", "DD CB 01 35"},
        {0, "set 3,(iy+05),a", "FD CB 05 DF"},
        {0, "res 0,(ix+7f),c", "DD CB 7F 81"},
        {0, "in f,(c)", "ED 70"},
        {0, "out (c),0", "ED 71"},
        // Not forms of the chip either.
        {0, "ld ixh,iyl", ""},
        {0, "ld ixh,h", ""},
        {0, "ld l,ixh", ""},
        {0, "ld ixh,(hl)", ""},
        {0, "inc ixh,b", ""},
        {0, "rlc b,c", ""},
        {0, "rlc (hl),b", ""},
        {0, "rlc (ix+5),(hl)", ""},
        {0, "res 0,(ix+7f),ixh", ""},
    };
    machine::processorMode = machine::Mode::Silicon;
    ExpectAssembled(silicon);
    machine::processorMode = machine::Mode::Documented;
    std::vector<Case> documented;
    // Start from a refusal for every row, then overwrite the three that the documented processor
    // does accept. A row inserted above them in the silicon table shifts the positions 17, 18 and
    // 29.
    for (const Case& c : silicon) documented.push_back({c.address, c.line, ""});
    // Words after the operands are ignored there, as on every line.
    documented[17].bytes = "FD CB 05 DE";
    // With the third word dropped, the low three bits of the operation byte name memory, 6,
    // instead of C, 1: 86 where the silicon form has 81.
    documented[18].bytes = "DD CB 7F 86";
    // Refused on silicon, where IXH can't be the copy register, yet accepted here because that
    // word is never considered.
    documented[29].bytes = "DD CB 7F 86";
    ExpectAssembled(documented);
}

namespace {

// The assembler takes the processor and the labels it is given, not the ones
// of the program now loaded or the processor now chosen.
TEST(LineAssemblerSource, AssemblesForTheGivenProcessorWithTheGivenLabels) {
    // This test doesn't use the fixture, so it sets the mode and clears the labels itself.
    machine::processorMode = machine::Mode::Documented;
    debugger::theDebugger.Labels().Clear();
    // A decoy: known to the debugger but absent from the table passed in, so "call program" must
    // be refused.
    debugger::theDebugger.Labels().Add(0x1234, "PROGRAM");
    // Filled by hand, so count has to be set along with the entry.
    z80text::SymbolTable mine{};
    mine.entries[0] = {0x4321, "MINE"};
    mine.count = 1;
    using machine::Mode;
    const auto code = z80text::AssembleLine(0, "call mine", Mode::Documented, &mine);
    // Has to be an ASSERT, as the lines after it read through code.
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->count, 3);
    // The target 4321 follows the opcode low byte first.
    EXPECT_EQ(code->bytes[1], 0x21);
    EXPECT_EQ(code->bytes[2], 0x43);
    EXPECT_FALSE(z80text::AssembleLine(0, "call program", Mode::Documented, &mine).has_value());
    EXPECT_FALSE(z80text::AssembleLine(0, "call mine", Mode::Documented, nullptr).has_value());
    // The global mode is still Documented here, so acceptance proves that the argument decides.
    EXPECT_TRUE(z80text::AssembleLine(0, "ld a,ixh", Mode::Silicon, nullptr).has_value());
    EXPECT_FALSE(z80text::AssembleLine(0, "ld a,ixh", Mode::Documented, nullptr).has_value());
}

}  // namespace
