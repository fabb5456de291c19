// The command line's options, apart from the program file they may name.
#pragma once

#include <string>
#include <vector>

namespace app {

enum class StartAction { debugger, keyDiagnostic, help, version, unknownOption };

struct StartOptions {
    StartAction action = StartAction::debugger;
    std::vector<std::string> files;  // the parameters that are no options
    std::string unknown;             // the option that was not understood
    std::string problem;             // what is wrong with it, when it is known
    bool silicon = false;            // --silicon: start with the silicon processor
    std::vector<std::string> symbolFiles;  // --sym FILE, repeatable
};

// --keys, -h/--help, -V/--version, --silicon and --sym FILE (or --sym=FILE),
// wherever they stand; "--" makes every
// parameter after it a file name (so "-prog.hex" can be opened). Any other
// parameter that starts with "-" is an unknown option: never a file name.
StartOptions ParseStartOptions(const std::vector<std::string>& parameters);

}  // namespace app
