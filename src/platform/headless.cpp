#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

KeyPress HeadlessPlatform::ReadKeyPress() {
    ++presentCount;
    if (keys.empty()) {
        if (exhausted) {
            std::fprintf(stderr,
                         "headless platform: a key was read again after the key script ran dry "
                         "(the exception was swallowed); aborting\n");
            std::abort();
        }
        exhausted = true;
        throw KeysExhausted("headless platform: the key script ran dry after " +
                            std::to_string(keysRead) + " keys, and another key was read");
    }
    const QueuedKey next = keys.front();
    keys.pop_front();
    if (next.arrivesAtMs > clockMs) clockMs = next.arrivesAtMs;
    ++keysRead;
    idlePolls = 0;
    return next.key;
}

bool HeadlessPlatform::KeyWaiting() {
    if (!keys.empty() && keys.front().arrivesAtMs <= clockMs) return true;
    if (idlePollLimit != 0 && ++idlePolls >= idlePollLimit) {
        idlePolls = 0;
        throw KeysExhausted("headless platform: no key came after " +
                            std::to_string(idlePollLimit) + " key-waiting tests");
    }
    return false;
}

void HeadlessPlatform::ToneOn(unsigned hertz) {
    toneHertz = hertz;
    tones.push_back({clockMs, hertz});
}

void HeadlessPlatform::ToneOff() {
    toneHertz = 0;
    tones.push_back({clockMs, 0});
}

void HeadlessPlatform::Delay(unsigned milliseconds) {
    ++presentCount;
    clockMs += milliseconds;
}

void HeadlessPlatform::SuspendForChild() {
    if (suspended) return;
    ++presentCount;
    ++childHandovers;
    suspended = true;
}

ChildEnd HeadlessPlatform::RunChild(const std::string& program,
                                    const std::vector<std::string>& args) {
    if (!suspended) {
        ++presentCount;
        ++childHandovers;
    }
    children.push_back({program, args});
    return {.startError = childResult, .exitStatus = childResult == 0 ? childExitStatus : 0};
}

}  // namespace platform
