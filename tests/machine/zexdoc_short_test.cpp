// A few quick ZEXDOC load tests: a smoke run that the sanitizer build also does.
#include <gtest/gtest.h>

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
