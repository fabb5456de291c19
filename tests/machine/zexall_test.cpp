// The silicon processor against both exercisers with every one of their 67
// tests: zexall.com checks flag bits 3 and 5 too, zexdoc.com as it stands masks
// them out. Both must print OK throughout, with the step and clock-state totals
// recorded for this set-up (each repetition of a block instruction is a step).
#include <gtest/gtest.h>

#include "machine/executor.h"
#include "machine/zexdoc_image.h"

namespace {

constexpr uint64_t EverySteps = 5'764'169'610u;
constexpr uint64_t EveryStates = 46'734'977'142u;

void RunEveryTest(zexdoc::Program program, bool batched = false) {
    zexdoc::Image image;
    const std::string error = zexdoc::PrepareImage(
        zexdoc::DefaultDirectory(), zexdoc::Selection::Every, image, program);
    ASSERT_EQ(error, "");
    ASSERT_EQ(image.testCount, 67);
    machine::processorMode = machine::Mode::Silicon;
    const zexdoc::RunResult run =
        batched ? zexdoc::RunBatchesOnMachine(image) : zexdoc::RunOnMachine(image);
    machine::processorMode = machine::Mode::Documented;
    std::cout << run.output << "\nsteps " << run.steps << ", clock states " << run.tStates << "\n";
    EXPECT_EQ(zexdoc::CountOk(run.output), 67) << run.output;
    EXPECT_EQ(zexdoc::CountErrors(run.output), 0) << run.output;
    EXPECT_EQ(run.steps, EverySteps);
    EXPECT_EQ(run.tStates, EveryStates);
}

}  // namespace

TEST(SiliconExerciser, ZexallPassesEveryTestWithExactTotals) {
    SKIP_WITHOUT_EXERCISER(zexdoc::Program::Zexall);
    RunEveryTest(zexdoc::Program::Zexall);
}

TEST(SiliconExerciser, UnpatchedZexdocPassesEveryTestWithExactTotals) {
    SKIP_WITHOUT_EXERCISER();
    RunEveryTest(zexdoc::Program::Zexdoc);
}

// A free run's way: batches of the batch loop, Step for what they hand back.
TEST(SiliconExerciser, ZexallThroughTheBatchLoopGivesTheSameTotals) {
    SKIP_WITHOUT_EXERCISER(zexdoc::Program::Zexall);
    RunEveryTest(zexdoc::Program::Zexall, true);
}
