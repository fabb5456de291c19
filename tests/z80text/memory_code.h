// The code the text tests poke into the machine's memory, read back as the
// processor now chosen reads it, with the program's labels when labelsShown:
// the source most of these tests decode from.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/debugger.h"
#include "machine/executor.h"
#include "machine/machine_state.h"
#include "z80text/disassembler.h"
#include "z80text/symbol_table.h"

namespace z80text_test {

inline z80text::CodeSource MemoryCode(bool labelsShown) {
    return {.mode = machine::processorMode,
            .readByte = [](const void*, uint16_t a) { return machine::ReadByte(a); },
            .context = nullptr,
            .labels = labelsShown ? &debugger::theDebugger.Labels() : nullptr};
}

inline std::string MemoryField(uint16_t address, bool labelsShown) {
    z80text::FieldBuffer buffer;
    return std::string(z80text::DisassemblyField(address, MemoryCode(labelsShown), buffer));
}

}  // namespace z80text_test
