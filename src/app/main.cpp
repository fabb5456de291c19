// z80model [program-file]: the debugger in the terminal. Everything but the
// terminal itself lives in z80_app_core, so tests run the same program headless.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/run_options.h"
#include "dap/server.h"
#include "debugger/debugger.h"
#include "files/config_record.h"
#include "machine/executor.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/key_diagnostic.h"
#include "platform/terminal.h"
#include "screen/session.h"

namespace {

void PrintUsage() {
    // One write for the whole text: a reader that stops at its first match
    // (grep -q) must not cut the rest off with SIGPIPE halfway through.
    static char buffer[16384];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::printf(
        "Usage: z80model [--silicon] [--sym FILE]... [program-file]\n"
        "       z80model --run [options] FILE\n"
        "       z80model --run --cpm [options] PROG.COM [-- ARGUMENTS]\n"
        "       z80model --dap | --dap-port PORT\n"
        "       z80model --keys | -h | --help | -V | --version\n"
        "\n"
        "A full-screen Z80 simulator and debugger for an 80 x 25 terminal.\n"
        "program-file   a binary, Intel HEX or listing file, read by the first Disk\n"
        "               command; \".HEX\" is added when the name has no extension\n"
        "               (after \"--\", a name may start with \"-\").\n"
        "--silicon      start with the processor of the real chip: undocumented\n"
        "               instructions, flag bits 3 and 5, R counted (Alt-K switches).\n"
        "--sym FILE     more labels for program-file, read after its own at each\n"
        "               load of it: any symbol file --run --sym reads; repeatable.\n"
        "--keys         show the key codes the terminal sends, to check its set-up.\n"
        "-h, --help     this text.   -V, --version   the version.\n"
        "--run          run FILE without a screen, for scripts and tests (below).\n"
        "--dap          debug from an editor: the Debug Adapter Protocol on standard\n"
        "               input and output (VS Code, nvim-dap, dape, Helix).\n"
        "--dap-port PORT  the same on one connection to 127.0.0.1:PORT (0: any free\n"
        "               port; the port is printed on stderr once it listens).\n"
        "Keys beyond the menu bar: Alt-U step out of the routine, Alt-Z step back\n"
        "(the last 1,024 steps), F5 the pause during Nstep; in the memory window F4\n"
        "watches the byte under the cursor and F7 a range of bytes. Alt-T the profile:\n"
        "the routines by clock states since F10 (Enter shows one in the program window).\n"
        "A .COM file is a CP/M program: Alt-C shows its console (the user screen).\n"
        "Settings are kept in Config.z80 in the current directory; see man z80model.\n"
        "\n");
    std::fputs(app::RunUsage(), stdout);
}

void AnnouncePort(uint16_t port) {
    std::fprintf(stderr, "z80model --dap-port: listening on 127.0.0.1:%u\n", port);
}

int ServeDapPort(int argc, char** argv) {
    unsigned long port = 0;
    char* end = nullptr;
    if (argc != 3 || (port = std::strtoul(argv[2], &end, 10), *end != '\0' || end == argv[2]) ||
        port > 65535) {
        std::fprintf(stderr, "z80model --dap-port: expected one port number, 0-65535\n");
        return 2;
    }
    platform::ByteStream stream;
    std::string error;
    if (!platform::AcceptOneConnection(static_cast<uint16_t>(port), AnnouncePort, stream, error)) {
        std::fprintf(stderr, "z80model --dap-port: %s\n", error.c_str());
        return 2;
    }
    return dap::Serve(debugger::theDebugger, stream);
}

}  // namespace

int main(int argc, char** argv) {
    // The second front door: no terminal at all, stdin and stdout as they are.
    if (argc > 1 && std::string_view(argv[1]) == "--run")
        return app::RunHeadless(debugger::theDebugger,
                                std::vector<std::string>(argv + 2, argv + argc));
    if (argc > 1 && std::string_view(argv[1]) == "--dap") {
        if (argc > 2) {
            std::fprintf(stderr,
                         "z80model --dap: takes no further arguments (the editor's launch request "
                         "names the program)\n");
            return 2;
        }
        return dap::Serve(debugger::theDebugger, platform::StandardStreams());
    }
    if (argc > 1 && std::string_view(argv[1]) == "--dap-port") return ServeDapPort(argc, argv);
    const app::StartOptions options =
        app::ParseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
        case app::StartAction::version: std::printf("z80model %s\n", Z80MODEL_VERSION); return 0;
        case app::StartAction::help: PrintUsage(); return 0;
        case app::StartAction::keyDiagnostic: return platform::RunKeyDiagnostic();
        case app::StartAction::unknownOption:
            if (!options.problem.empty())
                std::fprintf(stderr, "z80model: %s\nTry 'z80model --help'.\n",
                             options.problem.c_str());
            else if (options.unknown == "--run")
                std::fprintf(stderr, "z80model: --run comes first: z80model --run [options] FILE\n"
                                     "Try 'z80model --help'.\n");
            else
                std::fprintf(stderr, "z80model: unknown option '%s'\nTry 'z80model --help'.\n",
                             options.unknown.c_str());
            return 2;
        case app::StartAction::debugger: break;
    }

    if (options.silicon) debugger::theDebugger.SetProcessorMode(machine::Mode::Silicon);
    // --sym files go with the program named here; a file that cannot be read
    // is said now, before the screen takes the terminal.
    for (const std::string& file : options.symbolFiles) {
        if (!platform::InputFile(file).IsOpen()) {
            std::fprintf(stderr, "z80model: %s: cannot read the symbol file\n", file.c_str());
            return 2;
        }
    }
    screen::session.symbolFiles = options.symbolFiles;
    if (!options.files.empty())
        screen::session.symbolFilesProgram =
            platform::FullPath(app::WithDefaultExtension(options.files.front()));
    std::string error;
    if (!platform::StartTerminal(error)) {
        std::fprintf(stderr, "z80model: %s\n", error.c_str());
        return 1;
    }
    const app::RunEnding ending = app::Run(debugger::theDebugger, options.files);
    platform::StopTerminal();
    if (ending.settingsError != 0) {
        // The settings of this run are lost: say so where the user sees it.
        std::fprintf(stderr, "z80model: the settings were not saved: %s: %s\n",
                     files::ConfigFileName.c_str(), std::strerror(ending.settingsError));
        return 1;
    }
    // Ended by Ctrl-C. Row 25 said so on the program's own screen, which is gone
    // now; the status is the one a shell gives a program that SIGINT ended.
    if (ending.ending == app::Ending::Terminated) {
        std::printf("Program terminated by user\n");
        return 130;
    }
    return 0;
}
