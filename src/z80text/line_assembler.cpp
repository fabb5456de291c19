#include "z80text/line_assembler.h"

#include <initializer_list>

#include "machine/executor.h"
#include "z80text/instruction_names.h"
#include "z80text/symbol_table.h"

namespace z80text {

namespace {

constexpr size_t MaxWordLength = 15;

// What a line is read for, from AssembleLine's parameters: the silicon
// processor (its undocumented forms too) or not, and the labels an address
// may be named by (null: numbers only).
struct Dialect {
    bool silicon = false;
    const SymbolTable* labels = nullptr;
};

// The first four words of a line, upper-cased and cut to fifteen characters;
// an absent word is empty. Only the silicon processor's SET and RES with a
// register copy ("set 3,(IX+05),B") read the fourth; count covers the first three.
constexpr int MaxWords = 4;
struct Words {
    std::array<std::array<char, MaxWordLength>, MaxWords> text{};
    std::array<size_t, MaxWords> length{};
    int count = 0;
    bool fourth = false;

    std::string_view Word(int i) const { return {text[i].data(), length[i]}; }
};

bool IsSeparator(char c) {
    return c == ' ' || c == ',';
}
bool IsControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

Words SplitLine(std::string_view line) {
    while (!line.empty() && IsControlOrBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsControlOrBlank(line.back())) line.remove_suffix(1);
    Words words;
    size_t i = 0;
    for (int w = 0; w < MaxWords; ++w) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        if (i == line.size()) break;
        if (w < 3)
            ++words.count;
        else
            words.fourth = true;
        for (; i < line.size() && !IsSeparator(line[i]); ++i) {
            if (words.length[w] < MaxWordLength) words.text[w][words.length[w]++] = Upper(line[i]);
        }
    }
    return words;
}

// Operand recognisers: each takes a whole word or nothing.

std::optional<int> Register(std::string_view w) {
    for (int r = 0; r < 8; ++r) {
        if (r != 6 && w == Register8Names[r]) return r;
    }
    return std::nullopt;
}

bool IsMemoryHL(std::string_view w) {
    return w == Register8Names[6];
}

std::optional<uint8_t> IndirectBcDe(std::string_view w) {
    if (w == "(BC)") return 0x00;
    if (w == "(DE)") return 0x10;
    return std::nullopt;
}

std::optional<uint8_t> PairValue(std::string_view w, const std::array<std::string_view, 4>& names) {
    for (int p = 0; p < 4; ++p) {
        if (w == names[p]) return static_cast<uint8_t>(p << 4);
    }
    return std::nullopt;
}
std::optional<uint8_t> PairSP(std::string_view w) {
    return PairValue(w, PairNamesSP);
}
std::optional<uint8_t> PairAF(std::string_view w) {
    return PairValue(w, PairNamesAF);
}

std::optional<uint8_t> IndexPrefix(std::string_view w) {
    if (w == "IX") return 0xDD;
    if (w == "IY") return 0xFD;
    return std::nullopt;
}

// IXH IXL IYH IYL (silicon processor only): the prefix and the register code
// (4 or 5) they take the place of.
struct IndexHalf {
    uint8_t prefix;
    int code;
};
std::optional<IndexHalf> Half(const Dialect& dialect, std::string_view w) {
    if (!dialect.silicon || w.size() != 3 || w[0] != 'I' || (w[2] != 'H' && w[2] != 'L'))
        return std::nullopt;
    const auto prefix = IndexPrefix(w.substr(0, 2));
    if (!prefix) return std::nullopt;
    return IndexHalf{*prefix, w[2] == 'H' ? 4 : 5};
}

std::optional<uint16_t> Hex(std::string_view w) {
    return ParseHexWord(w);
}

// A number or, with labels shown, a label.
std::optional<uint16_t> Address(const Dialect& dialect, std::string_view w) {
    if (auto number = ParseHexWord(w)) return number;
    if (!dialect.labels) return std::nullopt;
    return FindSymbolValue(*dialect.labels, w);
}

std::optional<uint16_t> IndirectAddress(const Dialect& dialect, std::string_view w) {
    if (w.size() < 2 || w.front() != '(' || w.back() != ')') return std::nullopt;
    return Address(dialect, w.substr(1, w.size() - 2));
}

struct IndexedOperand {
    uint8_t prefix;
    uint8_t displacement;
};

// "(IX+d)" or "(IY+d)" with d in hexadecimal; only its low byte counts.
// NOTE: the word must open with exactly "(IX+" or "(IY+"; stray characters
// around the register name ("(XIX+5)", "(IX5+3)") are refused, not skipped.
std::optional<IndexedOperand> Indexed(std::string_view w) {
    if (w.size() < 6 || w.back() != ')') return std::nullopt;
    uint8_t prefix = 0;
    if (w.starts_with("(IX+")) prefix = 0xDD;
    if (w.starts_with("(IY+")) prefix = 0xFD;
    if (prefix == 0) return std::nullopt;
    const auto d = Hex(w.substr(4, w.size() - 5));
    if (!d) return std::nullopt;
    return IndexedOperand{prefix, static_cast<uint8_t>(*d)};
}

std::optional<int> BitNumber(std::string_view w) {
    if (w.size() != 1 || w[0] < '0' || w[0] > '7') return std::nullopt;
    return w[0] - '0';
}

std::optional<int> Condition(std::string_view w) {
    for (int cc = 0; cc < 8; ++cc) {
        if (w == ConditionNames[cc]) return cc;
    }
    return std::nullopt;
}

// The displacement byte of a jump from address to the target, when in reach.
std::optional<uint8_t> Relative(const Dialect& dialect, std::string_view w, uint16_t address) {
    const auto target = Address(dialect, w);
    if (!target) return std::nullopt;
    const auto offset = static_cast<int16_t>(static_cast<uint16_t>(*target - (address + 2)));
    if (offset < -128 || offset > 127) return std::nullopt;
    return static_cast<uint8_t>(offset);
}

MachineCode Code(std::initializer_list<int> bytes) {
    MachineCode code{};
    for (int b : bytes) code.bytes[code.count++] = static_cast<uint8_t>(b);
    return code;
}

uint8_t Lo(uint16_t v) {
    return static_cast<uint8_t>(v);
}
uint8_t Hi(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}

using Result = std::optional<MachineCode>;

// LD, INC, DEC and the ALU on IXH IXL IYH IYL: the other register may be any
// but H, L and (HL), or a half of the same index register.
Result AssembleLdHalves(const Dialect& dialect, std::string_view d, std::string_view s) {
    const auto dh = Half(dialect, d), sh = Half(dialect, s);
    if (!dh && !sh) return std::nullopt;
    const uint8_t prefix = dh ? dh->prefix : sh->prefix;
    if (dh && sh && dh->prefix != sh->prefix) return std::nullopt;
    const auto plain = [](std::optional<int> r) -> std::optional<int> {
        if (r && (*r == 4 || *r == 5)) return std::nullopt;
        return r;
    };
    const auto dc = dh ? std::optional<int>(dh->code) : plain(Register(d));
    const auto sc = sh ? std::optional<int>(sh->code) : plain(Register(s));
    if (dc && sc) return Code({prefix, 0x40 + *dc * 8 + *sc});
    // A register name is never read as a number ("B" is not 0B).
    if (dh && !sh && !Register(s)) {
        if (const auto n = Hex(s)) return Code({prefix, 0x06 + dh->code * 8, Lo(*n)});
    }
    return std::nullopt;
}

Result AssembleLd(const Dialect& dialect, std::string_view d, std::string_view s) {
    if (auto code = AssembleLdHalves(dialect, d, s)) return code;
    if (const auto r = Register(d)) {
        const int base = *r * 8;
        if (const auto src = Register(s)) return Code({0x40 + base + *src});
        if (const auto n = Hex(s)) return Code({0x06 + base, Lo(*n)});
        if (IsMemoryHL(s)) return Code({0x46 + base});
        if (const auto x = Indexed(s)) return Code({x->prefix, 0x46 + base, x->displacement});
    }
    if (d == "A") {
        if (const auto v = IndirectBcDe(s)) return Code({0x0A + *v});
        if (const auto a = IndirectAddress(dialect, s)) return Code({0x3A, Lo(*a), Hi(*a)});
        if (s == "I") return Code({0xED, 0x57});
        if (s == "R") return Code({0xED, 0x5F});
    }
    if (const auto p = PairSP(d)) {
        if (const auto w = Hex(s)) return Code({0x01 + *p, Lo(*w), Hi(*w)});
        // HL has a three-byte form of its own, the one assemblers write (ED 6B
        // reads back as the same text).
        if (const auto a = IndirectAddress(dialect, s)) {
            if (d == "HL") return Code({0x2A, Lo(*a), Hi(*a)});
            return Code({0xED, 0x4B + *p, Lo(*a), Hi(*a)});
        }
    }
    if (d == "SP") {
        if (s == "HL") return Code({0xF9});
        if (const auto x = IndexPrefix(s)) return Code({*x, 0xF9});
    }
    if (const auto x = IndexPrefix(d)) {
        if (const auto a = IndirectAddress(dialect, s)) return Code({*x, 0x2A, Lo(*a), Hi(*a)});
        if (const auto w = Hex(s)) return Code({*x, 0x21, Lo(*w), Hi(*w)});
    }
    if (IsMemoryHL(d)) {
        if (const auto r = Register(s)) return Code({0x70 + *r});
    }
    if (const auto x = Indexed(d)) {
        if (const auto r = Register(s)) return Code({x->prefix, 0x70 + *r, x->displacement});
    }
    if (const auto v = IndirectBcDe(d); v && s == "A") return Code({0x02 + *v});
    if (const auto a = IndirectAddress(dialect, d); a && s == "A")
        return Code({0x32, Lo(*a), Hi(*a)});
    if (d == "I" && s == "A") return Code({0xED, 0x47});
    if (d == "R" && s == "A") return Code({0xED, 0x4F});
    if (const auto a = IndirectAddress(dialect, d)) {
        if (s == "HL") return Code({0x22, Lo(*a), Hi(*a)});
        if (const auto p = PairSP(s)) return Code({0xED, 0x43 + *p, Lo(*a), Hi(*a)});
        if (const auto x = IndexPrefix(s)) return Code({*x, 0x22, Lo(*a), Hi(*a)});
    }
    if (IsMemoryHL(d)) {
        if (const auto n = Hex(s)) return Code({0x36, Lo(*n)});
    }
    if (const auto x = Indexed(d)) {
        if (const auto n = Hex(s)) return Code({x->prefix, 0x36, x->displacement, Lo(*n)});
    }
    return std::nullopt;
}

// INC and DEC: base 04/05 on a register, 03/0B on a pair.
Result AssembleIncDec(const Dialect& dialect, std::string_view d, bool dec) {
    const int r8 = dec ? 0x05 : 0x04;
    const int r16 = dec ? 0x0B : 0x03;
    if (const auto h = Half(dialect, d)) return Code({h->prefix, r8 + h->code * 8});
    if (const auto r = Register(d)) return Code({r8 + *r * 8});
    if (IsMemoryHL(d)) return Code({r8 + 0x30});
    if (const auto x = Indexed(d)) return Code({x->prefix, r8 + 0x30, x->displacement});
    if (const auto p = PairSP(d)) return Code({r16 + *p});
    if (const auto x = IndexPrefix(d)) return Code({*x, r16 + 0x20});
    return std::nullopt;
}

Result AssemblePopPush(std::string_view d, bool push) {
    const int base = push ? 0xC5 : 0xC1;
    if (const auto p = PairAF(d)) return Code({base + *p});
    if (const auto x = IndexPrefix(d)) return Code({*x, base + 0x20});
    return std::nullopt;
}

Result AssembleEx(std::string_view d, std::string_view s) {
    if (d == "DE" && s == "HL") return Code({0xEB});
    if (d == "AF" && s == "AF'") return Code({0x08});
    if (d == "(SP)") {
        if (s == "HL") return Code({0xE3});
        if (const auto x = IndexPrefix(s)) return Code({*x, 0xE3});
    }
    return std::nullopt;
}

// ADD ADC SUB SBC AND XOR OR CP as k = 0-7. "A," is optional: a lone operand
// is the source.
Result AssembleAlu(const Dialect& dialect, int k, std::string_view d, std::string_view s,
                   int operands) {
    if (operands == 1)
        s = d;
    else if (operands < 1 || d != "A")
        return std::nullopt;
    if (const auto h = Half(dialect, s)) return Code({h->prefix, 0x80 + k * 8 + h->code});
    if (const auto r = Register(s)) return Code({0x80 + k * 8 + *r});
    if (const auto n = Hex(s)) return Code({0xC6 + k * 8, Lo(*n)});
    if (const auto x = Indexed(s)) return Code({x->prefix, 0x86 + k * 8, x->displacement});
    if (IsMemoryHL(s)) return Code({0x86 + k * 8});
    return std::nullopt;
}

// The 16-bit forms of ADD, ADC and SBC, tried after the 8-bit ones fail.
Result AssembleWordArithmetic(Mnemonic m, std::string_view d, std::string_view s) {
    if (d == "HL") {
        if (const auto p = PairSP(s)) {
            if (m == Mnemonic::Add) return Code({0x09 + *p});
            if (m == Mnemonic::Adc) return Code({0xED, 0x4A + *p});
            if (m == Mnemonic::Sbc) return Code({0xED, 0x42 + *p});
        }
        return std::nullopt;
    }
    if (m != Mnemonic::Add) return std::nullopt;
    if (const auto x = IndexPrefix(d)) {
        if (s == "BC") return Code({*x, 0x09});
        if (s == "DE") return Code({*x, 0x19});
        if (s == d) return Code({*x, 0x29});
        if (s == "SP") return Code({*x, 0x39});
    }
    return std::nullopt;
}

// The register a silicon-processor (X+d) shift, RES or SET also copies its
// result into: the word after the operand, absent for the plain form (code 6).
std::optional<int> CopyRegister(const Dialect& dialect, std::string_view w, bool given) {
    if (!given) return 6;
    if (!dialect.silicon) return std::nullopt;
    return Register(w);
}

// RLC RRC RL RR SLA SRA SLL SRL as m = 0-7 (SLL on the silicon processor only).
Result AssembleShift(const Dialect& dialect, int m, std::string_view d, std::string_view s,
                     int operands) {
    if (m == 6 && !dialect.silicon) return std::nullopt;
    if (const auto x = Indexed(d)) {
        const auto copy = CopyRegister(dialect, s, operands == 2);
        if (!copy) return std::nullopt;
        return Code({x->prefix, 0xCB, x->displacement, m * 8 + *copy});
    }
    if (operands > 1) return std::nullopt;
    if (const auto r = Register(d)) return Code({0xCB, m * 8 + *r});
    if (IsMemoryHL(d)) return Code({0xCB, m * 8 + 6});
    return std::nullopt;
}

// BIT RES SET with g = 40, 80, C0; RES and SET on (X+d) may name a register copy
// in the fourth word.
Result AssembleBitOp(const Dialect& dialect, int g, std::string_view d, std::string_view s,
                     const Words& words) {
    const auto b = BitNumber(d);
    if (!b) return std::nullopt;
    const int op = g + *b * 8;
    if (const auto x = Indexed(s)) {
        const auto copy =
            CopyRegister(dialect, words.Word(3), g != 0x40 && words.fourth && dialect.silicon);
        if (!copy) return std::nullopt;
        return Code({x->prefix, 0xCB, x->displacement, op + *copy});
    }
    if (const auto r = Register(s)) return Code({0xCB, op + *r});
    if (IsMemoryHL(s)) return Code({0xCB, op + 6});
    return std::nullopt;
}

// JP and CALL: "cc,addr" with two operands, "addr" with one.
Result AssembleJumpOrCall(const Dialect& dialect, bool call, std::string_view d, std::string_view s,
                          int operands) {
    if (operands == 2) {
        if (const auto cc = Condition(d)) {
            if (const auto a = Address(dialect, s))
                return Code({(call ? 0xC4 : 0xC2) + *cc * 8, Lo(*a), Hi(*a)});
        }
    } else if (operands == 1) {
        if (const auto a = Address(dialect, d)) return Code({call ? 0xCD : 0xC3, Lo(*a), Hi(*a)});
    }
    if (!call) {
        if (d == "(HL)") return Code({0xE9});
        if (d == "(IX)") return Code({0xDD, 0xE9});
        if (d == "(IY)") return Code({0xFD, 0xE9});
    }
    return std::nullopt;
}

Result AssembleJr(const Dialect& dialect, uint16_t address, std::string_view d, std::string_view s,
                  int operands) {
    if (operands == 2) {
        const auto cc = Condition(d);
        if (!cc || *cc > 3) return std::nullopt;
        if (const auto e = Relative(dialect, s, address)) return Code({0x20 + *cc * 8, *e});
        return std::nullopt;
    }
    if (const auto e = Relative(dialect, d, address)) return Code({0x18, *e});
    return std::nullopt;
}

// IN reg,port and OUT port,reg: A with (C) or a port number, any other register
// with (C) alone. The (C) forms have base ED 40 for IN, ED 41 for OUT; (HL) in the
// register's place is ED 70 and ED 71, read back as the disassembler writes them.
Result AssembleInOut(const Dialect& dialect, std::string_view reg, std::string_view port,
                     bool out) {
    const int viaC = out ? 0x41 : 0x40;
    const int viaNumber = out ? 0xD3 : 0xDB;
    if (reg == "A") {
        if (port == "(C)") return Code({0xED, viaC + 0x38});
        if (const auto n = IndirectAddress(dialect, port); n && *n < 0x100)
            return Code({viaNumber, *n});
    }
    if (const auto r = Register(reg); r && port == "(C)") return Code({0xED, viaC + *r * 8});
    if (IsMemoryHL(reg) && port == "(C)") return Code({0xED, viaC + 0x30});
    // The silicon processor's IN F,(C) and OUT (C),0.
    if (dialect.silicon && port == "(C)" && reg == (out ? "0" : "F"))
        return Code({0xED, viaC + 0x30});
    return std::nullopt;
}

std::optional<Mnemonic> FindMnemonic(std::string_view word) {
    for (size_t i = 0; i < MnemonicTable.size(); ++i) {
        if (word == MnemonicTable[i]) return static_cast<Mnemonic>(i);
    }
    return std::nullopt;
}

bool TakesOneOperandOnly(Mnemonic m) {
    switch (m) {
        case Mnemonic::Inc:
        case Mnemonic::Dec:
        case Mnemonic::Pop:
        case Mnemonic::Push:
        case Mnemonic::Rlc:
        case Mnemonic::Rrc:
        case Mnemonic::Rl:
        case Mnemonic::Rr:
        case Mnemonic::Sla:
        case Mnemonic::Sra:
        case Mnemonic::Srl:
        case Mnemonic::Sll:
        case Mnemonic::Djnz:
        case Mnemonic::Ret:
        case Mnemonic::Rst:
        case Mnemonic::Im: return true;
        default: return false;
    }
}

}  // namespace

namespace {

Result AssembleWords(const Dialect& dialect, uint16_t address, const Words& words);

}  // namespace

namespace {

// "db DD,00": up to four bytes as they stand, in hexadecimal, the way the
// disassembler writes the bytes of an instruction without a mnemonic.
Result AssembleData(std::string_view line) {
    while (!line.empty() && IsControlOrBlank(line.front())) line.remove_prefix(1);
    line.remove_prefix(2);  // the mnemonic
    MachineCode code{};
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (IsSeparator(line[i]) || IsControlOrBlank(line[i]))) ++i;
        if (i == line.size()) break;
        const size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]) && !IsControlOrBlank(line[i])) ++i;
        const auto byte = Hex(line.substr(start, i - start));
        if (!byte || *byte > 0xFF || code.count == code.bytes.size()) return std::nullopt;
        code.bytes[code.count++] = static_cast<uint8_t>(*byte);
    }
    if (code.count == 0) return std::nullopt;
    return code;
}

}  // namespace

std::optional<MachineCode> AssembleLine(uint16_t address, std::string_view line, machine::Mode mode,
                                        const SymbolTable* labels) {
    const Words words = SplitLine(line);
    if (words.count == 0) return std::nullopt;
    if (words.Word(0) == "DB") return AssembleData(line);
    const Dialect dialect{.silicon = mode == machine::Mode::Silicon, .labels = labels};
    return AssembleWords(dialect, address, words);
}

namespace {

Result AssembleWords(const Dialect& dialect, uint16_t address, const Words& words) {
    const auto m = FindMnemonic(words.Word(0));
    if (!m) return std::nullopt;
    const int operands = words.count - 1;
    // A shift on (X+d) may name the register its result is copied into.
    const bool shift = *m >= Mnemonic::Rlc && *m <= Mnemonic::Sll;
    const bool registerCopy = shift && dialect.silicon && operands == 2 && Indexed(words.Word(1));
    if (operands > 1 && TakesOneOperandOnly(*m) && !registerCopy) return std::nullopt;
    const std::string_view d = words.Word(1);
    const std::string_view s = words.Word(2);

    switch (*m) {
        case Mnemonic::Ld: return AssembleLd(dialect, d, s);
        case Mnemonic::Inc: return AssembleIncDec(dialect, d, false);
        case Mnemonic::Dec: return AssembleIncDec(dialect, d, true);
        case Mnemonic::Pop: return AssemblePopPush(d, false);
        case Mnemonic::Push: return AssemblePopPush(d, true);
        case Mnemonic::Ex: return AssembleEx(d, s);
        case Mnemonic::Add:
        case Mnemonic::Adc:
        case Mnemonic::Sub:
        case Mnemonic::Sbc:
        case Mnemonic::And:
        case Mnemonic::Xor:
        case Mnemonic::Or:
        case Mnemonic::Cp: {
            const int k = static_cast<int>(*m) - static_cast<int>(Mnemonic::Add);
            if (auto code = AssembleAlu(dialect, k, d, s, operands)) return code;
            return AssembleWordArithmetic(*m, d, s);
        }
        case Mnemonic::Rlc:
        case Mnemonic::Rrc:
        case Mnemonic::Rl:
        case Mnemonic::Rr:
        case Mnemonic::Sla:
        case Mnemonic::Sra:
            return AssembleShift(dialect, static_cast<int>(*m) - static_cast<int>(Mnemonic::Rlc), d,
                                 s, operands);
        case Mnemonic::Sll: return AssembleShift(dialect, 6, d, s, operands);
        case Mnemonic::Srl: return AssembleShift(dialect, 7, d, s, operands);
        case Mnemonic::Bit: return AssembleBitOp(dialect, 0x40, d, s, words);
        case Mnemonic::Res: return AssembleBitOp(dialect, 0x80, d, s, words);
        case Mnemonic::Set: return AssembleBitOp(dialect, 0xC0, d, s, words);
        case Mnemonic::Jp: return AssembleJumpOrCall(dialect, false, d, s, operands);
        case Mnemonic::Call: return AssembleJumpOrCall(dialect, true, d, s, operands);
        case Mnemonic::Jr: return AssembleJr(dialect, address, d, s, operands);
        case Mnemonic::Djnz:
            if (const auto e = Relative(dialect, d, address)) return Code({0x10, *e});
            return std::nullopt;
        case Mnemonic::Ret:
            if (operands == 0) return Code({0xC9});
            if (const auto cc = Condition(d)) return Code({0xC0 + *cc * 8});
            return std::nullopt;
        case Mnemonic::Rst:
            if (const auto v = Hex(d); v && *v <= 0x38 && *v % 8 == 0) return Code({0xC7 + *v});
            return std::nullopt;
        case Mnemonic::Im:
            if (const auto v = Hex(d)) {
                constexpr std::array ModeCodes = {0x46, 0x56, 0x5E};
                if (*v <= 2) return Code({0xED, ModeCodes[*v]});
            }
            return std::nullopt;
        case Mnemonic::In: return AssembleInOut(dialect, d, s, false);
        case Mnemonic::Out: return AssembleInOut(dialect, s, d, true);
        // Operands, if any, are ignored by these.
        case Mnemonic::Exx: return Code({0xD9});
        case Mnemonic::Daa: return Code({0x27});
        case Mnemonic::Cpl: return Code({0x2F});
        case Mnemonic::Ccf: return Code({0x3F});
        case Mnemonic::Scf: return Code({0x37});
        case Mnemonic::Nop: return Code({0x00});
        case Mnemonic::Halt: return Code({0x76});
        case Mnemonic::Rlca: return Code({0x07});
        case Mnemonic::Rla: return Code({0x17});
        case Mnemonic::Rrca: return Code({0x0F});
        case Mnemonic::Rra: return Code({0x1F});
        case Mnemonic::Ei: return Code({0xFB});
        case Mnemonic::Di: return Code({0xF3});
        case Mnemonic::Neg: return Code({0xED, 0x44});
        case Mnemonic::Reti: return Code({0xED, 0x4D});
        case Mnemonic::Retn: return Code({0xED, 0x45});
        case Mnemonic::Rld: return Code({0xED, 0x6F});
        case Mnemonic::Rrd: return Code({0xED, 0x67});
        case Mnemonic::Ldi: return Code({0xED, 0xA0});
        case Mnemonic::Ldir: return Code({0xED, 0xB0});
        case Mnemonic::Ldd: return Code({0xED, 0xA8});
        case Mnemonic::Lddr: return Code({0xED, 0xB8});
        case Mnemonic::Cpi: return Code({0xED, 0xA1});
        case Mnemonic::Cpir: return Code({0xED, 0xB1});
        case Mnemonic::Cpd: return Code({0xED, 0xA9});
        case Mnemonic::Cpdr: return Code({0xED, 0xB9});
        case Mnemonic::Ini: return Code({0xED, 0xA2});
        case Mnemonic::Inir: return Code({0xED, 0xB2});
        case Mnemonic::Ind: return Code({0xED, 0xAA});
        case Mnemonic::Indr: return Code({0xED, 0xBA});
        case Mnemonic::Outi: return Code({0xED, 0xA3});
        case Mnemonic::Otir: return Code({0xED, 0xB3});
        case Mnemonic::Outd: return Code({0xED, 0xAB});
        case Mnemonic::Otdr: return Code({0xED, 0xBB});
    }
    return std::nullopt;
}

}  // namespace

}  // namespace z80text
