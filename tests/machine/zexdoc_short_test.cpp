// A few quick ZEXDOC load tests: a smoke run that the sanitizer build also does,
// through Step and through the batch loop, which must agree to the clock state.
#include <gtest/gtest.h>

#include "machine/batch.h"
#include "machine/executor.h"
#include "machine/zexdoc_image.h"

namespace {

zexdoc::Image ShortImage() {
    zexdoc::Image image;
    const std::string error =
        zexdoc::PrepareImage(zexdoc::DefaultDirectory(), zexdoc::Selection::Short, image);
    EXPECT_EQ(error, "");
    EXPECT_EQ(image.testCount, 6);
    return image;
}

}  // namespace

TEST(Zexdoc, ShortSelectionPasses) {
    SKIP_WITHOUT_EXERCISER();
    const zexdoc::Image image = ShortImage();
    const zexdoc::RunResult run = zexdoc::RunOnMachine(image);
    EXPECT_EQ(zexdoc::CountOk(run.output), image.testCount) << run.output;
    EXPECT_EQ(zexdoc::CountErrors(run.output), 0) << run.output;
}

TEST(Zexdoc, ShortSelectionThroughBatchesMatchesStep) {
    SKIP_WITHOUT_EXERCISER();
    const zexdoc::Image image = ShortImage();
    const zexdoc::RunResult stepped = zexdoc::RunOnMachine(image);
    // 1: every instruction its own batch; 7: batches end at odd places; 256: a free run.
    for (const uint32_t size : {1u, 7u, 256u}) {
        const zexdoc::RunResult batched = zexdoc::RunBatchesOnMachine(image, size);
        EXPECT_EQ(batched.output, stepped.output) << size;
        EXPECT_EQ(batched.steps, stepped.steps) << size;
        EXPECT_EQ(batched.tStates, stepped.tStates) << size;
    }
}

// The build says which dispatch this binary's batch loop was meant to have.
TEST(Zexdoc, BatchLoopDispatchIsTheOneBuilt) {
#if defined(Z80_EXPECT_SWITCH_DISPATCH) || !defined(__GNUC__)
    EXPECT_FALSE(machine::ThreadedDispatch());
#else
    EXPECT_TRUE(machine::ThreadedDispatch());
#endif
}

// A few quick ZEXALL tests of undocumented forms on the silicon processor, for
// the same smoke run; the documented processor refuses their first opcode.
TEST(Zexdoc, SiliconShortSelectionPassesAndIsRefusedByDefault) {
    SKIP_WITHOUT_EXERCISER(zexdoc::Program::Zexall);
    zexdoc::Image image;
    const std::string error = zexdoc::PrepareImage(
        zexdoc::DefaultDirectory(), zexdoc::Selection::SiliconShort, image, zexdoc::Program::Zexall);
    ASSERT_EQ(error, "");
    ASSERT_EQ(image.testCount, 5);
    machine::processorMode = machine::Mode::Silicon;
    const zexdoc::RunResult run = zexdoc::RunOnMachine(image);
    // The batch loop runs the silicon processor as Step does.
    for (const uint32_t size : {1u, 7u, 256u}) {
        const zexdoc::RunResult batched = zexdoc::RunBatchesOnMachine(image, size);
        EXPECT_EQ(batched.output, run.output) << size;
        EXPECT_EQ(batched.steps, run.steps) << size;
        EXPECT_EQ(batched.tStates, run.tStates) << size;
    }
    machine::processorMode = machine::Mode::Documented;
    EXPECT_EQ(zexdoc::CountOk(run.output), image.testCount) << run.output;
    EXPECT_EQ(zexdoc::CountErrors(run.output), 0) << run.output;

    const zexdoc::RunResult refused = zexdoc::RunOnMachine(image);
    EXPECT_NE(refused.output.find("undefined opcode"), std::string::npos) << refused.output;
}
