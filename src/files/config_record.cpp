#include "files/config_record.h"

#include <istream>
#include <ostream>
#include <string>
#include <system_error>

#include "platform/file_io.h"

namespace files {

namespace {

char* RecordBytes() {
    return reinterpret_cast<char*>(&config);
}

// Lengths and kinds are the two things later code trusts without looking; a
// damaged or foreign file must not break either.
void MendRecord() {
    config.pickerDirectory.ClampLength();
    config.programFileName.ClampLength();
    config.searchText.ClampLength();
    for (auto& text : config.toolSettings.programs) text.ClampLength();
    config.toolSettings.loadExtension.ClampLength();
    for (int k = 0; k < BreakConditionCount; ++k) config.breakConditions[k].kind = BreakKindOf(k);
}

std::string CurrentDirectoryMask() {
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    if (error) dir.clear();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + "*.*";
}

}  // namespace

bool ReadConfigRecord(std::istream& in) {
    in.read(RecordBytes(), ConfigRecordSize);
    const bool whole = in.gcount() == static_cast<std::streamsize>(ConfigRecordSize);
    MendRecord();
    return whole;
}

bool WriteConfigRecord(std::ostream& out) {
    out.write(RecordBytes(), ConfigRecordSize);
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
    config.pickerDirectory.Set(pickerDirectoryMask);
    return platform::SaveFile(path.string(), platform::Backup::none,
                              [](std::ostream& out) { return WriteConfigRecord(out); });
}

void SetConfigDefaults(bool keepProgramFileName) {
    const ConfigText<79> programFileName = config.programFileName;
    config = ConfigRecord{};
    config.stepDelay = 1;
    config.pickerWide = 1;
    config.pickerDirectory.Set(CurrentDirectoryMask());
    if (keepProgramFileName) config.programFileName = programFileName;
    config.unused162 = 2;
    config.programEditField = 1;
    config.fillCode = 0x00;
    config.unused165 = 0x0000;
    config.fillStart = 0x0000;
    config.fillEnd = 0xFFFF;
    config.unused171 = 0x0000;
    config.unused173 = 0xFFFF;
    config.unused175 = 0x0000;
    config.moveStart = 0x0000;
    config.moveEnd = 0xFFFF;
    config.moveDestination = 0x0000;
    for (int k = 0; k < BreakConditionCount; ++k) {
        config.breakConditions[k] = {.enabled = 0, .kind = BreakKindOf(k), .value = 0x0000};
    }
    // The editor and the assembler are chosen from the machine's own programs
    // once the record is settled (the tools know which ones there are).
    config.toolSettings.loadExtension.Set(".LST");
}

void SettleConfigAtStartUp(bool commandLineFileNamed) {
    if (!configRead) SetConfigDefaults(commandLineFileNamed);
    config.stepDelay = 1;
}

}  // namespace files
