// Start-kill-restart trials against the real program. The suite runs a few; by hand:
//   QUILLON_CRASH_TRIALS=100 build/tests/crash/crash_tests
// QUILLON_CRASH_SEED sets the first trial's seed (trial i uses seed + i), QUILLON_CRASH_DELAY_MS the
// gateway's delay before each answer. A failing trial prints the line that replays it alone.
#include "CrashTrial.h"
#include "TrialVerdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quillon::test {
namespace {

constexpr uint64_t kDefaultSeed = 20261216;

long environmentNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    return end && *end == '\0' && number >= 0 ? number : fallback;
}

int trialCount()
{
    return static_cast<int>(environmentNumber("QUILLON_CRASH_TRIALS", 10));
}

uint64_t firstSeed()
{
    return static_cast<uint64_t>(environmentNumber("QUILLON_CRASH_SEED", static_cast<long>(kDefaultSeed)));
}

// Totals over every trial of the run, printed at the end.
struct Summary
{
    std::mutex mutex;
    int trials = 0;
    int failed = 0;
    int duplicates = 0;
    int trialsWithDuplicates = 0;
};

Summary& summary()
{
    static Summary s;
    return s;
}

class SummaryPrinter : public ::testing::Environment
{
public:
    void TearDown() override
    {
        Summary& s = summary();
        if (s.trials == 0)
            return;
        std::printf(
            "[crash trials] %d trials from seed %llu: %d failed; %d with messages sent more than once, "
            "%d such messages in all\n",
            s.trials, static_cast<unsigned long long>(firstSeed()), s.failed, s.trialsWithDuplicates,
            s.duplicates);
    }
};

const ::testing::Environment* const kSummary = ::testing::AddGlobalTestEnvironment(new SummaryPrinter);

class QueueCrashTrial : public ::testing::TestWithParam<int>
{
};

TEST_P(QueueCrashTrial, KilledRunLeavesEveryMessageSentOnceOrHeldBack)
{
    CrashTrial::Settings settings;
    settings.program = QUILLON_PROGRAM;
    settings.answerDelayMs = static_cast<int>(environmentNumber("QUILLON_CRASH_DELAY_MS", 5));
    const uint64_t seed = firstSeed() + static_cast<uint64_t>(GetParam());

    const TrialRecord record = CrashTrial(settings).run(seed);
    const TrialVerdict verdict(record);
    std::printf("[crash trial] seed %llu: kill after %d requests + %d ms; run 1 made %zu requests, run 2 %zu "
                "(%s%s); %d messages sent more than once\n",
                static_cast<unsigned long long>(seed), record.killAfter, record.killDelayMs,
                record.firstRun.size(), record.secondRun.size(), record.secondRunEnd.c_str(),
                record.secondRunEndedByItself ? ", by itself" : "", verdict.duplicates());
    {
        Summary& s = summary();
        std::lock_guard lock(s.mutex);
        ++s.trials;
        s.failed += verdict.passed() ? 0 : 1;
        s.duplicates += verdict.duplicates();
        s.trialsWithDuplicates += verdict.duplicates() > 0 ? 1 : 0;
    }
    EXPECT_TRUE(verdict.passed()) << "trial with seed " << seed << " (replay: QUILLON_CRASH_SEED=" << seed
                                  << " QUILLON_CRASH_TRIALS=1)\n"
                                  << verdict.report(8)
                                  << (record.programLog.empty() ? ""
                                                                : "program output:\n" + record.programLog);
}

INSTANTIATE_TEST_SUITE_P(Trials, QueueCrashTrial, ::testing::Range(0, trialCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "seed_" + std::to_string(firstSeed() + static_cast<uint64_t>(info.param));
                         });

} // namespace
} // namespace quillon::test
