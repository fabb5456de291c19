// A profile read by routine, and written in the formats people's viewers
// already read:
//   - callgrind's (callgrind_annotate, KCachegrind): clock states and
//     instructions per instruction address and source line, per routine, and
//     the call graph with each call site's inclusive cost;
//   - an lcov tracefile (genhtml): each source line with code, run or not, with
//     the times its code ran;
//   - a coverage map: the address ranges whose instructions ran, one a line.
//
// Routines are the program's labels, each running to the next label; with no
// labels, the addresses calls entered and the run's start. Named ranges of
// their own (CP/M's BDOS entry) come on top, whatever the labels say.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "debugger/profile.h"
#include "files/source_map.h"
#include "z80text/symbol_table.h"

namespace debugger {

struct NamedAddress {
    uint16_t address = 0;
    std::string name;
};

// A range with a name of its own, set apart from the routines around it.
struct FixedRoutine {
    uint16_t start = 0;
    uint16_t length = 1;
    std::string name;
};

struct Routine {
    std::string name;
    uint16_t start = 0;
    uint16_t end = 0;  // its last address
    uint64_t calls = 0;
    // Its own instructions.
    uint64_t selfTStates = 0;
    uint64_t selfInstructions = 0;
    // With all it called: the calls into it counted once however deep they
    // recurse, or, for a routine nothing called (the program's start), its own
    // cost and that of the calls it made.
    uint64_t inclusiveTStates = 0;
    uint64_t inclusiveInstructions = 0;
};

struct RoutineTable {
    // By start address; only those that ran or were called.
    std::vector<Routine> routines;
    // The routine an address lies in, if it is listed.
    std::optional<std::size_t> IndexOf(uint16_t address) const;
};

struct ProfileLayout {
    std::vector<NamedAddress> labels;  // none: routines are the call targets
    uint16_t entry = 0;                // where the run started
    std::vector<FixedRoutine> fixed;
};

// The routines named by the program's labels; entry: where the run started,
// for a program without labels.
ProfileLayout LayoutOfLabels(const z80text::SymbolTable& labels, uint16_t entry);

RoutineTable RoutinesOf(const Profile& profile, const ProfileLayout& layout);

// The callgrind file. command names the program in the header; sources, when
// given, maps addresses to the lines (sourceNames: the file names to write,
// indexed as sources->Files()).
std::string CallgrindText(const Profile& profile, const RoutineTable& routines,
                          const std::string& command, const files::SourceMap* sources,
                          const std::vector<std::string>& sourceNames);

// The lcov tracefile of the lines in sources; sourceNames as above (genhtml
// opens them, so they should be paths it can reach). isData, when given,
// tells the lines whose bytes are data, not code: they are left out, as they
// never run.
using SourceLinePredicate = std::function<bool(int file, int line)>;
std::string LcovText(const Profile& profile, const files::SourceMap& sources,
                     const std::vector<std::string>& sourceNames,
                     const SourceLinePredicate& isData = {});

// "0000-0012" per executed range, lowest first; an instruction covers its bytes.
std::string CoverageMapText(const Profile& profile);

}  // namespace debugger
