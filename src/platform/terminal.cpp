#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/cp866.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"

namespace platform {

namespace {

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc
// key. Terminals send a whole sequence in one write; 50 ms also covers a slow link.
constexpr int EscDelayMs = 50;

// KeyWaiting is called between executed instructions, so most calls must cost no
// more than a counter: only every PollEvery-th call reads the (vDSO, no system call)
// monotonic clock, and the terminal is polled at most once per millisecond. After a
// Delay or a key read the next call polls at once, so a loop that waits between its
// tests still sees a key at its next test.
constexpr unsigned PollEvery = 256;
// While KeyWaiting keeps finding nothing, the screen is presented this often, so a
// loop that waits on KeyWaiting shows what it drew.
constexpr uint64_t IdlePresentMs = 100;

uint64_t MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// ---- giving the terminal back from a signal handler ------------------------------
//
// A handler may only make async-signal-safe calls, so what it needs is prepared at
// start: the terminal modes from before we started and our own, and the bytes that
// reset the colours, show the cursor and leave the alternate screen (restoreBytes,
// for good: the screens blanked too) or come back to it.

struct Bytes {
    std::array<char, 128> data{};
    std::size_t length = 0;
    void Set(const std::string& text) {
        length = text.size() <= data.size() ? text.size() : 0;
        std::memcpy(data.data(), text.data(), length);
    }
    std::string Text() const { return std::string(data.data(), length); }
    void Write() const {
        if (length == 0) return;
        const ssize_t ignored = write(STDOUT_FILENO, data.data(), length);
        (void)ignored;
    }
};

termios savedModes{};
termios programModes{};
Bytes restoreBytes, leaveBytes, enterBytes;
volatile sig_atomic_t terminalTaken = 0;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;

// Every signal whose default action ends the process (SIGKILL aside, which cannot
// be caught): each gives the terminal back before the process goes. SIGXFSZ is the
// exception: it is ignored, so that a save past the file-size limit fails with EFBIG
// and says so instead of killing the program.
constexpr int EndingSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE,
    SIGILL,  SIGABRT, SIGTRAP,   SIGSYS,  SIGXCPU, SIGUSR1, SIGUSR2,
    SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT,
};
struct sigaction previousActions[NSIG];
struct sigaction previousWinch;
struct sigaction previousFileSizeAction;
struct sigaction previousStop;

// The ending signals above and the real-time ones, whose default also ends the process.
template <typename Action>
void ForEachEndingSignal(Action action) {
    for (int sig : EndingSignals) action(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) action(sig);
}

void RestoreSignalActions() {
    ForEachEndingSignal([](int sig) { sigaction(sig, &previousActions[sig], nullptr); });
    sigaction(SIGWINCH, &previousWinch, nullptr);
    sigaction(SIGXFSZ, &previousFileSizeAction, nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
}

void RestoreFromSignal() {
    if (!terminalTaken) return;
    terminalTaken = 0;
    restoreBytes.Write();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
}

void OnFatalSignal(int sig) {
    RestoreFromSignal();
    sigaction(sig, &previousActions[sig], nullptr);
    raise(sig);
}

void Wake() {
    const char byte = 1;
    const ssize_t ignored = write(wakePipe[1], &byte, 1);
    (void)ignored;
}

void OnResize(int) {
    const int saved = errno;
    resized = 1;
    Wake();
    errno = saved;
}

// Stopped from outside (kill -TSTP; the terminal's own Ctrl-Z is a key here): the
// terminal is given back as it was while we are stopped, and taken again when we are
// continued, with everything painted afresh as after a resize.
void OnStop(int) {
    const int saved = errno;
    const bool taken = terminalTaken;
    if (taken) {
        leaveBytes.Write();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
    }
    struct sigaction standard {};
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(SIGTSTP, &standard, &ours);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);
    // Pending until here: unblocking it stops the process, and SIGCONT goes on from here.
    sigprocmask(SIG_UNBLOCK, &stop, &before);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    if (taken) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &programModes);
        enterBytes.Write();
        resized = 1;
        Wake();
    }
    errno = saved;
}

std::terminate_handler previousTerminate = nullptr;

class TerminalPlatform final : public Platform {
  public:
    bool Start(std::string& error);
    void Stop();

    KeyPress ReadKeyPress() override;
    bool KeyWaiting() override;
    void ToneOn(unsigned hertz) override;
    void ToneOff() override { toneSounding = false; }
    void Delay(unsigned milliseconds) override;
    uint64_t ClockMs() override { return MonotonicMs() - startMs; }
    void Present() override;
    void SuspendForChild() override;
    void WriteToTerminal(std::string_view cp866Text) override;
    void ResumeAfterChild() override;
    ChildEnd RunChild(const std::string& program, const std::vector<std::string>& args) override;

  private:
    // Writes all of text, however the system splits it.
    static void WriteOut(const std::string& text);
    void HandleResize();
    // Reads what the terminal has sent, waiting at most timeoutMs (-1: for ever).
    // Returns false at end of input.
    bool ReadInput(int timeoutMs);
    // Takes a decoded key, or false if none is complete.
    bool TakeKey(KeyPress& key, bool timedOut);

    TerminalOutput output;
    std::string update;                              // the bytes of the next screen update, reused
    int rows = ScreenRows, columns = ScreenColumns;  // the terminal's size
    bool started = false;
    bool suspended = false;
    bool tooSmall = false;
    bool toneSounding = false;
    bool inputClosed = false;
    std::string bell;

    KeyDecoder decoder;
    bool keyReady = false;  // a key decoded by KeyWaiting, not yet read
    KeyPress readyKey;
    uint64_t pendingSinceMs = 0;  // when the bytes now held by the decoder began

    unsigned callsUntilPoll = 0;
    uint64_t lastPollMs = 0;
    uint64_t lastPresentMs = 0;
    uint64_t startMs = 0;
};

TerminalPlatform terminal;

void StopAtExit() {
    terminal.Stop();
}

void StopOnTerminate() {
    terminal.Stop();
    if (previousTerminate) previousTerminate();
    std::abort();
}

bool TerminalPlatform::Start(std::string& error) {
    if (started) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!output.Load(nullptr, error)) return false;
    tcgetattr(STDIN_FILENO, &savedModes);
    // Every byte as it comes, nothing echoed, no signal keys, no line-end changes
    // either way: the keys are decoded here and the screen is drawn by position.
    programModes = savedModes;
    programModes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK);
    programModes.c_oflag &= ~ONLCR;
    programModes.c_lflag &= ~(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    programModes.c_lflag |= NOFLSH;
    programModes.c_cc[VMIN] = 1;
    programModes.c_cc[VTIME] = 0;

    ForEachEndingSignal([](int sig) { sigaction(sig, nullptr, &previousActions[sig]); });
    sigaction(SIGWINCH, nullptr, &previousWinch);
    sigaction(SIGXFSZ, nullptr, &previousFileSizeAction);
    sigaction(SIGTSTP, nullptr, &previousStop);

    const std::string plain = output.Capability("sgr0");
    const std::string clear = output.Capability("clear");
    const std::string showCursor = output.Capability("cnorm");
    const std::string enter = output.Capability("smcup");
    const std::string leave = output.Capability("rmcup");
    // Blank the alternate screen before leaving it: a terminal resized meanwhile
    // (tmux) may carry what it still shows over into the user's own screen.
    restoreBytes.Set(plain + clear + showCursor + leave + clear);
    leaveBytes.Set(plain + showCursor + leave);
    enterBytes.Set(enter);
    bell = output.Capability("bel");
    if (bell.empty()) bell = "\a";

    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnFatalSignal;
    // A signal ignored when we started (nohup) stays ignored.
    ForEachEndingSignal([&action](int sig) {
        if (previousActions[sig].sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
    });
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = OnResize;
    sigaction(SIGWINCH, &winch, nullptr);
    if (previousStop.sa_handler == SIG_DFL) {
        struct sigaction stop {};
        sigemptyset(&stop.sa_mask);
        stop.sa_handler = OnStop;
        sigaction(SIGTSTP, &stop, nullptr);
    }

    static bool hooksSet = false;
    if (!hooksSet) {
        hooksSet = true;
        std::atexit(StopAtExit);
        previousTerminate = std::set_terminate(StopOnTerminate);
    }

    tcsetattr(STDIN_FILENO, TCSADRAIN, &programModes);
    terminalTaken = 1;
    update = enter;  // sent with the first screen
    started = true;
    suspended = false;
    tooSmall = false;
    resized = 1;  // read the size
    startMs = MonotonicMs();
    InstallPlatform(this);
    Present();
    return true;
}

void TerminalPlatform::Stop() {
    if (!started) return;
    started = false;
    if (&CurrentPlatform() == this) InstallPlatform(nullptr);
    // Leave the alternate screen blank and plain, as the signal path does: when the
    // size changed since it was entered, some terminals copy its rows into the screen
    // the shell gets back. The screen the user gets back is a clear one too: what a
    // shell started from here wrote on it is no part of the session that continues.
    const std::string clear = output.Capability("clear");
    if (!suspended) {
        WriteOut(output.Capability("sgr0") + clear + output.Capability("cnorm") +
                 output.Capability("rmcup"));
    }
    WriteOut(clear);
    output.Unload();
    terminalTaken = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
    RestoreSignalActions();
}

void TerminalPlatform::WriteOut(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A child may leave the terminal non-blocking: wait until it takes more, as
        // half an escape sequence would garble the screen.
        if (n < 0 && errno == EAGAIN) {
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&room, 1, 1000) > 0) continue;
        }
        if (n <= 0) return;  // the terminal has gone: nothing to show it on
        done += static_cast<std::size_t>(n);
    }
}

void TerminalPlatform::HandleResize() {
    resized = 0;
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
    }
    output.Invalidate();
}

void TerminalPlatform::Present() {
    if (!started || suspended) return;
    lastPresentMs = MonotonicMs();
    const bool sizeRead = resized != 0;
    if (sizeRead) HandleResize();
    if (rows < ScreenRows || columns < ScreenColumns) {
        // Said again only when the size changes.
        if (!tooSmall || sizeRead) output.ComposeTooSmall(rows, columns, update);
        tooSmall = true;
    } else {
        tooSmall = false;
        output.ComposeUpdate(screen, rows, columns, update);
    }
    WriteOut(update);
    update.clear();
}

bool TerminalPlatform::ReadInput(int timeoutMs) {
    if (inputClosed) return false;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int n = poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
    if (n <= 0) return true;  // timeout, or a signal: the caller looks again
    if (resized) Present();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        uint8_t bytes[KeyDecoder::Capacity];
        const std::size_t room = decoder.Room();
        const ssize_t got = read(STDIN_FILENO, bytes, room == 0 ? 1 : room);
        if (got <= 0) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
            inputClosed = true;
            return false;
        }
        if (!decoder.Pending()) pendingSinceMs = MonotonicMs();
        decoder.Feed(bytes, static_cast<std::size_t>(got));
    }
    return true;
}

bool TerminalPlatform::TakeKey(KeyPress& key, bool timedOut) {
    while (decoder.Next(key, timedOut)) {
        if (decoder.Pending()) pendingSinceMs = MonotonicMs();
        // While the terminal is too small the user cannot see what a key would do:
        // only Ctrl-C, which ends the program, gets through.
        if (tooSmall && key.code != keys::CtrlC) continue;
        return true;
    }
    return false;
}

KeyPress TerminalPlatform::ReadKeyPress() {
    Present();
    callsUntilPoll = 0;
    if (keyReady) {
        keyReady = false;
        return readyKey;
    }
    KeyPress key;
    for (;;) {
        if (TakeKey(key, false)) return key;
        const bool waiting = decoder.Pending();
        const int timeout =
            waiting ? static_cast<int>(EscDelayMs - std::min<uint64_t>(
                                                        EscDelayMs, MonotonicMs() - pendingSinceMs))
                    : -1;
        if (!ReadInput(timeout)) {
            // The terminal has gone (hung up): end the program as Ctrl-C would.
            if (TakeKey(key, true)) return key;
            return {keys::CtrlC, false};
        }
        if (waiting && MonotonicMs() - pendingSinceMs >= EscDelayMs && TakeKey(key, true))
            return key;
    }
}

bool TerminalPlatform::KeyWaiting() {
    if (keyReady) return true;
    if (callsUntilPoll != 0) {
        --callsUntilPoll;
        return false;
    }
    callsUntilPoll = PollEvery - 1;
    const uint64_t now = MonotonicMs();
    if (now == lastPollMs) return false;
    lastPollMs = now;
    if (!ReadInput(0)) {
        readyKey = {keys::CtrlC, false};
        keyReady = true;
        return true;
    }
    const bool timedOut = decoder.Pending() && now - pendingSinceMs >= EscDelayMs;
    if (TakeKey(readyKey, timedOut)) {
        keyReady = true;
        return true;
    }
    if (now - lastPresentMs >= IdlePresentMs) Present();
    return false;
}

void TerminalPlatform::ToneOn(unsigned) {
    // The terminal has one sound: ring the bell once when a tone starts.
    if (!toneSounding) WriteOut(bell);
    toneSounding = true;
}

void TerminalPlatform::Delay(unsigned milliseconds) {
    Present();
    const uint64_t until = MonotonicMs() + milliseconds;
    for (uint64_t now = MonotonicMs(); now < until; now = MonotonicMs()) {
        pollfd fd{wakePipe[0], POLLIN, 0};
        poll(&fd, wakePipe[0] >= 0 ? 1 : 0, static_cast<int>(until - now));
        if (resized) Present();
    }
    callsUntilPoll = 0;
}

void TerminalPlatform::SuspendForChild() {
    if (!started || suspended) return;
    Present();
    WriteOut(leaveBytes.Text());
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
    // The child's now: a stop or an ending signal leaves it as it is.
    terminalTaken = 0;
    suspended = true;
}

void TerminalPlatform::WriteToTerminal(std::string_view cp866Text) {
    // Control codes here are meant as such (a line end), not as the screen's glyphs.
    std::string text;
    for (char c : cp866Text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20)
            text += c;
        else
            AppendUtf8(text, ToUnicode(byte));
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void TerminalPlatform::ResumeAfterChild() {
    if (!started || !suspended) return;
    suspended = false;
    // A child may have left the terminal inside a control string (`cat` of a binary
    // sends a DCS): the terminal would swallow the whole redraw into it. ST ends any
    // such string and SI brings back the usual character set; then the terminal is
    // set up as at the start, and everything is painted afresh.
    static constexpr char EndOfString[] = "\x1b\\\x0f";
    std::fflush(stdout);
    update = EndOfString + enterBytes.Text();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &programModes);
    terminalTaken = 1;
    resized = 1;  // the size may have changed meanwhile; repaints everything
    Present();
}

// Gives the terminal to the child's process group again. While another job
// holds it (the shell's, with us put in the background), we stop as a job does
// until the shell continues us in the foreground; continued in the background,
// we stop again rather than take the terminal from whoever has it.
void ReturnTerminalTo(pid_t child) {
    for (;;) {
        const pid_t owner = tcgetpgrp(STDIN_FILENO);
        if (owner < 0 || owner == child || owner == getpgrp()) break;
        kill(getpid(), SIGSTOP);
    }
    tcsetpgrp(STDIN_FILENO, child);
}

ChildEnd TerminalPlatform::RunChild(const std::string& program,
                                    const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {.startError = errno};

    const bool handOver = !suspended;
    if (handOver) SuspendForChild();
    // The child runs in a process group of its own, in the terminal's foreground, as
    // a shell runs a job: Ctrl-C and Ctrl-\ reach it and not us (and are ignored here
    // in any case meanwhile). Taking the terminal back from the background needs
    // SIGTTOU ignored.
    // SIGTSTP from outside simply stops us (no handler of ours redrawing over the
    // child's screen when we are continued).
    struct sigaction ignore {
    }, standard{}, oldInt{}, oldQuit{}, oldTtou{}, oldTstp{};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&standard.sa_mask);
    standard.sa_handler = SIG_DFL;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigaction(SIGTTOU, &ignore, &oldTtou);
    sigaction(SIGTSTP, &standard, &oldTstp);
    const bool foreground = tcgetpgrp(STDIN_FILENO) == getpgrp();

    ChildEnd result;
    const pid_t pid = fork();
    if (pid == 0) {
        if (foreground) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
        }
        // The child starts with the signal actions we were given, not ours.
        RestoreSignalActions();
        signal(SIGTTOU, SIG_DFL);
        execvp(argv[0], argv.data());
        const int failure = errno;
        const ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        result.startError = errno;
    } else {
        // Both sides set the group, so neither waits on the other.
        if (foreground) {
            setpgid(pid, pid);
            tcsetpgrp(STDIN_FILENO, pid);
        }
        int failure = 0;
        ssize_t got;
        do got = read(report[0], &failure, sizeof failure);
        while (got < 0 && errno == EINTR);
        if (got == static_cast<ssize_t>(sizeof failure)) result.startError = failure;
        for (;;) {
            int status;
            if (waitpid(pid, &status, WUNTRACED) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (!WIFSTOPPED(status)) {
                // The 127 of a failed exec is no status of the program's own.
                if (result.startError == 0)
                    result.exitStatus =
                        WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
                break;
            }
            // Ctrl-Z: there is no shell here to take the terminal while the child is
            // stopped, so it simply goes on. It also stops when it touches the terminal
            // while the terminal is not its own: after we were stopped from outside,
            // the shell took the terminal and `fg` gave it back to us, not to it.
            if (foreground) ReturnTerminalTo(pid);
            kill(foreground ? -pid : pid, SIGCONT);
        }
        if (foreground) tcsetpgrp(STDIN_FILENO, getpgrp());
    }
    close(report[0]);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGTTOU, &oldTtou, nullptr);
    sigaction(SIGTSTP, &oldTstp, nullptr);
    if (handOver) ResumeAfterChild();
    return result;
}

}  // namespace

bool StartTerminal(std::string& error) {
    return terminal.Start(error);
}

void StopTerminal() {
    terminal.Stop();
}

}  // namespace platform
