// The files a profiled headless run leaves: the callgrind profile (--profile),
// the lcov tracefile (--coverage) and the map of executed ranges
// (--coverage-map), written from the debugger's profile once the run ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "debugger/profile.h"
#include "z80text/symbol_table.h"

namespace app {

// Whether the run asked for any of them, and so must be profiled.
bool WantsProfile(const RunOptions& options);

// What --coverage reads the source lines from: the program's own listing.
// False with the message in error when the program is no listing or its
// listing maps no line (checked before the run, so a long run is not lost).
bool CoverageSourceReady(const RunOptions& options, std::string& error);

// The source files a listing names, as paths from here; none when the
// program is no listing or cannot be read.
std::vector<std::string> ListingSources(const std::string& program);

// Writes each file asked for. entry: where the run started (a routine of its
// own when there are no labels); cpm: the BDOS entry is a routine of its own.
// False with the first failure in error.
bool WriteProfileFiles(const RunOptions& options, const debugger::Profile& profile,
                       const z80text::SymbolTable& labels, uint16_t entry, bool cpm,
                       std::string& error);

}  // namespace app
