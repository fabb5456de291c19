#include "files/config_record.h"

#include <istream>
#include <ostream>
#include <string>
#include <system_error>

#include "files/settings.h"
#include "platform/file_io.h"

namespace files {

namespace {

// Lengths and kinds are the two things later code trusts without looking; a
// damaged or foreign file must not break either.
void MendRecord(ConfigRecord& record) {
    record.pickerDirectory.ClampLength();
    record.programFileName.ClampLength();
    record.searchText.ClampLength();
    for (auto& text : record.toolSettings.programs) text.ClampLength();
    record.toolSettings.loadExtension.ClampLength();
    for (int k = 0; k < BreakConditionCount; ++k) record.breakConditions[k].kind = BreakKindOf(k);
}

std::string CurrentDirectoryMask() {
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    if (error) dir.clear();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + "*.*";
}

// A flag byte keeps its value while it says what the setting says: a file may
// hold any non-zero byte for "on".
void PutFlag(uint8_t& field, bool on) {
    if ((field != 0) != on) field = on ? 1 : 0;
}

template <std::size_t Capacity>
void PutText(ConfigText<Capacity>& field, const std::string& text) {
    if (field.View() != text) field.Set(text);
}

}  // namespace

ConfigRecord DefaultConfigRecord() {
    ConfigRecord record{};
    record.unused162 = 2;
    record.unused173 = 0xFFFF;
    record.breakConditions = DefaultBreakConditions();
    return record;
}

Settings SettingsFromRecord(const ConfigRecord& record) {
    Settings s;
    s.stepDelay = record.stepDelay != 0;
    s.picker.wide = record.pickerWide != 0;
    s.picker.directoryMask = std::string(record.pickerDirectory.View());
    s.programFileName = std::string(record.programFileName.View());
    s.programEditField = record.programEditField;
    s.blocks = {.fillCode = record.fillCode,
                .fillStart = record.fillStart,
                .fillEnd = record.fillEnd,
                .moveStart = record.moveStart,
                .moveEnd = record.moveEnd,
                .moveDestination = record.moveDestination,
                .searchText = std::string(record.searchText.View())};
    s.breakConditions = record.breakConditions;
    for (std::size_t k = 0; k < s.tools.programs.size(); ++k)
        s.tools.programs[k] = std::string(record.toolSettings.programs[k].View());
    s.tools.loadExtension = std::string(record.toolSettings.loadExtension.View());
    s.carried = record;
    return s;
}

ConfigRecord RecordFromSettings(const Settings& s) {
    ConfigRecord record = s.carried;
    PutFlag(record.stepDelay, s.stepDelay);
    PutFlag(record.pickerWide, s.picker.wide);
    PutText(record.pickerDirectory, s.picker.directoryMask);
    PutText(record.programFileName, s.programFileName);
    record.programEditField = s.programEditField;
    record.fillCode = s.blocks.fillCode;
    record.fillStart = s.blocks.fillStart;
    record.fillEnd = s.blocks.fillEnd;
    record.moveStart = s.blocks.moveStart;
    record.moveEnd = s.blocks.moveEnd;
    record.moveDestination = s.blocks.moveDestination;
    PutText(record.searchText, s.blocks.searchText);
    record.breakConditions = s.breakConditions;
    for (std::size_t k = 0; k < s.tools.programs.size(); ++k)
        PutText(record.toolSettings.programs[k], s.tools.programs[k]);
    PutText(record.toolSettings.loadExtension, s.tools.loadExtension);
    return record;
}

bool ReadConfigRecord(std::istream& in) {
    ConfigRecord record = RecordFromSettings(settings);
    in.read(reinterpret_cast<char*>(&record), ConfigRecordSize);
    const bool whole = in.gcount() == static_cast<std::streamsize>(ConfigRecordSize);
    MendRecord(record);
    settings = SettingsFromRecord(record);
    return whole;
}

bool WriteConfigRecord(std::ostream& out) {
    const ConfigRecord record = RecordFromSettings(settings);
    out.write(reinterpret_cast<const char*>(&record), ConfigRecordSize);
    out.flush();
    return out.good();
}

bool ReadConfigFile(const std::filesystem::path& path) {
    configRead = false;
    // A FIFO or a device of that name would hang the start on a blank screen.
    platform::InputFile in(path.string());
    if (!in.IsOpen()) return false;
    configRead = ReadConfigRecord(in.Stream());
    return configRead;
}

platform::SaveResult WriteConfigFile(std::string_view pickerDirectoryMask,
                                     const std::filesystem::path& path) {
    settings.picker.directoryMask = std::string(pickerDirectoryMask);
    return platform::SaveFile(path.string(), platform::Backup::none,
                              [](std::ostream& out) { return WriteConfigRecord(out); });
}

void SetConfigDefaults(bool keepProgramFileName) {
    const std::string programFileName = settings.programFileName;
    settings = Settings{};
    settings.picker.directoryMask = CurrentDirectoryMask();
    if (keepProgramFileName) settings.programFileName = programFileName;
    // The editor and the assembler are chosen from the machine's own programs
    // once the settings are settled (the tools know which ones there are).
}

void SettleConfigAtStartUp(bool commandLineFileNamed) {
    if (!configRead) SetConfigDefaults(commandLineFileNamed);
    settings.stepDelay = true;
}

}  // namespace files
