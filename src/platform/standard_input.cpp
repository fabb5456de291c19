#include "platform/standard_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

unsigned char buffer[4096];
ssize_t filled = 0;
ssize_t next = 0;
bool ended = false;

// Fills the empty buffer with what one read returns; false at the end.
bool Refill() {
    if (ended) return false;
    for (;;) {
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
