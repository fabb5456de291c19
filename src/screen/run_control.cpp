// Placeholder until run control is written.
#include "screen/run_control.h"

#include "screen/session.h"

namespace screen {

void RunCommand(int) {
    pendingKey = 0;
}

}  // namespace screen
