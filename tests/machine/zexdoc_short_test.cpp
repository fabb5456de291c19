// A few quick ZEXDOC load tests: a smoke run that the sanitizer build also does.
#include <gtest/gtest.h>

#include "machine/executor.h"
#include "machine/zexdoc_image.h"

TEST(Zexdoc, ShortSelectionPasses) {
    zexdoc::Image image;
    const std::string error =
        zexdoc::PrepareImage(zexdoc::DefaultDirectory(), zexdoc::Selection::Short, image);
    ASSERT_EQ(error, "");
    ASSERT_EQ(image.testCount, 6);
    const zexdoc::RunResult run = zexdoc::RunOnMachine(image);
    EXPECT_EQ(zexdoc::CountOk(run.output), image.testCount) << run.output;
    EXPECT_EQ(zexdoc::CountErrors(run.output), 0) << run.output;
}

// A few quick ZEXALL tests of undocumented forms on the silicon processor, for
// the same smoke run; the documented processor refuses their first opcode.
TEST(Zexdoc, SiliconShortSelectionPassesAndIsRefusedByDefault) {
    zexdoc::Image image;
    const std::string error = zexdoc::PrepareImage(
        zexdoc::DefaultDirectory(), zexdoc::Selection::SiliconShort, image, zexdoc::Program::Zexall);
    ASSERT_EQ(error, "");
    ASSERT_EQ(image.testCount, 5);
    machine::processorMode = machine::Mode::Silicon;
    const zexdoc::RunResult run = zexdoc::RunOnMachine(image);
    machine::processorMode = machine::Mode::Documented;
    EXPECT_EQ(zexdoc::CountOk(run.output), image.testCount) << run.output;
    EXPECT_EQ(zexdoc::CountErrors(run.output), 0) << run.output;

    const zexdoc::RunResult refused = zexdoc::RunOnMachine(image);
    EXPECT_NE(refused.output.find("undefined opcode"), std::string::npos) << refused.output;
}
