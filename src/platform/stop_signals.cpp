#include "platform/stop_signals.h"

#include <signal.h>

namespace platform {

namespace {

volatile sig_atomic_t caught = 0;

void Catch(int signal) {
    if (caught == 0) caught = signal;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = Catch;
    sigemptyset(&action.sa_mask);
    // Writes go on where they were (a trace line is never cut by the signal);
    // the wait for stdin is a poll, which returns whatever the flag says.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int CaughtStopSignal() {
    return caught;
}

}  // namespace platform
