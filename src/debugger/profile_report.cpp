#include "debugger/profile_report.h"

#include <algorithm>
#include <map>
#include <set>

#include "machine/executor.h"
#include "z80text/symbol_table.h"

namespace debugger {

namespace {

std::string HexDigits(unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int k = digits - 1; k >= 0; --k, value >>= 4) text[static_cast<std::size_t>(k)] = Digits[value & 15];
    return text;
}

// A routine with no label is named by its address, as the listings write it.
std::string AddressName(uint16_t address) {
    return HexDigits(address, 4) + "h";
}

}  // namespace

std::optional<std::size_t> RoutineTable::IndexOf(uint16_t address) const {
    auto it = std::upper_bound(routines.begin(), routines.end(), address,
                               [](uint16_t a, const Routine& r) { return a < r.start; });
    if (it == routines.begin()) return std::nullopt;
    --it;
    if (address > it->end) return std::nullopt;
    return static_cast<std::size_t>(it - routines.begin());
}

ProfileLayout LayoutOfLabels(const z80text::SymbolTable& labels, uint16_t entry) {
    ProfileLayout layout;
    layout.entry = entry;
    for (int k = 0; k < labels.count; ++k) {
        const z80text::Symbol& s = labels.entries[static_cast<std::size_t>(k)];
        layout.labels.push_back({s.value, s.name});
    }
    return layout;
}

RoutineTable RoutinesOf(const Profile& profile, const ProfileLayout& layout) {
    // Where each routine starts, and its name; a fixed range ends where it says.
    std::map<uint16_t, std::string> starts;
    if (!layout.labels.empty()) {
        for (const NamedAddress& label : layout.labels) starts.emplace(label.address, label.name);
    } else {
        for (uint16_t target : profile.CallTargets()) starts.emplace(target, AddressName(target));
        starts.emplace(layout.entry, AddressName(layout.entry));
    }
    for (const FixedRoutine& f : layout.fixed) {
        starts[f.start] = f.name;
        const uint32_t after = uint32_t{f.start} + f.length;
        if (after <= 0xFFFF && !starts.contains(static_cast<uint16_t>(after)))
            starts.emplace(static_cast<uint16_t>(after), AddressName(static_cast<uint16_t>(after)));
    }
    // Code below the first start is a routine of its own from the lowest address that ran.
    for (uint32_t a = 0; a < (starts.empty() ? 0x10000u : starts.begin()->first); ++a) {
        const machine::AddressCost& c = profile.At(static_cast<uint16_t>(a));
        if (c.tStates || c.instructions) {
            starts.emplace(static_cast<uint16_t>(a), AddressName(static_cast<uint16_t>(a)));
            break;
        }
    }

    RoutineTable table;
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const auto next = std::next(it);
        Routine r;
        r.name = it->second;
        r.start = it->first;
        r.end = next == starts.end() ? 0xFFFF : static_cast<uint16_t>(next->first - 1);
        for (uint32_t a = r.start; a <= r.end; ++a) {
            const machine::AddressCost& c = profile.At(static_cast<uint16_t>(a));
            r.selfTStates += c.tStates;
            r.selfInstructions += c.instructions;
        }
        table.routines.push_back(std::move(r));
    }
    for (uint16_t target : profile.CallTargets()) {
        const auto k = table.IndexOf(target);
        if (!k) continue;
        const Profile::Entered e = profile.EnteredAt(target);
        Routine& r = table.routines[*k];
        r.calls += e.calls;
        r.inclusiveTStates += e.tStates;
        r.inclusiveInstructions += e.instructions;
    }
    // A routine nothing called: its own cost and its calls out.
    const std::vector<CallArc> arcs = profile.Arcs();
    for (std::size_t k = 0; k < table.routines.size(); ++k) {
        Routine& r = table.routines[k];
        if (r.calls) continue;
        r.inclusiveTStates = r.selfTStates;
        r.inclusiveInstructions = r.selfInstructions;
        for (const CallArc& arc : arcs) {
            if (table.IndexOf(arc.site) != k || table.IndexOf(arc.target) == k) continue;
            r.inclusiveTStates += arc.tStates;
            r.inclusiveInstructions += arc.instructions;
        }
    }
    std::erase_if(table.routines, [](const Routine& r) {
        return r.calls == 0 && r.selfTStates == 0 && r.selfInstructions == 0;
    });
    return table;
}

namespace {

// Positions in the callgrind file: the address and its source line (0 for none).
struct Place {
    int file = -1;  // index into the source names, -1: none
    int line = 0;
};

Place PlaceOf(const files::SourceMap* sources, uint16_t address) {
    if (!sources) return {};
    const auto at = sources->LocationOf(address);
    if (!at) return {};
    return {at->file, at->line};
}

std::string FileName(const std::vector<std::string>& names, int file) {
    if (file < 0 || static_cast<std::size_t>(file) >= names.size()) return "???";
    return names[static_cast<std::size_t>(file)];
}

std::string Position(uint16_t address, const Place& place) {
    return "0x" + HexDigits(address, 4) + " " + std::to_string(place.line);
}

}  // namespace

std::string CallgrindText(const Profile& profile, const RoutineTable& routines,
                          const std::string& command, const files::SourceMap* sources,
                          const std::vector<std::string>& sourceNames) {
    std::string out;
    out += "# callgrind format\n";
    out += "version: 1\n";
    out += "creator: z80model\n";
    out += "cmd: " + command + "\n";
    out += "positions: instr line\n";
    out += "event: T : Clock states\n";
    out += "event: Ir : Instructions\n";
    out += "events: T Ir\n";
    const machine::AddressCost total = profile.Total();
    out += "summary: " + std::to_string(total.tStates) + " " + std::to_string(total.instructions) + "\n";

    const std::vector<CallArc> arcs = profile.Arcs();
    for (std::size_t k = 0; k < routines.routines.size(); ++k) {
        const Routine& r = routines.routines[k];
        const Place home = PlaceOf(sources, r.start);
        // The routine's file: where its first mapped line is.
        int file = home.file;
        for (uint32_t a = r.start; file < 0 && a <= r.end; ++a)
            file = PlaceOf(sources, static_cast<uint16_t>(a)).file;
        out += "\nfl=" + FileName(sourceNames, file) + "\n";
        out += "fn=" + r.name + "\n";
        int shownFile = file;
        auto inFile = [&](const Place& p) {
            const int f = p.file < 0 ? file : p.file;
            if (f == shownFile) return;
            out += (f == file ? "fe=" : "fi=") + FileName(sourceNames, f) + "\n";
            shownFile = f;
        };
        bool any = false;
        for (uint32_t a = r.start; a <= r.end; ++a) {
            const auto address = static_cast<uint16_t>(a);
            const machine::AddressCost& c = profile.At(address);
            if (c.tStates == 0 && c.instructions == 0) continue;
            const Place p = PlaceOf(sources, address);
            inFile(p);
            out += Position(address, p) + " " + std::to_string(c.tStates) + " " +
                   std::to_string(c.instructions) + "\n";
            any = true;
        }
        // A routine only ever called and never run still needs a cost line.
        if (!any) out += Position(r.start, home) + " 0 0\n";
        for (const CallArc& arc : arcs) {
            if (routines.IndexOf(arc.site) != k) continue;
            const auto callee = routines.IndexOf(arc.target);
            if (!callee) continue;
            const Place site = PlaceOf(sources, arc.site);
            const Place target = PlaceOf(sources, arc.target);
            inFile(site);
            out += "cfl=" + FileName(sourceNames, target.file < 0 ? PlaceOf(sources, routines.routines[*callee].start).file : target.file) + "\n";
            out += "cfn=" + routines.routines[*callee].name + "\n";
            out += "calls=" + std::to_string(arc.calls) + " " + Position(arc.target, target) + "\n";
            out += Position(arc.site, site) + " " + std::to_string(arc.tStates) + " " +
                   std::to_string(arc.instructions) + "\n";
        }
    }
    out += "\ntotals: " + std::to_string(total.tStates) + " " + std::to_string(total.instructions) + "\n";
    return out;
}

std::string LcovText(const Profile& profile, const files::SourceMap& sources,
                     const std::vector<std::string>& sourceNames, const SourceLinePredicate& isData) {
    // Per file and line, the most times any instruction of its code ran.
    std::map<int, std::map<int, uint64_t>> lines;
    for (const files::CodeSpan& span : sources.Spans()) {
        if (isData && isData(span.file, span.line)) continue;
        uint64_t& count = lines[span.file][span.line];
        for (uint32_t a = span.address; a < uint32_t{span.address} + span.length && a <= 0xFFFF; ++a)
            count = std::max(count, profile.At(static_cast<uint16_t>(a)).instructions);
    }
    std::string out;
    for (const auto& [file, counts] : lines) {
        out += "TN:\n";
        out += "SF:" + FileName(sourceNames, file) + "\n";
        std::size_t hit = 0;
        for (const auto& [line, count] : counts) {
            out += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
            hit += count > 0;
        }
        out += "LF:" + std::to_string(counts.size()) + "\n";
        out += "LH:" + std::to_string(hit) + "\n";
        out += "end_of_record\n";
    }
    return out;
}

std::string CoverageMapText(const Profile& profile) {
    std::string out;
    int32_t first = -1;
    int32_t last = -1;  // the last byte of the range being built
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        if (profile.At(static_cast<uint16_t>(a)).instructions == 0) continue;
        const int32_t end =
            static_cast<int32_t>(std::min<uint32_t>(a + machine::InstructionLength(static_cast<uint16_t>(a)) - 1, 0xFFFF));
        if (first >= 0 && static_cast<int32_t>(a) <= last + 1) {
            last = std::max(last, end);
            continue;
        }
        if (first >= 0) out += HexDigits(static_cast<unsigned>(first), 4) + "-" + HexDigits(static_cast<unsigned>(last), 4) + "\n";
        first = static_cast<int32_t>(a);
        last = end;
    }
    if (first >= 0) out += HexDigits(static_cast<unsigned>(first), 4) + "-" + HexDigits(static_cast<unsigned>(last), 4) + "\n";
    return out;
}

}  // namespace debugger
