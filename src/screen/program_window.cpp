// Placeholder until the program window is written.
#include "screen/program_window.h"

#include "screen/session.h"

namespace screen {

void RefreshListing() {
    displayStale = false;
}
void RunProgramWindow() {
    pendingKey = 0;
}

}  // namespace screen
