// The options of `z80model --run`, as typed. Addresses stay text until the
// program and its labels are loaded, then ResolveRunOptions turns them into
// numbers; every error names the argument and says what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/run_exit.h"
#include "z80text/symbol_table.h"

namespace app {

// The fixed exit codes of the headless run, also listed in --help.
using debugger::RunExit;

// An argument as typed, with the option it came with, for error messages.
struct Typed {
    std::string option;  // "--until"
    std::string text;    // "done"
};

struct PortBytes {
    Typed port;
    std::vector<uint8_t> bytes;  // --in
    std::string file;            // --in-file: a path, or "-" for stdin
};

struct RegisterCheck {  // --set and --expect: NAME=VALUE
    Typed name;
    Typed value;
};

struct MemoryCheck {  // --poke and --expect-mem: ADDR=BYTES
    Typed address;
    std::vector<uint8_t> bytes;
};

struct RunOptions {
    std::string file;
    std::vector<std::string> symbolFiles;  // --sym: read after the program's own
    bool cpm = false;
    bool cpmImage = false;             // a CP/M program whatever its name
    std::vector<Typed> cpmDirs;        // [X:]DIR, the folder of a drive
    bool cpmText = false;              // CR LF printed as LF
    std::vector<std::string> cpmTail;  // after "--": the command tail
    bool tailGiven = false;            // "--" was there, even with nothing after it
    std::optional<Typed> pc, sp, call, until, countFrom, countTo;
    std::vector<Typed> breaks;
    std::vector<RegisterCheck> sets, expects;
    std::vector<MemoryCheck> pokes, expectMems;
    std::vector<std::pair<Typed, Typed>> dumps;  // START-END, both inclusive
    std::optional<uint64_t> maxSteps, maxTStates;
    std::vector<PortBytes> inputs;
    std::vector<Typed> outPorts;
    bool outLog = false;
    bool json = false;
    bool quiet = false;
    bool trace = false;
    std::string traceFile;
    std::string profileFile;      // --profile: callgrind format
    std::string coverageFile;     // --coverage: lcov tracefile, for a listing
    std::string coverageMapFile;  // --coverage-map: executed address ranges
    bool help = false;
    bool silicon = false;  // the silicon processor in place of the documented one
};

// The arguments after "--run". False with the message in error.
bool ParseRunOptions(const std::vector<std::string>& arguments, RunOptions& options,
                     std::string& error);

using z80text::ParseHexNumber;

// A label of the loaded program (in labels) or, when it is none, a hexadecimal
// number (ParseHexNumber). False with the message in error.
bool ResolveAddress(const z80text::SymbolTable& labels, const Typed& typed, uint16_t& address,
                    std::string& error);

// The help text of the run mode, with the exit codes.
const char* RunUsage();

}  // namespace app
