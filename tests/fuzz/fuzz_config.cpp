// Arbitrary bytes as "Config.z80": every text field must stay inside the record,
// whatever its length byte says, and the record must write back whole.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "files/config_record.h"
#include "files/settings.h"

namespace {

volatile unsigned sink;

template <std::size_t Capacity>
void Touch(const files::ConfigText<Capacity>& text) {
    unsigned sum = 0;
    for (char c : text.View()) sum += static_cast<unsigned char>(c);
    if (text.View().size() > Capacity) __builtin_trap();
    sink = sink + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const bool whole = files::ReadConfigRecord(in);
    if (whole != (size >= files::ConfigRecordSize)) __builtin_trap();
    // The record the settings write back: every text inside its field.
    const files::ConfigRecord c = files::RecordFromSettings(files::settings);
    Touch(c.pickerDirectory);
    Touch(c.programFileName);
    Touch(c.searchText);
    for (const auto& text : c.toolSettings.programs) Touch(text);
    Touch(c.toolSettings.loadExtension);
    for (int k = 0; k < files::BreakConditionCount; ++k) {
        if (c.breakConditions[k].kind != files::BreakKindOf(k)) __builtin_trap();
    }
    std::ostringstream out;
    if (!files::WriteConfigRecord(out) || out.str().size() != files::ConfigRecordSize) {
        __builtin_trap();
    }
    return 0;
}
