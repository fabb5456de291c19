#include "app/options.h"

namespace app {

StartOptions ParseStartOptions(const std::vector<std::string>& parameters) {
    StartOptions options;
    bool onlyFiles = false;
    for (const std::string& p : parameters) {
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
