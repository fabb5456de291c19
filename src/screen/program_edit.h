// In-place editing of the program window's cursor line: the instruction's
// bytes in hexadecimal, or its text, which the line assembler turns into bytes.
#pragma once

#include <cstdint>

#include "debugger/debugger.h"

namespace screen {

// Edits the cursor line (window active, line painted in its colour) and returns
// the key that ended editing. Memory changes only when the line's text changed;
// the listing is then rebuilt from its first line and the stack window redrawn
// when it shows viewAddress. The field editing starts in is the configuration's
// programEditField (1-4 the bytes, 5 the instruction).
uint8_t EditProgramLine(debugger::Debugger& d);

}  // namespace screen
