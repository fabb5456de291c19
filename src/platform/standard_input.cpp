#include "platform/standard_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stop_signals.h"

namespace platform {

namespace {

unsigned char buffer[4096];
ssize_t filled = 0;
ssize_t next = 0;
bool ended = false;

// Fills the empty buffer with what one read returns; false at the end. The wait
// is a poll, which a signal always interrupts (a read would be restarted), so
// that a stop signal ends it.
bool Refill() {
    if (ended) return false;
    for (;;) {
        if (CaughtStopSignal() != 0) return false;
        pollfd one{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
        if (poll(&one, 1, -1) < 0) {
            if (errno == EINTR && CaughtStopSignal() == 0) continue;
            // A stop signal, or stdin cannot be waited on: this input has ended.
            if (errno != EINTR) ended = true;
            return false;
        }
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            filled = got;
            next = 0;
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        ended = true;
        return false;
    }
}

}  // namespace

int ReadStandardInputByte() {
    if (next == filled && !Refill()) return -1;
    return buffer[next++];
}

bool StandardInputReady() {
    if (next < filled) return true;
    if (ended) return false;
    pollfd one{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    if (poll(&one, 1, 0) <= 0) return false;
    // Readable also means "at the end": only a byte actually read says yes.
    return Refill();
}

}  // namespace platform
