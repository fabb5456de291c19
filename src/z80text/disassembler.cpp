#include "z80text/disassembler.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "machine/executor.h"
#include "machine/machine_state.h"
#include "z80text/instruction_names.h"
#include "z80text/symbol_table.h"

namespace z80text {

namespace {

// The line is put together in a fixed buffer so that a redraw of the program
// window allocates nothing but the finished texts.
class LineText {
  public:
    // Table strings that name IX stand for the index register of the prefix.
    LineText(bool iy, const SymbolTable* labels) : iy_(iy), labels_(labels) {}

    void Put(std::string_view s) {
        for (char c : s) PutChar(c);
    }
    void PutIndexed(std::string_view s) {
        const size_t start = length_;
        Put(s);
        if (!iy_) return;
        for (size_t i = start; i + 1 < length_; ++i) {
            if (text_[i] == 'I' && text_[i + 1] == 'X') text_[i + 1] = 'Y';
        }
    }
    void PutByte(uint8_t v) {
        PutChar(HexDigits[v >> 4]);
        PutChar(HexDigits[v & 15]);
    }
    void PutDigit(int v) { PutChar(HexDigits[v & 15]); }
    void PutWord(uint16_t w) {
        PutByte(static_cast<uint8_t>(w >> 8));
        PutByte(static_cast<uint8_t>(w));
    }
    // An address or jump target: its label while labels are shown, else hex.
    void PutAddress(uint16_t a) {
        if (!labels_) return PutWord(a);
        if (auto name = FindSymbolName(*labels_, a)) {
            Put(*name);
        } else {
            PutWord(a);
        }
    }
    void PutIndirectAddress(uint16_t a) {
        PutChar('(');
        PutAddress(a);
        PutChar(')');
    }
    // The displacement is written as its raw byte, always after "+".
    void PutIndexedOperand(uint8_t d) {
        Put(iy_ ? "(IY+" : "(IX+");
        PutByte(d);
        PutChar(')');
    }

    // The finished line, cut to the longest text any caller makes room for.
    std::string_view Text() const {
        return {text_.data(), length_ < MaxInstructionText ? length_ : MaxInstructionText};
    }

  private:
    static constexpr std::string_view HexDigits = "0123456789ABCDEF";

    void PutChar(char c) {
        if (length_ < text_.size()) text_[length_++] = c;
    }

    std::array<char, 40> text_{};
    size_t length_ = 0;
    bool iy_;
    const SymbolTable* labels_;  // addresses as label names where it has one; null: hex
};

uint16_t Word(uint8_t lo, uint8_t hi) {
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint16_t RelativeTarget(uint16_t address, uint8_t displacement) {
    return static_cast<uint16_t>(address + 2 + static_cast<int8_t>(displacement));
}

// Opcode fields: x = bits 7-6, y = bits 5-3, z = bits 2-0, p = bits 5-4, q = bit 3.
struct Fields {
    int x, y, z, p, q;
    explicit Fields(uint8_t op)
        : x(op >> 6), y((op >> 3) & 7), z(op & 7), p((op >> 4) & 3), q((op >> 3) & 1) {}
};

// The shift by bits 5-3, SLL included on the silicon processor; false for SLL
// on the documented one.
bool PutShift(int y, bool silicon, LineText& t) {
    if (y == 6) {
        if (!silicon) return false;
        t.Put(mnemonic::Sll);
        return true;
    }
    t.Put(mnemonic::Shifts[y]);
    return true;
}

bool DecodeCb(uint8_t op, bool silicon, LineText& t) {
    const Fields f(op);
    if (f.x == 0) {
        if (!PutShift(f.y, silicon, t)) return false;
    } else {
        t.Put(mnemonic::BitOps[f.x - 1]);
        t.PutDigit(f.y);
        t.Put(",");
    }
    t.Put(Register8Names[f.z]);
    return true;
}

// The bytes of an instruction without a mnemonic of its own, as data.
void PutData(const std::array<uint8_t, 4>& b, int count, LineText& t) {
    t.Put(mnemonic::Db);
    for (int i = 0; i < count; ++i) {
        if (i) t.Put(",");
        t.PutByte(b[i]);
    }
}

// On the silicon processor every ED code runs: the undocumented ones are the
// mirrors of NEG, RETN and IM, the flag-only input, the output of 0, and NOPs.
bool DecodeEd(const std::array<uint8_t, 4>& b, bool silicon, LineText& t) {
    const Fields f(b[1]);
    const uint16_t a = Word(b[2], b[3]);
    const auto noInstruction = [&] {
        if (!silicon) return false;
        PutData(b, 2, t);
        return true;
    };
    if (f.x == 2) {
        if (f.z > 3 || f.y < 4) return noInstruction();
        t.Put(mnemonic::BlockOps[f.y - 4][f.z]);
        return true;
    }
    if (f.x != 1) return noInstruction();
    switch (f.z) {
        case 0:
            if (silicon && f.y == 6) {
                t.Put(mnemonic::InF);
                return true;
            }
            t.Put(mnemonic::In);
            t.Put(Register8Names[f.y]);
            t.Put(",(C)");
            return true;
        case 1:
            if (silicon && f.y == 6) {
                t.Put(mnemonic::OutC0);
                return true;
            }
            t.Put(mnemonic::OutC);
            t.Put(Register8Names[f.y]);
            return true;
        case 2:
            t.Put(f.q == 0 ? mnemonic::SbcHl : mnemonic::AdcHl);
            t.Put(PairNamesSP[f.p]);
            return true;
        case 3:
            t.Put(mnemonic::Ld);
            if (f.q == 0) {
                t.PutIndirectAddress(a);
                t.Put(",");
                t.Put(PairNamesSP[f.p]);
            } else {
                t.Put(PairNamesSP[f.p]);
                t.Put(",");
                t.PutIndirectAddress(a);
            }
            return true;
        case 4:
            if (f.y != 0 && !silicon) return false;
            t.Put(mnemonic::Neg);
            return true;
        case 5:
            if (f.y > 1 && !silicon) return false;
            t.Put(f.y == 1 ? mnemonic::Reti : mnemonic::Retn);
            return true;
        case 6:
            // 46, 56, 5E set modes 0, 1, 2; the other five codes are undocumented
            // (on the chip 4E and 6E set mode 0, 66 0, 76 1, 7E 2).
            if (silicon)
                t.Put(mnemonic::InterruptModes[machine::tables::SiliconInterruptMode[f.y]]);
            else if (f.y == 0)
                t.Put(mnemonic::InterruptModes[0]);
            else if (f.y == 2)
                t.Put(mnemonic::InterruptModes[1]);
            else if (f.y == 3)
                t.Put(mnemonic::InterruptModes[2]);
            else
                return false;
            return true;
        default: {
            constexpr std::array ByY = {mnemonic::LdIA, mnemonic::LdRA, mnemonic::LdAI,
                                        mnemonic::LdAR, mnemonic::Rrd,  mnemonic::Rld};
            if (f.y >= static_cast<int>(ByY.size())) return noInstruction();
            t.Put(ByY[f.y]);
            return true;
        }
    }
}

// The silicon processor's forms on the halves of the index register.
void DecodeIndexHalves(const std::array<uint8_t, 4>& b, LineText& t) {
    const Fields f(b[1]);
    const auto& names = Register8NamesHalves;
    if (f.x == 0) {
        if (f.z == 6) {
            t.Put(mnemonic::Ld);
            t.PutIndexed(names[f.y]);
            t.Put(",");
            t.PutByte(b[2]);
        } else {
            t.Put(f.z == 4 ? mnemonic::Inc : mnemonic::Dec);
            t.PutIndexed(names[f.y]);
        }
    } else if (f.x == 1) {
        t.Put(mnemonic::Ld);
        t.PutIndexed(names[f.y]);
        t.Put(",");
        t.PutIndexed(names[f.z]);
    } else {
        t.Put(mnemonic::AluRegister[f.y]);
        t.PutIndexed(names[f.z]);
    }
}

// DD and FD share this; the text names IX and LineText turns it into IY.
bool DecodeIndex(const std::array<uint8_t, 4>& b, bool silicon, LineText& t) {
    const uint8_t op = b[1];
    const uint8_t d = b[2];
    const Fields f(op);
    const uint16_t w = Word(b[2], b[3]);
    if (silicon) {
        // A prefix that changes nothing: the step runs it and the instruction
        // behind it (before another prefix, the prefix alone).
        if (machine::tables::IgnoresIndexPrefix(op)) {
            PutData(b, machine::tables::SiliconIndexLength[op], t);
            return true;
        }
        if (machine::tables::UsesIndexHalves(op)) {
            DecodeIndexHalves(b, t);
            return true;
        }
    }
    switch (op) {
        case 0x09:
        case 0x19:
        case 0x29:
        case 0x39:
            t.PutIndexed(mnemonic::AddIx);
            t.PutIndexed(PairNamesIndex[f.p]);
            return true;
        case 0x21:
            t.PutIndexed(mnemonic::LdIx);
            t.PutWord(w);
            return true;
        case 0x22:
            t.Put(mnemonic::Ld);
            t.PutIndirectAddress(w);
            t.PutIndexed(",IX");
            return true;
        case 0x2A:
            t.PutIndexed(mnemonic::LdIx);
            t.PutIndirectAddress(w);
            return true;
        case 0x23: t.PutIndexed(mnemonic::IncIx); return true;
        case 0x2B: t.PutIndexed(mnemonic::DecIx); return true;
        case 0x34:
        case 0x35:
            t.Put(op == 0x34 ? mnemonic::Inc : mnemonic::Dec);
            t.PutIndexedOperand(d);
            return true;
        case 0x36:
            t.Put(mnemonic::Ld);
            t.PutIndexedOperand(d);
            t.Put(",");
            t.PutByte(b[3]);
            return true;
        case 0xE1: t.PutIndexed(mnemonic::PopIx); return true;
        case 0xE3: t.PutIndexed(mnemonic::ExSpIx); return true;
        case 0xE5: t.PutIndexed(mnemonic::PushIx); return true;
        case 0xE9: t.PutIndexed(mnemonic::JpIx); return true;
        case 0xF9: t.PutIndexed(mnemonic::LdSpIx); return true;
        case 0xCB: {
            // On the silicon processor every register field works on (X+d): BIT
            // ignores it, the others also copy the result into that register,
            // written after the operand.
            const Fields g(b[3]);
            if (g.z != 6 && !silicon) return false;
            if (g.x == 0) {
                if (!PutShift(g.y, silicon, t)) return false;
            } else {
                t.Put(mnemonic::BitOps[g.x - 1]);
                t.PutDigit(g.y);
                t.Put(",");
            }
            t.PutIndexedOperand(d);
            if (g.z != 6 && g.x != 1) {
                t.Put(",");
                t.Put(Register8Names[g.z]);
            }
            return true;
        }
        default: break;
    }
    if (f.x == 1 && op != 0x76) {
        if (f.z == 6) {
            t.Put(mnemonic::Ld);
            t.Put(Register8Names[f.y]);
            t.Put(",");
            t.PutIndexedOperand(d);
            return true;
        }
        if (f.y == 6) {
            t.Put(mnemonic::Ld);
            t.PutIndexedOperand(d);
            t.Put(",");
            t.Put(Register8Names[f.z]);
            return true;
        }
        return false;
    }
    if (f.x == 2 && f.z == 6) {
        t.Put(mnemonic::AluImmediate[f.y]);
        t.PutIndexedOperand(d);
        return true;
    }
    return false;
}

bool DecodeMain(uint16_t address, const std::array<uint8_t, 4>& b, bool silicon, LineText& t) {
    const Fields f(b[0]);
    const uint8_t n = b[1];
    const uint16_t a = Word(b[1], b[2]);
    switch (f.x) {
        case 0:
            switch (f.z) {
                case 0:
                    if (f.y == 0)
                        t.Put(mnemonic::Nop);
                    else if (f.y == 1)
                        t.Put(mnemonic::ExAfAf);
                    else {
                        if (f.y == 2)
                            t.Put(mnemonic::Djnz);
                        else if (f.y == 3)
                            t.Put(mnemonic::Jr);
                        else
                            t.Put(mnemonic::JrConditional[f.y - 4]);
                        t.PutAddress(RelativeTarget(address, n));
                    }
                    return true;
                case 1:
                    if (f.q == 0) {
                        t.Put(mnemonic::Ld);
                        t.Put(PairNamesSP[f.p]);
                        t.Put(",");
                        t.PutWord(a);
                    } else {
                        t.Put(mnemonic::AddHl);
                        t.Put(PairNamesSP[f.p]);
                    }
                    return true;
                case 2: {
                    constexpr std::array Stores = {mnemonic::LdBcA, mnemonic::LdDeA};
                    constexpr std::array Loads = {mnemonic::LdABc, mnemonic::LdADe};
                    if (f.p < 2) {
                        t.Put(f.q == 0 ? Stores[f.p] : Loads[f.p]);
                    } else if (f.q == 0) {
                        t.Put(mnemonic::Ld);
                        t.PutIndirectAddress(a);
                        t.Put(f.p == 2 ? ",HL" : ",A");
                    } else {
                        t.Put(f.p == 2 ? mnemonic::LdHl : mnemonic::LdA);
                        t.PutIndirectAddress(a);
                    }
                    return true;
                }
                case 3:
                    t.Put(f.q == 0 ? mnemonic::Inc : mnemonic::Dec);
                    t.Put(PairNamesSP[f.p]);
                    return true;
                case 4:
                case 5:
                    t.Put(f.z == 4 ? mnemonic::Inc : mnemonic::Dec);
                    t.Put(Register8Names[f.y]);
                    return true;
                case 6:
                    t.Put(mnemonic::Ld);
                    t.Put(Register8Names[f.y]);
                    t.Put(",");
                    t.PutByte(n);
                    return true;
                default: t.Put(mnemonic::AccumulatorOps[f.y]); return true;
            }
        case 1:
            if (b[0] == 0x76) {
                t.Put(mnemonic::Halt);
            } else {
                t.Put(mnemonic::Ld);
                t.Put(Register8Names[f.y]);
                t.Put(",");
                t.Put(Register8Names[f.z]);
            }
            return true;
        case 2:
            t.Put(mnemonic::AluRegister[f.y]);
            t.Put(Register8Names[f.z]);
            return true;
        default: break;
    }
    switch (f.z) {
        case 0:
            t.Put(mnemonic::RetConditional);
            t.Put(ConditionNames[f.y]);
            return true;
        case 1:
            if (f.q == 0) {
                t.Put(mnemonic::Pop);
                t.Put(PairNamesAF[f.p]);
            } else {
                constexpr std::array ByP = {mnemonic::Ret, mnemonic::Exx, mnemonic::JpHl,
                                            mnemonic::LdSpHl};
                t.Put(ByP[f.p]);
            }
            return true;
        case 2:
        case 4:
            t.Put(f.z == 2 ? mnemonic::Jp : mnemonic::Call);
            t.Put(ConditionNames[f.y]);
            t.Put(",");
            t.PutAddress(a);
            return true;
        case 3:
            switch (f.y) {
                case 0:
                    t.Put(mnemonic::Jp);
                    t.PutAddress(a);
                    return true;
                case 1: return DecodeCb(b[1], silicon, t);
                case 2:
                    t.Put(mnemonic::OutPort);
                    t.PutByte(n);
                    t.Put("),A");
                    return true;
                case 3:
                    t.Put(mnemonic::InPort);
                    t.PutByte(n);
                    t.Put(")");
                    return true;
                case 4: t.Put(mnemonic::ExSpHl); return true;
                case 5: t.Put(mnemonic::ExDeHl); return true;
                case 6: t.Put(mnemonic::Di); return true;
                default: t.Put(mnemonic::Ei); return true;
            }
        case 5:
            if (f.q == 0) {
                t.Put(mnemonic::Push);
                t.Put(PairNamesAF[f.p]);
                return true;
            }
            if (f.p == 0) {
                t.Put(mnemonic::Call);
                t.PutAddress(a);
                return true;
            }
            if (f.p == 2) return DecodeEd(b, silicon, t);
            return DecodeIndex(b, silicon, t);
        case 6:
            t.Put(mnemonic::AluImmediate[f.y]);
            t.PutByte(n);
            return true;
        default:
            t.Put(mnemonic::Rst);
            t.PutByte(static_cast<uint8_t>(b[0] & 0x38));
            return true;
    }
}

// Decodes the four bytes at address into text; false when they form no
// instruction of the source's processor.
bool Disassemble(uint16_t address, const CodeSource& source, LineText& text) {
    std::array<uint8_t, 4> b;
    for (int i = 0; i < 4; ++i)
        b[i] = source.readByte(source.context, static_cast<uint16_t>(address + i));
    return DecodeMain(address, b, source.mode == machine::Mode::Silicon, text);
}

bool StartsWithFd(uint16_t address, const CodeSource& source) {
    return source.readByte(source.context, address) == 0xFD;
}

}  // namespace

std::string DisassembleInstruction(uint16_t address, const CodeSource& source) {
    LineText text(StartsWithFd(address, source), source.labels);
    if (!Disassemble(address, source, text)) return {};
    return std::string(text.Text());
}

std::string_view DisassemblyField(uint16_t address, const CodeSource& source, FieldBuffer& buffer) {
    LineText text(StartsWithFd(address, source), source.labels);
    const std::string_view shown = Disassemble(address, source, text) ? text.Text() : "-?-";
    const size_t width = source.labels ? FieldWidthWithSymbols : FieldWidthPlain;
    const size_t length = shown.size() < width ? width : shown.size();
    static_assert(MaxInstructionText <= FieldWidthWithSymbols &&
                  FieldWidthWithSymbols <= std::tuple_size_v<FieldBuffer>);
    shown.copy(buffer.data(), shown.size());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(shown.size()),
              buffer.begin() + static_cast<std::ptrdiff_t>(length), ' ');
    return {buffer.data(), length};
}

}  // namespace z80text
