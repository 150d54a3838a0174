#include "RunAllTests.h"

#include <gtest/gtest.h>

int quillon::test::runAllTests()
{
    const int result = RUN_ALL_TESTS();
    if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSkippedExitCode;
    return result;
}
