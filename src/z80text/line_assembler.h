// One typed line of Z80 assembly as the bytes of that instruction. Accepts the
// disassembler's house style back, in either case and with looser spacing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace z80text {

struct MachineCode {
    uint8_t count;  // 1-4
    std::array<uint8_t, 4> bytes;
};

// address is where the first byte will go; only JR and DJNZ depend on it.
// Nothing when the line is not an instruction of the processor now chosen in
// this syntax (the silicon one takes the undocumented forms too); the
// assembler never says why. With labelsShown, an address may also be a label.
std::optional<MachineCode> AssembleLine(uint16_t address, std::string_view line, bool labelsShown);

}  // namespace z80text
