// Placeholder until the memory window is written.
#include "screen/memory_window.h"

#include "screen/session.h"

namespace screen {

void RunMemoryWindow() {
    pendingKey = 0;
}

}  // namespace screen
