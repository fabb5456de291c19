// One instruction of the simulated memory as one line of assembly text, in the
// house style every code view shows and the line assembler reads back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/executor.h"
#include "z80text/symbol_table.h"

namespace z80text {

constexpr int MaxInstructionText = 20;
constexpr int FieldWidthPlain = 15;
constexpr int FieldWidthWithSymbols = 26;

// What the disassembler decodes from: the processor whose instructions it knows,
// a reader of the code's bytes, and the labels to write for addresses (null:
// addresses in hexadecimal). Nothing else is read.
struct CodeSource {
    machine::Mode mode = machine::Mode::Documented;
    uint8_t (*readByte)(const void* context, uint16_t address) = nullptr;
    const void* context = nullptr;
    const SymbolTable* labels = nullptr;
};
// The machine's memory as the processor now chosen sees it, with the program's
// labels when labelsShown: what the functions without a CodeSource decode.
CodeSource MemoryCode(bool labelsShown);

// The instruction at address (its bytes read through address+3, wrapping), at
// most 20 characters; empty when the bytes form no instruction of the processor
// now chosen (the silicon one has the undocumented forms too).
// With labelsShown, addresses and jump targets are written as their labels.
std::string DisassembleInstruction(uint16_t address, bool labelsShown);

// The text as shown: "-?-" for no instruction, padded with blanks to 26
// characters with labels shown and to 15 otherwise. Never cut.
std::string DisassemblyField(uint16_t address, bool labelsShown);

// The same field in the caller's buffer, for the views redrawn after every
// displayed step: nothing is allocated. The result points into buffer.
using FieldBuffer = std::array<char, 32>;
std::string_view DisassemblyField(uint16_t address, bool labelsShown, FieldBuffer& buffer);

// The same two from any code: labels are shown when source.labels is set.
std::string DisassembleInstruction(uint16_t address, const CodeSource& source);
std::string_view DisassemblyField(uint16_t address, const CodeSource& source, FieldBuffer& buffer);

}  // namespace z80text
