// The processor's registers, pairs, flags and control bits by the names the
// headless run accepts in --set and --expect and prints in its report, and the
// editor protocol shows, edits and evaluates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace debugger {

struct RegisterName {
    std::string_view name;  // as printed: "A", "HL", "AF'", "F.Z", "IM"
    int digits;             // hexadecimal digits of the value: 1 (a bit, IM), 2 or 4
    uint16_t maximum;       // the largest value it takes
    uint16_t (*read)();
    void (*write)(uint16_t value);
};

// By name, ignoring letter case; a primed register may also end in "_" instead
// of "'" (AF_ for AF'), for scripts where the quote is awkward. P and V are
// other names of F.PV.
std::optional<RegisterName> FindRegister(std::string_view name);

// Every name the report shows, in its order: the eight-bit registers, the pairs,
// the primed pairs, IX IY SP PC I R, IM, IFF1 IFF2, then the six flags.
int RegisterNameCount();
const RegisterName& RegisterNameAt(int index);

}  // namespace debugger
