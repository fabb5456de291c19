#include "app/options.h"

namespace app {

StartOptions ParseStartOptions(const std::vector<std::string>& parameters) {
    StartOptions options;
    bool onlyFiles = false;
    for (std::size_t k = 0; k < parameters.size(); ++k) {
        const std::string& p = parameters[k];
        if (onlyFiles || p.size() < 2 || p[0] != '-') {
            options.files.push_back(p);
            continue;
        }
        StartAction action = StartAction::unknownOption;
        if (p == "--") {
            onlyFiles = true;
            continue;
        } else if (p == "--silicon") {
            // Not an action: it goes with the debugger (and with any other run).
            options.silicon = true;
            continue;
        } else if (p == "--sym" || p.starts_with("--sym=")) {
            if (p == "--sym" && k + 1 == parameters.size()) {
                options.action = StartAction::unknownOption;
                options.unknown = p;
                options.problem = "--sym needs the name of a symbol file after it";
                return options;
            }
            options.symbolFiles.push_back(p == "--sym" ? parameters[++k] : p.substr(6));
            continue;
        } else if (p == "--keys") {
            action = StartAction::keyDiagnostic;
        } else if (p == "-h" || p == "--help") {
            action = StartAction::help;
        } else if (p == "-V" || p == "--version") {
            action = StartAction::version;
        }
        // The first option decides; an unknown one anywhere is an error.
        if (action == StartAction::unknownOption) {
            options.action = action;
            options.unknown = p;
            return options;
        }
        if (options.action == StartAction::debugger) options.action = action;
    }
    return options;
}

}  // namespace app
