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

// True once a read found the end of the input: no byte will ever come.
bool StandardInputEnded();

// While one lives, a terminal on standard input hands over each key as it is
// typed, without echoing it (the program run does its own echo) and with Enter
// as CR; signals such as Ctrl-C still act. The terminal's mode is given back
// when it goes, and also when a signal ends the process. Nothing happens when
// standard input is no terminal.
class RawStandardInput {
  public:
    RawStandardInput();
    ~RawStandardInput();
    RawStandardInput(const RawStandardInput&) = delete;
    RawStandardInput& operator=(const RawStandardInput&) = delete;
};

}  // namespace platform
