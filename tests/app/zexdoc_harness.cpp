// The executor tests' ZEXDOC harness as a program: runs the full selection and
// prints what the exerciser printed and the step and clock-state totals as one
// JSON object, for the headless run's test to compare with.
#include <cstdio>
#include <string>

#include "machine/zexdoc_image.h"

int main() {
    zexdoc::Image image;
    const std::string error =
        zexdoc::PrepareImage(zexdoc::DefaultDirectory(), zexdoc::Selection::Full, image);
    if (!error.empty()) {
        std::fprintf(stderr, "zexdoc_harness: %s\n", error.c_str());
        return 1;
    }
    const zexdoc::RunResult run = zexdoc::RunOnMachine(image);
    std::string text = "{\"output\": \"";
    for (unsigned char c : run.output) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    std::printf("%s\", \"steps\": %llu, \"tstates\": %llu}\n", text.c_str(),
                static_cast<unsigned long long>(run.steps),
                static_cast<unsigned long long>(run.tStates));
    return 0;
}
