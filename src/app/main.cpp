// z80model: the debugger's entry point. The terminal program is being built;
// until then this says so and leaves.
#include <cstdio>
#include <cstring>

#include "platform/key_diagnostic.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("z80model %s\n", Z80MODEL_VERSION);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--keys") == 0) return platform::RunKeyDiagnostic();
    std::printf("z80model %s: the terminal debugger is not built yet.\n", Z80MODEL_VERSION);
    return 0;
}
