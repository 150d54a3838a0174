#include "RunAllTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex leftOutLock;
std::vector<std::string> leftOut;

} // namespace

void quillon::test::noteLeftOut(const std::string& what)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("(outside a case)");
    const std::string line = name + ": " + what;
    const std::lock_guard<std::mutex> hold(leftOutLock);
    // A case that leaves the same part out of several rows is named once.
    if (std::find(leftOut.begin(), leftOut.end(), line) == leftOut.end())
        leftOut.push_back(line);
}

int quillon::test::runAllTests()
{
    const int result = RUN_ALL_TESTS();
    const std::lock_guard<std::mutex> hold(leftOutLock);
    for (const std::string& line : leftOut)
        std::printf("[ LEFT OUT ] %s\n", line.c_str());
    std::fflush(stdout);
    if (result == 0 && (testing::UnitTest::GetInstance()->skipped_test_count() > 0 || !leftOut.empty()))
        return kSkippedExitCode;
    return result;
}
