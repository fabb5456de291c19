// Sets up the ZEXDOC exerciser as a CP/M program in a 64 KB image, with its test
// table edited to the wanted selection, and runs it on this program's executor.
// The image set-up knows nothing of any CPU, so a benchmark can run the same
// image on another emulator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zexdoc {

// Full: every documented test plus the six stand-ins for the shift tests that
// include SLL. Short: a few quick load tests, for smoke runs. Every: the table
// as the file has it, all 67 tests (for the silicon processor). SiliconShort: a
// few quick tests of undocumented forms and flag bits 3 and 5, for smoke runs.
enum class Selection { Full, Short, Every, SiliconShort };

// The two exercisers: zexdoc.com masks flag bits 3 and 5 out of its checks,
// zexall.com checks every bit.
enum class Program { Zexdoc, Zexall };

struct Image {
    std::array<uint8_t, 65536> bytes{};
    int testCount = 0;  // tests left in the table
};

// Returns "" on success, else what went wrong (e.g. the file is missing).
std::string PrepareImage(const std::string& directory, Selection selection, Image& image,
                         Program program = Program::Zexdoc);

// The folder beside the repository that holds zexdoc.com, fixed by the build.
std::string DefaultDirectory();

// Why a test of the exerciser cannot run here: "" when the image is in the
// default folder, and also under CI=true, where a missing image must fail the
// test instead. A plain clone has no images (they are not part of the
// repository), and its suite skips these tests with this reason.
std::string MissingExerciser(Program program = Program::Zexdoc);

// The first line of a GoogleTest test that needs an exerciser image.
#define SKIP_WITHOUT_EXERCISER(...)                                                     \
    do {                                                                                \
        const std::string whyNot = ::zexdoc::MissingExerciser(__VA_ARGS__);             \
        if (!whyNot.empty()) GTEST_SKIP() << whyNot;                                    \
    } while (false)

// The CP/M console call at 0005: C = 2 prints E, C = 9 prints from DE up to "$".
template <typename ReadMemory>
void ConsoleCall(uint8_t c, uint8_t e, uint16_t de, ReadMemory read, std::string& output) {
    if (c == 2) output += static_cast<char>(e);
    if (c == 9)
        for (uint16_t a = de; read(a) != '$'; ++a) output += static_cast<char>(read(a));
}

struct RunResult {
    uint64_t steps = 0;
    uint64_t tStates = 0;
    std::string output;
};

// Loads the image into the machine and steps until the warm boot at 0000 on
// the processor chosen in machine::processorMode.
RunResult RunOnMachine(const Image& image);

// The same through the batch loop, as a free run does it: batches of up to
// batchSize instructions with breakpoints on 0000 and 0005 (the console call,
// answered between batches), Step for whatever a batch hands back.
RunResult RunBatchesOnMachine(const Image& image, uint32_t batchSize = 256);

// How many tests the output reports as "OK" and as "ERROR".
int CountOk(const std::string& output);
int CountErrors(const std::string& output);

}  // namespace zexdoc
