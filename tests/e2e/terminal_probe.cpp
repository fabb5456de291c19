// Drives the terminal platform from inside a tmux pane for handover_in_tmux.sh:
// draws, hands the terminal to child programs, and shows what came back.
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/terminal.h"

using platform::operator""_cp866;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string modesFile = argv[1];
    std::string error;
    if (!platform::StartTerminal(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    platform::WriteAbsolute(1, 1, "probe: before the child ╔═╗"_cp866,
                            platform::MakeAttribute(14, 1));
    platform::ShowCursor(false);
    const int ran =
        platform::RunChild("sh", {"-c", "stty -a > '" + modesFile + "'; echo child-ran"})
            .startError;
    const platform::ChildEnd missing = platform::RunChild("/nonexistent/program", {});
    const int failed = platform::RunChild("sh", {"-c", "exit 3"}).exitStatus;
    // A shell-like hand-over: a line on the plain terminal, the child, then back.
    platform::SuspendForChild();
    platform::WriteToTerminal("Для возвpата набеpите EXIT\n"_cp866);
    platform::RunChild("sh", {"-c", "sleep 0.5"});
    platform::ResumeAfterChild();
    // A tone rings the bell once however long it sounds; the delay is a real wait.
    const uint64_t before = platform::ClockMs();
    platform::ToneOn(220);
    platform::Delay(200);
    platform::ToneOff();
    const uint64_t waited = platform::ClockMs() - before;
    char line[80];
    std::snprintf(line, sizeof line, "probe: ran=%d missing=%d/%d failed=%d waited=%s", ran,
                  missing.startError, missing.exitStatus, failed,
                  waited >= 200 && waited < 1000 ? "ok" : "wrong");
    platform::WriteAbsolute(1, 2, line, platform::MakeAttribute(7, 0));
    platform::WriteAbsolute(1, 3, "probe: press a key", platform::MakeAttribute(7, 0));
    const platform::KeyCode key = platform::ReadKey();
    if (key == 'x') throw std::runtime_error("uncaught, as asked");
    platform::StopTerminal();
    std::printf("probe: key %u\n", key);
    return 0;
}
