// SIGINT and SIGTERM for the headless run, which has no screen to restore but a
// report to finish: the signal only marks the run as stopped, and the run ends
// itself at its next look, prints what it has and exits with 128 + the signal.
#pragma once

namespace platform {

// Catches SIGINT and SIGTERM from now on. Interrupted writes carry on; a wait
// for stdin that is going on when one arrives gives up (ReadStandardInputByte).
void CatchStopSignals();

// The number of the first stop signal caught since CatchStopSignals, else 0.
// Cheap: one load of a flag.
int CaughtStopSignal();

}  // namespace platform
