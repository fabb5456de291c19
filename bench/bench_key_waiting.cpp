// What KeyWaiting costs between executed instructions, on the real terminal and on
// the headless platform. Needs a terminal (run it in one; elsewhere it says so).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace {

double NanosecondsPerCall(long calls) {
    const auto start = std::chrono::steady_clock::now();
    long seen = 0;
    for (long i = 0; i < calls; ++i) seen += platform::KeyWaiting() ? 1 : 0;
    const auto end = std::chrono::steady_clock::now();
    if (seen < 0) std::puts("");  // keeps the loop
    return std::chrono::duration<double, std::nano>(end - start).count() / calls;
}

}  // namespace

int main() {
    constexpr long Calls = 200'000'000;
    platform::HeadlessPlatform headless;
    platform::InstallPlatform(&headless);
    const double headlessNs = NanosecondsPerCall(Calls);

    std::string error;
    if (!platform::StartTerminal(error)) {
        std::printf("headless KeyWaiting: %.2f ns per call\n", headlessNs);
        std::printf("terminal KeyWaiting: not measured (%s)\n", error.c_str());
        return 0;
    }
    const double terminalNs = NanosecondsPerCall(Calls);
    platform::StopTerminal();
    std::printf("headless KeyWaiting: %.2f ns per call\n", headlessNs);
    std::printf("terminal KeyWaiting: %.2f ns per call (%ld calls, no key pressed)\n", terminalNs,
                Calls);
    return 0;
}
