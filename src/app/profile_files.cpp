#include "app/profile_files.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <filesystem>
#include <ostream>

#include "debugger/profile_report.h"
#include "files/program_files.h"
#include "files/source_map.h"
#include "platform/file_io.h"

namespace app {

namespace {

constexpr uint16_t CpmBdosEntry = 0x0005;

bool IsListing(const std::string& file) {
    return files::ProgramKindOf(file) == files::ProgramKind::assemblerListing;
}

// The listing's source lines, with each source named as a path from here:
// the listing names them as the assembler was given them, from its folder.
bool ReadSources(const std::string& listing, files::SourceMap& map, std::vector<std::string>& names) {
    platform::InputFile in(listing);
    if (!in.IsOpen()) return false;
    const std::filesystem::path path(listing);
    map.ReadListing(in.Stream(), path.stem().string() + ".asm");
    const std::filesystem::path folder = path.parent_path();
    names.clear();
    for (const std::string& name : map.Files()) {
        const std::filesystem::path source(name);
        names.push_back(source.is_absolute() || folder.empty() ? name : (folder / source).string());
    }
    return true;
}

// The data directives of the assemblers the loader reads listings of.
bool IsDataDirective(std::string word) {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* d : {"db", "dw", "ds", "defb", "defw", "defs", "defm", "dm", ".db", ".dw",
                          ".ds", ".byte", ".word", ".ascii", ".asciz"})
        if (word == d) return true;
    return false;
}

// Which lines of each source hold data: a data directive after an optional
// label. The sources are read once, as the listing named them.
class DataLines {
  public:
    explicit DataLines(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            std::vector<bool>& data = files_.emplace_back();
            platform::InputFile in(name);
            if (!in.IsOpen()) continue;
            std::string line;
            while (std::getline(in.Stream(), line)) data.push_back(HoldsData(line));
        }
    }
    bool operator()(int file, int line) const {
        if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return false;
        const std::vector<bool>& data = files_[static_cast<std::size_t>(file)];
        return line >= 1 && static_cast<std::size_t>(line) <= data.size() &&
               data[static_cast<std::size_t>(line - 1)];
    }

  private:
    static bool HoldsData(const std::string& line) {
        const std::string code = line.substr(0, line.find(';'));
        std::istringstream words(code);
        std::string first, second;
        words >> first >> second;
        if (first.empty()) return false;
        // A label stands in the first column, or ends with a colon.
        const bool labelled = first.back() == ':' || !std::isspace(static_cast<unsigned char>(code[0]));
        return IsDataDirective(labelled ? second : first);
    }
    std::vector<std::vector<bool>> files_;
};

bool Save(const std::string& option, const std::string& path, const std::string& text,
          std::string& error) {
    const platform::SaveResult saved =
        platform::SaveFile(path, platform::Backup::none, [&](std::ostream& out) {
            out << text;
            out.flush();
            return static_cast<bool>(out);
        });
    if (saved) return true;
    error = option + " " + path + ": " + std::strerror(saved.error);
    return false;
}

}  // namespace

bool WantsProfile(const RunOptions& o) {
    return !o.profileFile.empty() || !o.coverageFile.empty() || !o.coverageMapFile.empty();
}

std::vector<std::string> ListingSources(const std::string& program) {
    files::SourceMap map;
    std::vector<std::string> names;
    if (!IsListing(program) || !ReadSources(program, map, names)) names.clear();
    return names;
}

bool CoverageSourceReady(const RunOptions& o, std::string& error) {
    if (o.coverageFile.empty()) return true;
    files::SourceMap map;
    std::vector<std::string> names;
    if (!IsListing(o.file) || !ReadSources(o.file, map, names) || map.Empty()) {
        error = "--coverage needs a listing (.lst) that maps code to source lines; "
                "--coverage-map lists the executed addresses of any program";
        return false;
    }
    return true;
}

bool WriteProfileFiles(const RunOptions& o, const debugger::Profile& profile,
                       const z80text::SymbolTable& labels, uint16_t entry, bool cpm,
                       std::string& error) {
    files::SourceMap map;
    std::vector<std::string> names;
    const bool mapped = IsListing(o.file) && ReadSources(o.file, map, names) && !map.Empty();
    if (!o.profileFile.empty()) {
        debugger::ProfileLayout layout = debugger::LayoutOfLabels(labels, entry);
        if (cpm) layout.fixed.push_back({CpmBdosEntry, 1, "BDOS"});
        const debugger::RoutineTable routines = debugger::RoutinesOf(profile, layout);
        const std::string text = debugger::CallgrindText(profile, routines, o.file,
                                                         mapped ? &map : nullptr, names);
        if (!Save("--profile", o.profileFile, text, error)) return false;
    }
    if (!o.coverageFile.empty() && mapped &&
        !Save("--coverage", o.coverageFile,
              debugger::LcovText(profile, map, names, DataLines(names)), error))
        return false;
    if (!o.coverageMapFile.empty() &&
        !Save("--coverage-map", o.coverageMapFile, debugger::CoverageMapText(profile), error))
        return false;
    return true;
}

}  // namespace app
