// What the debugger keeps from one run to the next, in the types the program
// works with. Config.z80 holds them as the configuration record
// (config_record.h): the record is read into these at start-up and written
// from them at exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/config_record.h"

namespace files {

// The block operations' last parameters, offered again the next time.
struct BlockSettings {
    uint8_t fillCode = 0x00;
    uint16_t fillStart = 0x0000;
    uint16_t fillEnd = 0xFFFF;
    uint16_t moveStart = 0x0000;
    uint16_t moveEnd = 0xFFFF;
    uint16_t moveDestination = 0x0000;
    // The last search pattern as its hexadecimal digits, without blanks.
    std::string searchText;
};

// The file picker's view: its columns layout (wide) or the detail one, and
// the directory mask it shows.
struct PickerSettings {
    bool wide = true;
    std::string directoryMask;
};

// The six edit-and-compile settings: source file, editor, assembler, linker,
// further object files, and the extension of the file that Load reads.
struct ToolSettings {
    std::array<std::string, ToolSettingCount - 1> programs;  // 0 source ... 4 object files
    std::string loadExtension = ".LST";
};
// The longest values the record holds.
constexpr std::size_t ToolProgramLimit = 79;
constexpr std::size_t LoadExtensionLimit = 16;

struct Settings {
    // The pause between the steps of an N-step run; on at every start.
    bool stepDelay = true;
    PickerSettings picker;
    // The current program file's name as the record holds it (cp866, at most 79).
    std::string programFileName;
    // The field of the program window's line editor that takes the keys first.
    uint8_t programEditField = 1;
    BlockSettings blocks;
    BreakConditionTable breakConditions = DefaultBreakConditions();
    ToolSettings tools;
    // The record as Config.z80 held it (the defaults when none was read): what
    // no setting holds, the record's unused fields and whatever lies past the
    // end of each text, is written back from it, so that a file read and
    // written again with nothing changed is the same file, byte for byte.
    ConfigRecord carried = DefaultConfigRecord();
};

// The settings of this run.
inline Settings settings;

}  // namespace files
