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

// What the disassembler decodes from: the processor whose instructions it knows
// (the silicon one has the undocumented forms too), a reader of the code's
// bytes, and the labels to write for addresses and jump targets (null:
// addresses in hexadecimal). Nothing else is read.
struct CodeSource {
    machine::Mode mode = machine::Mode::Documented;
    uint8_t (*readByte)(const void* context, uint16_t address) = nullptr;
    const void* context = nullptr;
    const SymbolTable* labels = nullptr;
};

// The instruction at address (its bytes read through address+3, wrapping), at
// most 20 characters; empty when the bytes form no instruction of the source's
// processor.
std::string DisassembleInstruction(uint16_t address, const CodeSource& source);

// The text as shown: "-?-" for no instruction, padded with blanks to 26
// characters with labels and to 15 without. Never cut. Written into the
// caller's buffer, for the views redrawn after every displayed step: nothing
// is allocated. The result points into buffer.
using FieldBuffer = std::array<char, 32>;
std::string_view DisassemblyField(uint16_t address, const CodeSource& source, FieldBuffer& buffer);

}  // namespace z80text
