#include "machine/zexdoc_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "machine/batch.h"
#include "machine/executor.h"
#include "machine/machine_state.h"

namespace zexdoc {

namespace {

constexpr uint16_t LoadAddress = 0x0100;
constexpr int MessageOffset = 65;
constexpr int BaseOffset = 1;
constexpr int IncrementOffset = 21;
constexpr int CrcOffset = 61;
constexpr uint16_t StandInArea = 0xA000;
constexpr int StandInStride = 0x80;

// These exercise opcodes the Z80 documentation does not define, which the
// executor refuses; they are dropped from the table.
const char* const Undocumented[] = {
    "aluop a,<ixh,ixl,iyh,iyl>",
    "<inc,dec> ixh",
    "<inc,dec> ixl",
    "<inc,dec> iyh",
    "<inc,dec> iyl",
    "ld <ixh,ixl,iyh,iyl>,nn",
    "ld <bcdexya>,<bcdexya>",
    "shf/rot <b,c,d,e,h,l,(hl),a>",
    "shf/rot (<ix,iy>+1)",
};

// The documented shifts of the last two, narrowed so that SLL is left out.
struct StandIn {
    const char* copyOf;
    int instructionByte;
    uint8_t base;
    uint8_t increment;
    uint8_t crc[4];
};
const StandIn StandIns[] = {
    {"shf/rot <b,c,d,e,h,l,(hl),a>", 1, 0x00, 0x1F, {0x87, 0x23, 0x72, 0xE3}},
    {"shf/rot <b,c,d,e,h,l,(hl),a>", 1, 0x20, 0x0F, {0x92, 0xA2, 0x7C, 0x41}},
    {"shf/rot <b,c,d,e,h,l,(hl),a>", 1, 0x38, 0x07, {0xF8, 0x99, 0x6E, 0x6A}},
    {"shf/rot (<ix,iy>+1)", 3, 0x06, 0x18, {0x80, 0x05, 0x3A, 0xED}},
    {"shf/rot (<ix,iy>+1)", 3, 0x26, 0x08, {0x32, 0x5E, 0x16, 0x8D}},
    {"shf/rot (<ix,iy>+1)", 3, 0x3E, 0x00, {0xC4, 0xB1, 0x76, 0xC2}},
};

// Quick load tests for the short selection.
const char* const ShortSet[] = {
    "ld <bc,de>,(nnnn)", "ld hl,(nnnn)",     "ld (nnnn),<bc,de>",
    "ld <ix,iy>,nnnn",   "ld a,(<ix,iy>+1)", "ld (<ix,iy>+1),a",
};

// Quick tests of what only the silicon processor has.
const char* const SiliconShortSet[] = {
    "ld <ixh,ixl,iyh,iyl>,nn", "<inc,dec> ixh", "<inc,dec> iyl", "bit n,(<ix,iy>+1)",
    "ld <bc,de>,(nnnn)",
};

uint16_t Word(const Image& image, int a) {
    return static_cast<uint16_t>(image.bytes[a & 0xFFFF] | image.bytes[(a + 1) & 0xFFFF] << 8);
}

// The descriptor's message up to the padding dots.
std::string Name(const Image& image, uint16_t descriptor) {
    std::string text;
    for (int a = descriptor + MessageOffset; image.bytes[a & 0xFFFF] != '$'; ++a)
        text += static_cast<char>(image.bytes[a & 0xFFFF]);
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

template <typename List>
bool Contains(const List& list, const std::string& name) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* entry) { return name == entry; });
}

}  // namespace

std::string DefaultDirectory() {
    return ZEXDOC_DIR;
}

std::string MissingExerciser(Program program) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) return "";
    const std::string path =
        DefaultDirectory() + (program == Program::Zexall ? "/zexall.com" : "/zexdoc.com");
    if (std::ifstream(path, std::ios::binary)) return "";
    return "no exerciser image at " + path +
           " (not part of the repository; configure with -DZ80_ZEXDOC_DIR=FOLDER)";
}

std::string PrepareImage(const std::string& directory, Selection selection, Image& image,
                         Program exerciser) {
    const std::string path =
        directory + (exerciser == Program::Zexall ? "/zexall.com" : "/zexdoc.com");
    std::ifstream file(path, std::ios::binary);
    if (!file) return "cannot open " + path + " (the zexdoc folder belongs beside the repository)";
    const std::vector<char> program((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (program.empty() || program.size() > 0xF000 - LoadAddress) return "bad size: " + path;
    image.bytes.fill(0);
    std::memcpy(&image.bytes[LoadAddress], program.data(), program.size());
    image.bytes[0x0005] = 0xC9;  // the CP/M entry answers with RET
    image.bytes[0x0006] = 0x00;  // and its address word gives the stack top
    image.bytes[0x0007] = 0xF0;

    // ld hl,tests / ld a,(hl) / inc hl / or (hl)
    int table = -1;
    for (size_t k = 0; k + 6 <= program.size(); ++k) {
        const auto* p = reinterpret_cast<const uint8_t*>(&program[k]);
        if (p[0] == 0x21 && p[3] == 0x7E && p[4] == 0x23 && p[5] == 0xB6) {
            table = p[1] | p[2] << 8;
            break;
        }
    }
    if (table < 0) return "test table not found in " + path;

    std::vector<uint16_t> kept;
    std::vector<uint16_t> all;
    for (int a = table; Word(image, a) != 0; a += 2) all.push_back(Word(image, a));
    for (uint16_t descriptor : all) {
        const std::string name = Name(image, descriptor);
        const bool documentedOnly = selection == Selection::Full || selection == Selection::Short;
        if (documentedOnly && Contains(Undocumented, name)) continue;
        if (selection == Selection::Short && !Contains(ShortSet, name)) continue;
        if (selection == Selection::SiliconShort && !Contains(SiliconShortSet, name)) continue;
        kept.push_back(descriptor);
    }
    if (selection == Selection::Full) {
        int slot = 0;
        for (const StandIn& s : StandIns) {
            const auto original = std::find_if(
                all.begin(), all.end(), [&](uint16_t d) { return Name(image, d) == s.copyOf; });
            if (original == all.end()) return std::string("descriptor missing: ") + s.copyOf;
            const int copy = StandInArea + StandInStride * slot++;
            std::memcpy(&image.bytes[copy], &image.bytes[*original], StandInStride);
            image.bytes[copy + BaseOffset + s.instructionByte] = s.base;
            image.bytes[copy + IncrementOffset + s.instructionByte] = s.increment;
            std::memcpy(&image.bytes[copy + CrcOffset], s.crc, 4);
            kept.push_back(static_cast<uint16_t>(copy));
        }
    }
    if (kept.size() > all.size() + 1) return "test table too small";
    int a = table;
    for (uint16_t descriptor : kept) {
        image.bytes[a++] = static_cast<uint8_t>(descriptor);
        image.bytes[a++] = static_cast<uint8_t>(descriptor >> 8);
    }
    image.bytes[a++] = 0;
    image.bytes[a] = 0;
    image.testCount = static_cast<int>(kept.size());
    return "";
}

RunResult RunOnMachine(const Image& image) {
    using namespace machine;
    InitialiseMachine();
    for (int a = 0; a < 0x10000; ++a) WriteByte(static_cast<uint16_t>(a), image.bytes[a]);
    theMachine.machineState.pc = LoadAddress;
    theMachine.machineState.intLine = false;  // it runs DI ... EI around every test
    RunResult result;
    TStateCounter lastCount = theMachine.tStateCounter;
    for (;;) {
        const uint16_t pc = theMachine.machineState.pc;
        if (pc == 0x0000) break;
        if (pc == 0x0005) ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, result.output);
        Step();
        ++result.steps;
        result.tStates += theMachine.tStateCounter - lastCount;
        lastCount = theMachine.tStateCounter;
        if (theMachine.runStatus.undefinedOpcode) {
            result.output += "\nundefined opcode\n";
            break;
        }
    }
    return result;
}

RunResult RunBatchesOnMachine(const Image& image, uint32_t batchSize) {
    using namespace machine;
    InitialiseMachine();
    for (int a = 0; a < 0x10000; ++a) WriteByte(static_cast<uint16_t>(a), image.bytes[a]);
    theMachine.machineState.pc = LoadAddress;
    theMachine.machineState.intLine = false;
    SetBreakpoint(0x0000, true);
    SetBreakpoint(0x0005, true);
    const StopConditions none;
    RunResult result;
    const TStateCounter start = theMachine.tStateCounter;
    for (;;) {
        const uint16_t pc = theMachine.machineState.pc;
        if (pc == 0x0000) break;
        if (pc == 0x0005) ConsoleCall(Regs().c, Regs().e, PairDE(), ReadByte, result.output);
        const BatchResult batch = RunBatch(batchSize, none);
        result.steps += batch.steps;
        if (batch.stop == BatchStop::SlowPath) {
            Step();
            ++result.steps;
        }
        if (theMachine.runStatus.undefinedOpcode) {
            result.output += "\nundefined opcode\n";
            break;
        }
    }
    result.tStates = theMachine.tStateCounter - start;
    return result;
}

static int CountWord(const std::string& output, const std::string& word) {
    int n = 0;
    for (size_t pos = 0; (pos = output.find(word, pos)) != std::string::npos; pos += word.size())
        ++n;
    return n;
}

int CountOk(const std::string& output) {
    return CountWord(output, "OK");
}
int CountErrors(const std::string& output) {
    return CountWord(output, "ERROR");
}

}  // namespace zexdoc
