// The whole ZEXDOC run: every documented test and the six stand-ins must print
// OK, and the step and clock-state totals must match the figures recorded for
// this set-up (a repeating block instruction is one step).
#include <gtest/gtest.h>

#include "machine/zexdoc_image.h"

namespace {

void ExpectFullRun(const zexdoc::RunResult& run) {
    std::cout << run.output << "\nsteps " << run.steps << ", clock states " << run.tStates << "\n";
    EXPECT_EQ(zexdoc::CountOk(run.output), 64) << run.output;
    EXPECT_EQ(zexdoc::CountErrors(run.output), 0) << run.output;
    EXPECT_EQ(run.steps, 4'452'521'527u);
    EXPECT_EQ(run.tStates, 36'112'537'777u);
}

zexdoc::Image FullImage() {
    zexdoc::Image image;
    const std::string error =
        zexdoc::PrepareImage(zexdoc::DefaultDirectory(), zexdoc::Selection::Full, image);
    EXPECT_EQ(error, "");
    EXPECT_EQ(image.testCount, 64);
    return image;
}

}  // namespace

TEST(Zexdoc, FullRunPassesWithExactTotals) {
    SKIP_WITHOUT_EXERCISER();
    ExpectFullRun(zexdoc::RunOnMachine(FullImage()));
}

// The free run's path: batches of 256 with Step for what they hand back.
TEST(Zexdoc, FullRunThroughBatchesPassesWithExactTotals) {
    SKIP_WITHOUT_EXERCISER();
    ExpectFullRun(zexdoc::RunBatchesOnMachine(FullImage()));
}
