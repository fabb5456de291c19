// Bytes from the process's standard input for the headless run: console input
// of a CP/M program and port input taken from "-". Read with read(2) behind a
// small buffer of our own, so that "is a byte waiting?" can be answered without
// blocking, whether stdin is a pipe, a file or a terminal (left in its mode).
#pragma once

namespace platform {

// The next byte (0-255), waiting for it; -1 at the end of the input, on a read
// error, or when a stop signal (stop_signals.h) interrupted the wait.
int ReadStandardInputByte();

// True when a byte can be read at once; false when none is waiting yet and at
// the end of the input.
bool StandardInputReady();

}  // namespace platform
