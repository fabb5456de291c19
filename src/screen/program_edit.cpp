// Placeholder body until in-place editing lands.
#include "screen/program_edit.h"

namespace screen {

uint8_t EditProgramLine() { return 0; }

}  // namespace screen
