// The real-window cases' entry: a run in which no case passed and some were
// skipped (as every case is where no X server can be started) ends with the
// status ctest reads as skipped, so a machine without Xvfb never shows them
// as passed.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) return 77;
    return status;
}
