// The Z80 names as the text tools write and read them: register, pair and
// condition names by their bit fields, the disassembler's mnemonic strings and
// the assembler's mnemonic words. Everything that shows or reads a register or
// condition by name takes it from here.
#pragma once

#include <array>
#include <string_view>

namespace z80text {

using std::string_view_literals::operator""sv;

// Indexed by the opcode's 3-bit register field; 6 is the memory operand.
inline constexpr std::array Register8Names = {"B"sv, "C"sv, "D"sv,    "E"sv,
                                              "H"sv, "L"sv, "(HL)"sv, "A"sv};
// The same on the silicon processor after DD (FD: the disassembler writes IY):
// H and L stand for the halves of the index register.
inline constexpr std::array Register8NamesHalves = {"B"sv,   "C"sv,   "D"sv,    "E"sv,
                                                    "IXH"sv, "IXL"sv, "(HL)"sv, "A"sv};
// Indexed by bits 5-4: with SP (loads, arithmetic), with AF (push, pop), after DD/FD.
inline constexpr std::array PairNamesSP = {"BC"sv, "DE"sv, "HL"sv, "SP"sv};
inline constexpr std::array PairNamesAF = {"BC"sv, "DE"sv, "HL"sv, "AF"sv};
inline constexpr std::array PairNamesIndex = {"BC"sv, "DE"sv, "IX"sv, "SP"sv};
// Indexed by bits 5-3 of a conditional jump, call or return.
inline constexpr std::array ConditionNames = {"NZ"sv, "Z"sv,  "NC"sv, "C"sv,
                                              "PO"sv, "PE"sv, "P"sv,  "M"sv};

// The disassembler's mnemonic strings. A string that takes operands is padded
// to five characters so operands start in column six; the blanks are part of
// the text. Strings naming IX stand for either index register: the
// disassembler writes IY for them after an FD prefix.
namespace mnemonic {

inline constexpr std::string_view Nop = "nop";
inline constexpr std::string_view Ld = "ld   ";
inline constexpr std::string_view LdBcA = "ld   (BC),A";
inline constexpr std::string_view LdDeA = "ld   (DE),A";
inline constexpr std::string_view LdABc = "ld   A,(BC)";
inline constexpr std::string_view LdADe = "ld   A,(DE)";
inline constexpr std::string_view Inc = "inc  ";
inline constexpr std::string_view Dec = "dec  ";
// Opcodes 07, 0F, 17 ... 3F in order.
inline constexpr std::array AccumulatorOps = {"rlca"sv, "rrca"sv, "rla"sv, "rra"sv,
                                              "daa"sv,  "cpl"sv,  "scf"sv, "ccf"sv};
inline constexpr std::string_view ExAfAf = "ex   AF,AF'";
inline constexpr std::string_view AddHl = "add  HL,";
inline constexpr std::string_view Djnz = "djnz ";
inline constexpr std::string_view Jr = "jr   ";
inline constexpr std::array JrConditional = {"jr   NZ,"sv, "jr   Z,"sv, "jr   NC,"sv, "jr   C,"sv};
inline constexpr std::string_view LdHl = "ld   HL,";
inline constexpr std::string_view LdA = "ld   A,";
inline constexpr std::string_view Halt = "halt";
// Arithmetic and logic by bits 5-3. The register forms of sub, and, xor, or
// and cp leave out the "A,"; the immediate and indexed forms keep it.
inline constexpr std::array AluRegister = {"add  A,"sv, "adc  A,"sv, "sub  "sv, "sbc  A,"sv,
                                           "and  "sv,   "xor  "sv,   "or   "sv, "cp   "sv};
inline constexpr std::array AluImmediate = {"add  A,"sv, "adc  A,"sv, "sub  A,"sv, "sbc  A,"sv,
                                            "and  A,"sv, "xor  A,"sv, "or   A,"sv, "cp   A,"sv};
inline constexpr std::string_view RetConditional = "ret  ";
inline constexpr std::string_view Ret = "ret";
inline constexpr std::string_view Pop = "pop  ";
inline constexpr std::string_view Push = "push ";
inline constexpr std::string_view Jp = "jp   ";
inline constexpr std::string_view Call = "call ";
inline constexpr std::string_view Rst = "rst  ";
inline constexpr std::string_view Exx = "exx";
inline constexpr std::string_view OutPort = "out  (";
inline constexpr std::string_view InPort = "in   A,(";
inline constexpr std::string_view ExSpHl = "ex   (SP),HL";
inline constexpr std::string_view JpHl = "jp   (HL)";
inline constexpr std::string_view ExDeHl = "ex   DE,HL";
inline constexpr std::string_view Di = "di";
inline constexpr std::string_view Ei = "ei";
inline constexpr std::string_view LdSpHl = "ld   SP,HL";
// CB 00-3F by bits 5-3; the slot of the undocumented shift (CB 30-37) is empty.
inline constexpr std::array Shifts = {"rlc  "sv, "rrc  "sv, "rl   "sv, "rr   "sv,
                                      "sla  "sv, "sra  "sv, ""sv,      "srl  "sv};
// The silicon processor's shift in that slot.
inline constexpr std::string_view Sll = "sll  ";
// CB 40-FF by bits 7-6, less one.
inline constexpr std::array BitOps = {"bit  "sv, "res  "sv, "set  "sv};
inline constexpr std::string_view In = "in   ";
inline constexpr std::string_view OutC = "out  (C),";
inline constexpr std::string_view SbcHl = "sbc  HL,";
inline constexpr std::string_view AdcHl = "adc  HL,";
// ED 70 and ED 71 on the silicon processor: the input only sets the flags, the
// output sends 0.
inline constexpr std::string_view InF = "in   F,(C)";
inline constexpr std::string_view OutC0 = "out  (C),0";
// Bytes that form no instruction of their own on the silicon processor (a
// prefix that changes nothing, the ED codes that run as NOPs), as data.
inline constexpr std::string_view Db = "db   ";
inline constexpr std::string_view Neg = "neg";
inline constexpr std::string_view Retn = "retn";
inline constexpr std::string_view Reti = "reti";
inline constexpr std::array InterruptModes = {"im 0"sv, "im 1"sv, "im 2"sv};
inline constexpr std::string_view LdIA = "ld   I,A";
inline constexpr std::string_view LdRA = "ld   R,A";
inline constexpr std::string_view LdAI = "ld   A,I";
inline constexpr std::string_view LdAR = "ld   A,R";
inline constexpr std::string_view Rrd = "rrd";
inline constexpr std::string_view Rld = "rld";
// ED A0-BB: rows by bits 4-3 (i, d, ir, dr), columns by bits 1-0.
inline constexpr std::array<std::array<std::string_view, 4>, 4> BlockOps = {{
    {"ldi"sv, "cpi"sv, "ini"sv, "outi"sv},
    {"ldd"sv, "cpd"sv, "ind"sv, "outd"sv},
    {"ldir"sv, "cpir"sv, "inir"sv, "otir"sv},
    {"lddr"sv, "cpdr"sv, "indr"sv, "otdr"sv},
}};
inline constexpr std::string_view AddIx = "add  IX,";
inline constexpr std::string_view LdIx = "ld   IX,";
inline constexpr std::string_view IncIx = "inc  IX";
inline constexpr std::string_view DecIx = "dec  IX";
inline constexpr std::string_view PopIx = "pop  IX";
inline constexpr std::string_view PushIx = "push IX";
inline constexpr std::string_view ExSpIx = "ex   (SP),IX";
inline constexpr std::string_view JpIx = "jp   (IX)";
inline constexpr std::string_view LdSpIx = "ld   SP,IX";

}  // namespace mnemonic

// The words the line assembler accepts as mnemonics, in the order of Mnemonic.
enum class Mnemonic {
    Ld,
    Inc,
    Dec,
    Pop,
    Push,
    Ex,
    Exx,
    Ldi,
    Ldir,
    Ldd,
    Lddr,
    Cpi,
    Cpir,
    Cpd,
    Cpdr,
    Add,
    Adc,
    Sub,
    Sbc,
    And,
    Xor,
    Or,
    Cp,
    Daa,
    Cpl,
    Neg,
    Ccf,
    Scf,
    Nop,
    Halt,
    Im,
    Rlca,
    Rla,
    Rrca,
    Rra,
    Rlc,
    Rrc,
    Rl,
    Rr,
    Sla,
    Sra,
    Srl,
    Sll,
    Rld,
    Rrd,
    Bit,
    Res,
    Set,
    Jp,
    Jr,
    Djnz,
    Call,
    Ret,
    Reti,
    Retn,
    Rst,
    In,
    Ini,
    Inir,
    Ind,
    Indr,
    Out,
    Outi,
    Otir,
    Outd,
    Otdr,
    Ei,
    Di,
};

inline constexpr std::array MnemonicTable = {
    "LD"sv,   "INC"sv,  "DEC"sv,  "POP"sv,  "PUSH"sv, "EX"sv,   "EXX"sv,  "LDI"sv,  "LDIR"sv,
    "LDD"sv,  "LDDR"sv, "CPI"sv,  "CPIR"sv, "CPD"sv,  "CPDR"sv, "ADD"sv,  "ADC"sv,  "SUB"sv,
    "SBC"sv,  "AND"sv,  "XOR"sv,  "OR"sv,   "CP"sv,   "DAA"sv,  "CPL"sv,  "NEG"sv,  "CCF"sv,
    "SCF"sv,  "NOP"sv,  "HALT"sv, "IM"sv,   "RLCA"sv, "RLA"sv,  "RRCA"sv, "RRA"sv,  "RLC"sv,
    "RRC"sv,  "RL"sv,   "RR"sv,   "SLA"sv,  "SRA"sv,  "SRL"sv,  "SLL"sv,  "RLD"sv,  "RRD"sv,  "BIT"sv,
    "RES"sv,  "SET"sv,  "JP"sv,   "JR"sv,   "DJNZ"sv, "CALL"sv, "RET"sv,  "RETI"sv, "RETN"sv,
    "RST"sv,  "IN"sv,   "INI"sv,  "INIR"sv, "IND"sv,  "INDR"sv, "OUT"sv,  "OUTI"sv, "OTIR"sv,
    "OUTD"sv, "OTDR"sv, "EI"sv,   "DI"sv,
};
static_assert(MnemonicTable.size() == 68);
static_assert(MnemonicTable[static_cast<int>(Mnemonic::Di)] == "DI");
static_assert(MnemonicTable[static_cast<int>(Mnemonic::Rst)] == "RST");

}  // namespace z80text
