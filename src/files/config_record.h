// The configuration record: how "Config.z80" holds the settings and remembered
// parameters that survive from one run to the next (settings.h). The record is
// the file, byte for byte, so its layout is fixed here with every offset pinned
// below; the program itself works on the settings, which are read from it at
// start-up and written into it at exit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "platform/file_io.h"

namespace files {

// A 16-bit word as the file holds it, low byte first. Every member of the record is
// made of bytes, so the record has the file's layout on any host without packing,
// and no misaligned reference to a word can ever be formed.
struct FileWord {
    uint8_t low;
    uint8_t high;

    constexpr FileWord() = default;
    constexpr FileWord(uint16_t w)  // NOLINT: used as a plain uint16_t on purpose
        : low(static_cast<uint8_t>(w)), high(static_cast<uint8_t>(w >> 8)) {}
    constexpr operator uint16_t() const { return static_cast<uint16_t>(low | high << 8); }
};

// A length byte followed by Capacity character bytes; only the first `length`
// of them count, the rest is left over from earlier contents.
template <std::size_t Capacity>
struct ConfigText {
    static_assert(Capacity <= 255);
    uint8_t length;
    std::array<char, Capacity> chars;

    // A damaged file may carry a length above the capacity; never read past the field.
    std::string_view View() const { return {chars.data(), length <= Capacity ? length : Capacity}; }
    // Cut to the capacity; the unused tail is zeroed so written files are reproducible.
    void Set(std::string_view text) {
        const std::size_t n = text.size() < Capacity ? text.size() : Capacity;
        length = static_cast<uint8_t>(n);
        chars.fill(0);
        for (std::size_t k = 0; k < n; ++k) chars[k] = text[k];
    }
    void ClampLength() {
        if (length > Capacity) length = static_cast<uint8_t>(Capacity);
    }
};

// One register condition of the stop test.
struct BreakCondition {
    uint8_t enabled;  // 0 off, 1 on
    uint8_t kind;     // BreakByte or BreakWord, fixed by the entry's index
    FileWord value;   // a byte condition compares the low byte
};

constexpr uint8_t BreakByte = 0;
constexpr uint8_t BreakWord = 1;
constexpr int BreakConditionCount = 11;
// Entries 0-7 test F, A, C, B, E, D, L, H; entries 8-10 test SP, IX, IY.
constexpr int FirstWordCondition = 8;
constexpr uint8_t BreakKindOf(int index) {
    return index >= FirstWordCondition ? BreakWord : BreakByte;
}

using BreakConditionTable = std::array<BreakCondition, BreakConditionCount>;

// Every condition off at 0000, each with the kind its index fixes.
constexpr BreakConditionTable DefaultBreakConditions() {
    BreakConditionTable table{};
    for (int k = 0; k < BreakConditionCount; ++k)
        table[static_cast<std::size_t>(k)] = {.enabled = 0, .kind = BreakKindOf(k), .value = 0};
    return table;
}

// The six edit-and-compile settings: source file, editor, assembler, linker,
// further object files, and the extension of the file that Load reads.
struct ToolSettingsRecord {
    std::array<ConfigText<79>, 5> programs;  // 0 source ... 4 object files
    ConfigText<16> loadExtension;            // setting 5
};
constexpr int ToolSettingCount = 6;

struct ConfigRecord {
    uint8_t stepDelay;  // forced on at every start, whatever the file holds
    uint8_t pickerWide;
    ConfigText<79> pickerDirectory;
    ConfigText<79> programFileName;
    uint8_t unused162;  // carried from file to file; nothing reads it
    uint8_t programEditField;
    uint8_t fillCode;
    FileWord unused165;
    FileWord fillStart;
    FileWord fillEnd;
    FileWord unused171;
    FileWord unused173;
    FileWord unused175;
    FileWord moveStart;
    FileWord moveEnd;
    FileWord moveDestination;
    ConfigText<80> searchText;
    BreakConditionTable breakConditions;
    ToolSettingsRecord toolSettings;
};

constexpr std::size_t ConfigRecordSize = 725;
static_assert(sizeof(ConfigRecord) == ConfigRecordSize);
static_assert(sizeof(BreakCondition) == 4);
static_assert(offsetof(ConfigRecord, pickerWide) == 1);
static_assert(offsetof(ConfigRecord, pickerDirectory) == 2);
static_assert(offsetof(ConfigRecord, programFileName) == 82);
static_assert(offsetof(ConfigRecord, unused162) == 162);
static_assert(offsetof(ConfigRecord, programEditField) == 163);
static_assert(offsetof(ConfigRecord, fillCode) == 164);
static_assert(offsetof(ConfigRecord, unused165) == 165);
static_assert(offsetof(ConfigRecord, fillStart) == 167);
static_assert(offsetof(ConfigRecord, fillEnd) == 169);
static_assert(offsetof(ConfigRecord, unused171) == 171);
static_assert(offsetof(ConfigRecord, unused173) == 173);
static_assert(offsetof(ConfigRecord, unused175) == 175);
static_assert(offsetof(ConfigRecord, moveStart) == 177);
static_assert(offsetof(ConfigRecord, moveEnd) == 179);
static_assert(offsetof(ConfigRecord, moveDestination) == 181);
static_assert(offsetof(ConfigRecord, searchText) == 183);
static_assert(offsetof(ConfigRecord, breakConditions) == 264);
static_assert(offsetof(ConfigRecord, toolSettings) == 308);
static_assert(offsetof(ConfigRecord, toolSettings) + offsetof(ToolSettingsRecord, loadExtension) ==
              708);

// The record a fresh machine writes: the default settings, and the values the
// unused fields have always had.
ConfigRecord DefaultConfigRecord();

struct Settings;
// The settings a record holds; the record itself is kept in them as carried.
Settings SettingsFromRecord(const ConfigRecord& record);
// The record of the settings: their carried record with every setting written
// over it. A text field whose setting is still the text it holds keeps its
// bytes, what lies past the text's end included.
ConfigRecord RecordFromSettings(const Settings& settings);

// True when the file was read whole at this start.
inline bool configRead = false;

// The bare name: looked for in the current directory, which the program never changes.
inline const std::filesystem::path ConfigFileName = "Config.z80";

// One record from the stream into the settings; false (and the settings partly
// overwritten) when the stream holds fewer than 725 bytes. Text lengths beyond
// their capacity are clamped and each condition gets the kind its index fixes.
bool ReadConfigRecord(std::istream& in);
// The record of the settings; false when the stream reports a failure.
bool WriteConfigRecord(std::ostream& out);

// Sets configRead: true only when a whole record was read and the file closed cleanly.
bool ReadConfigFile(const std::filesystem::path& path = ConfigFileName);
// Stores the picker's directory mask (cut to 79) and writes the record, through a
// link to the file it names. Fails (the file from before left as it was) when the
// name holds no regular file, the file is read-only, the file cannot be created or
// a write fails (full disk, I/O error); the result tells why, for the exit to say.
platform::SaveResult WriteConfigFile(std::string_view pickerDirectoryMask,
                                     const std::filesystem::path& path = ConfigFileName);
// Every setting to its default. The picker's directory becomes the current
// directory's mask; the program file name is emptied unless the command line
// named one.
void SetConfigDefaults(bool keepProgramFileName = false);
// The start-up's last word on the settings, after ReadConfigFile and the command
// line: defaults when nothing was read, and the step delay on in every case.
void SettleConfigAtStartUp(bool commandLineFileNamed);

}  // namespace files
