// One typed line of Z80 assembly as the bytes of that instruction. Accepts the
// disassembler's house style back, in either case and with looser spacing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/executor.h"
#include "z80text/symbol_table.h"

namespace z80text {

struct MachineCode {
    uint8_t count;  // 1-4
    std::array<uint8_t, 4> bytes;
};

// address is where the first byte will go; only JR and DJNZ depend on it.
// Nothing when the line is not an instruction of the processor named (the
// silicon one takes the undocumented forms too) in this syntax; the assembler
// never says why. An address may also be a label of the table given (null:
// numbers only). Nothing else is read.
std::optional<MachineCode> AssembleLine(uint16_t address, std::string_view line, machine::Mode mode,
                                       const SymbolTable* labels);

}  // namespace z80text
