// The services of the machine the program runs on: keyboard, sound, time, and the
// presentation of the screen buffer. This is the one interface with virtual calls in
// the program; it has two implementations, the real terminal (terminal.h) and a
// headless one for tests (headless.h).
//
// Code above the platform calls the free functions below, which go to the installed
// platform. Until something else is installed that is a headless platform with no
// keys, so a stray key read outside a test fails loudly instead of waiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform {

// How a child program ended. startError: the errno of a start that failed
// (ENOENT is 2), 0 when it ran. exitStatus: the status it ended with when it
// ran (128 + N when signal N ended it), otherwise 0.
struct ChildEnd {
    int startError = 0;
    int exitStatus = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Waits for a key press and returns it. Presents the screen first.
    virtual KeyPress ReadKeyPress() = 0;
    // Whether a key press is waiting. Cheap enough to call between two executed
    // instructions.
    virtual bool KeyWaiting() = 0;

    // Starts a tone of the given frequency, or stops it.
    virtual void ToneOn(unsigned hertz) = 0;
    virtual void ToneOff() = 0;

    // Waits the given time (presenting the screen first) and reads the clock.
    virtual void Delay(unsigned milliseconds) = 0;
    virtual uint64_t ClockMs() = 0;

    // Brings the display up to date with the screen buffer.
    virtual void Present() = 0;

    // Hands the terminal to a child program (normal mode, normal screen) and takes it
    // back afterwards, redrawing everything. Between the two, WriteToTerminal puts
    // code-page-866 text on the plain terminal (a line for the user of a shell).
    virtual void SuspendForChild() = 0;
    virtual void WriteToTerminal(std::string_view cp866Text) = 0;
    virtual void ResumeAfterChild() = 0;

    // Runs a program (found through PATH when the name has no "/") with the given
    // arguments and waits for it, the terminal handed over meanwhile; says how it
    // ended. The screen is presented before the hand-over and redrawn afterwards;
    // called between SuspendForChild and ResumeAfterChild it leaves both to the caller.
    virtual ChildEnd RunChild(const std::string& program, const std::vector<std::string>& args) = 0;

    // Whether a window may keep a copy of what it covers. A real terminal always
    // may; the headless one can refuse, so that a test shows what a window does
    // when there is no memory for the copy.
    virtual bool RoomForSavedCells() { return true; }
};

// The installed platform. Installing nullptr puts the built-in headless one
// back, as it is at start-up (no keys queued, nothing recorded).
Platform& CurrentPlatform();
void InstallPlatform(Platform* platform);

inline KeyPress ReadKeyPress() {
    return CurrentPlatform().ReadKeyPress();
}
inline KeyCode ReadKey() {
    return CurrentPlatform().ReadKeyPress().code;
}
inline bool KeyWaiting() {
    return CurrentPlatform().KeyWaiting();
}
inline void ToneOn(unsigned hertz) {
    CurrentPlatform().ToneOn(hertz);
}
inline void ToneOff() {
    CurrentPlatform().ToneOff();
}
inline void Delay(unsigned milliseconds) {
    CurrentPlatform().Delay(milliseconds);
}
inline uint64_t ClockMs() {
    return CurrentPlatform().ClockMs();
}
inline void Present() {
    CurrentPlatform().Present();
}
inline void SuspendForChild() {
    CurrentPlatform().SuspendForChild();
}
inline void WriteToTerminal(std::string_view cp866Text) {
    CurrentPlatform().WriteToTerminal(cp866Text);
}
inline void ResumeAfterChild() {
    CurrentPlatform().ResumeAfterChild();
}

inline ChildEnd RunChild(const std::string& program, const std::vector<std::string>& args) {
    return CurrentPlatform().RunChild(program, args);
}

}  // namespace platform
