// Start-kill-restart trials against the real program, sending to the gateway and through the modem
// route to a fake modem. The suite runs a few for each; by hand:
//   QUILLON_CRASH_TRIALS=100 build/tests/crash/crash_tests
// QUILLON_CRASH_SEED sets the first trial's seed (trial i uses seed + i), QUILLON_CRASH_DELAY_MS the
// peer's delay before each answer; --gtest_filter='Modem*' or 'Gateway*' runs one peer's trials. A
// failing trial prints the line that replays it alone.
#include "CrashTrial.h"
#include "TrialVerdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

// Totals over every trial of the run for each peer, printed at the end.
struct Totals
{
    int trials = 0;
    int failed = 0;
    int duplicates = 0;
    int trialsWithDuplicates = 0;
};

struct Summary
{
    std::mutex mutex;
    std::map<std::string, Totals> byPeer;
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
        for (const auto& [peer, t] : summary().byPeer)
            std::printf("[crash trials] %s: %d trials from seed %llu: %d failed; %d with messages sent more "
                        "than once, %d such messages in all\n",
                        peer.c_str(), t.trials, static_cast<unsigned long long>(firstSeed()), t.failed,
                        t.trialsWithDuplicates, t.duplicates);
    }
};

const ::testing::Environment* const kSummary = ::testing::AddGlobalTestEnvironment(new SummaryPrinter);

struct Trial
{
    CrashTrial::Peer peer;
    int index;
};

class QueueCrashTrial : public ::testing::TestWithParam<Trial>
{
};

TEST_P(QueueCrashTrial, KilledRunLeavesEveryMessageSentOnceOrHeldBack)
{
    CrashTrial::Settings settings;
    settings.program = QUILLON_PROGRAM;
    settings.peer = GetParam().peer;
    settings.answerDelayMs = static_cast<int>(environmentNumber("QUILLON_CRASH_DELAY_MS", 5));
    const uint64_t seed = firstSeed() + static_cast<uint64_t>(GetParam().index);

    const TrialRecord record = CrashTrial(settings).run(seed);
    const TrialVerdict verdict(record);
    const std::string kill = record.killAtPrompt ? " at the next part's prompt"
                                                 : " + " + std::to_string(record.killDelayMs) + " ms";
    const std::string prompt = record.leftAtPrompt ? "; the phone left at the prompt, " +
                                                         std::to_string(record.promptsCancelled) + " ESC"
                                                   : "";
    std::printf("[crash trial] %s, seed %llu: kill after %d requests%s; run 1 made %zu requests, run 2 %zu "
                "(%s%s)%s; %d messages sent more than once\n",
                record.peer.c_str(), static_cast<unsigned long long>(seed), record.killAfter, kill.c_str(),
                record.firstRun.size(), record.secondRun.size(), record.secondRunEnd.c_str(),
                record.secondRunEndedByItself ? ", by itself" : "", prompt.c_str(), verdict.duplicates());
    {
        Summary& s = summary();
        std::lock_guard lock(s.mutex);
        Totals& t = s.byPeer[record.peer];
        ++t.trials;
        t.failed += verdict.passed() ? 0 : 1;
        t.duplicates += verdict.duplicates();
        t.trialsWithDuplicates += verdict.duplicates() > 0 ? 1 : 0;
    }
    const char* suite = GetParam().peer == CrashTrial::Peer::Modem ? "Modem" : "Gateway";
    EXPECT_TRUE(verdict.passed()) << record.peer << " trial with seed " << seed
                                  << " (replay: QUILLON_CRASH_SEED=" << seed
                                  << " QUILLON_CRASH_TRIALS=1 crash_tests --gtest_filter='" << suite
                                  << "/*')\n"
                                  << verdict.report(8)
                                  << (record.programLog.empty() ? ""
                                                                : "program output:\n" + record.programLog);
}

std::vector<Trial> trials(CrashTrial::Peer peer)
{
    std::vector<Trial> out;
    for (int i = 0; i < trialCount(); ++i)
        out.push_back({peer, i});
    return out;
}

std::string trialName(const ::testing::TestParamInfo<Trial>& info)
{
    return "seed_" + std::to_string(firstSeed() + static_cast<uint64_t>(info.param.index));
}

INSTANTIATE_TEST_SUITE_P(Gateway, QueueCrashTrial, ::testing::ValuesIn(trials(CrashTrial::Peer::Gateway)),
                         trialName);
// The route opens the line once a run: a kill leaves the phone wherever the dialogue stood, the prompt
// of a part included, and the restarted program must bring it back.
INSTANTIATE_TEST_SUITE_P(Modem, QueueCrashTrial, ::testing::ValuesIn(trials(CrashTrial::Peer::Modem)),
                         trialName);

} // namespace
} // namespace quillon::test
