// The judge of the crash trials, on made-up trials: a harness that passes everything would hide the
// very faults the trials are for.
#include "TrialVerdict.h"

#include "message/SmsRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::test {
namespace {

// Five messages; run 1 sent 0, 1, 2 and was killed with 2 on the wire; run 2 sent 3 and 4.
TrialRecord cleanTrial(bool onWireArchived)
{
    TrialRecord r;
    r.messageCount = 5;
    r.firstRun = {{1, 0, {}}, {2, 1, {}}, {3, 2, {}}};
    r.secondRun = {{4, 3, {}}, {5, 4, {}}};
    r.afterKill.archive = {0, 1};
    r.afterRestart.archive = {0, 1, 3, 4};
    if (onWireArchived) {
        r.afterKill.archive.push_back(2);
        r.afterRestart.archive = {0, 1, 2, 3, 4};
    } else {
        r.afterKill.queue = {
            {2, SmsRecord::Disabled, true}, {3, SmsRecord::Waiting, false}, {4, SmsRecord::Waiting, false}};
        r.afterRestart.queue = {{2, SmsRecord::Disabled, false}};
    }
    return r;
}

struct Case
{
    const char* name;
    void (*spoil)(TrialRecord&);
    const char* expectedKind; // nullptr: the trial passes
    const char* expectedLine;
    int duplicates;
};

const Case kCases[] = {
    {"clean", [](TrialRecord&) {}, nullptr, nullptr, 0},
    {"on-wire message sent again after the restart",
     [](TrialRecord& r) {
         r.secondRun.insert(r.secondRun.begin(), {4, 2, {}});
         r.afterRestart.queue.clear();
         r.afterRestart.archive = {0, 1, 2, 3, 4};
     },
     "messages sent more than once", "message 002 sent 2 times (run 1: 1 #3; run 2: 1 #4)", 1},
    {"accepted message not on disk at the kill",
     [](TrialRecord& r) {
         r.afterKill.archive = {0};
         r.afterKill.queue.insert(r.afterKill.queue.begin(), {1, SmsRecord::Waiting, false});
     },
     "accepted messages not on disk at the kill", "message 001 (run 1 request #2)", 0},
    {"on-wire message comes back waiting",
     [](TrialRecord& r) { r.afterKill.queue[0].state = SmsRecord::Waiting; },
     "the message on the wire at the kill comes back able to go out again", "message 002 loads as waiting",
     0},
    {"on-wire message without the mark", [](TrialRecord& r) { r.afterKill.queue[0].interrupted = false; },
     "the message on the wire at the kill is not marked as interrupted", "message 002", 0},
    {"message lost", [](TrialRecord& r) { std::erase(r.afterRestart.archive, 4); }, "messages lost",
     "message 004", 0},
    {"message archived twice", [](TrialRecord& r) { r.afterRestart.archive.push_back(1); },
     "messages archived more than once", "message 001 is 2 times in the archive", 0},
    {"another message held back",
     [](TrialRecord& r) {
         r.afterRestart.queue.push_back({4, SmsRecord::Disabled, false});
         std::erase(r.afterRestart.archive, 4);
     },
     "messages disabled without being on the wire at the kill", "message 004", 0},
    {"message left waiting",
     [](TrialRecord& r) {
         r.afterRestart.queue.push_back({4, SmsRecord::Waiting, false});
         std::erase(r.afterRestart.archive, 4);
     },
     "messages left in the queue", "message 004 is still waiting", 0},
    {"archived without a request", [](TrialRecord& r) { r.secondRun.pop_back(); },
     "messages archived without reaching the peer", "message 004", 0},
    {"request the peer found wrong", [](TrialRecord& r) { r.secondRun[0].flaw = "to +393475550099"; },
     "requests the peer found wrong", "run 2 request #4 for message 003: to +393475550099", 0},
    {"request the peer refused",
     [](TrialRecord& r) {
         r.refusals.push_back("part 4: +CMS ERROR: 304: AT+CMGS=20 but the TPDU has 19 octets");
     },
     "requests the peer refused", "part 4: +CMS ERROR: 304", 0},
    {"temporary file of a save left behind",
     [](TrialRecord& r) { r.afterRestart.leftovers.push_back("codaSMS.dat.Xa91kP"); },
     "files left by a save the kill cut short, still there after the restart", "codaSMS.dat.Xa91kP", 0},
    {"program stuck", [](TrialRecord& r) { r.harnessFaults.push_back("run 2 stuck"); },
     "the runs did not go as planned", "run 2 stuck", 0},
};

TEST(TrialVerdict, JudgesMadeUpTrials)
{
    for (bool archived : {false, true}) {
        for (const Case& c : kCases) {
            if (archived && std::string(c.name).find("on-wire") != std::string::npos)
                continue; // those spoil the held-back record
            SCOPED_TRACE(std::string(c.name) + (archived ? ", on-wire message archived" : ""));
            TrialRecord r = cleanTrial(archived);
            c.spoil(r);
            const TrialVerdict verdict(r);
            EXPECT_EQ(verdict.duplicates(), c.duplicates);
            if (!c.expectedKind) {
                EXPECT_TRUE(verdict.passed()) << verdict.report(10);
                continue;
            }
            ASSERT_TRUE(verdict.faults().count(c.expectedKind)) << verdict.report(10);
            const std::vector<std::string>& lines = verdict.faults().at(c.expectedKind);
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines[0].find(c.expectedLine), std::string::npos) << lines[0];
        }
    }
}

} // namespace
} // namespace quillon::test
