#include "platform/standard_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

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

// The terminal's mode before RawStandardInput changed it; read by the signal
// handler, hence plain statics set before the handlers are installed.
termios savedMode{};
volatile sig_atomic_t modeChanged = 0;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(EndingSignals)];

void GiveModeBack(int signal) {
    if (modeChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    modeChanged = 0;
    // The signal then does what it would have done.
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        if (EndingSignals[k] == signal) sigaction(signal, &previousActions[k], nullptr);
    raise(signal);
}

}  // namespace

bool StandardInputEnded() {
    return ended && next == filled;
}

RawStandardInput::RawStandardInput() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedMode) != 0) return;
    termios raw = savedMode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction handler {};
    handler.sa_handler = GiveModeBack;
    sigemptyset(&handler.sa_mask);
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        sigaction(EndingSignals[k], &handler, &previousActions[k]);
    modeChanged = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) return;
    modeChanged = 0;
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        sigaction(EndingSignals[k], &previousActions[k], nullptr);
}

RawStandardInput::~RawStandardInput() {
    if (!modeChanged) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    modeChanged = 0;
    for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
        sigaction(EndingSignals[k], &previousActions[k], nullptr);
}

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
