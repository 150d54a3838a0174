#include "SmsQueueFixture.h"

#include "queue/SmsListFile.h"

#include <algorithm>
#include <cstring>

namespace quillon::test {
namespace {

// The data cut after every byte, read whole and read a few bytes at a time through a small window.
TEST(SmsListFileTest, DataCutAtEveryByteGivesTheRecordsBeforeTheCutAndReportsTheDamage)
{
    const std::vector<SmsRecord> recs = threeRecords();
    const std::string whole = fileOf(recs);
    const std::vector<size_t> ends = recordEnds(recs);
    ASSERT_EQ(ends.back(), whole.size());
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string_view data = std::string_view(whole).substr(0, cut);
        const size_t n = wholeRecordsBefore(ends, cut);
        std::vector<std::string> got;
        const bool complete =
            SmsListFile::Read(data, [&](SmsRecord&& sms) { got.push_back(sms.recipient.nome); });
        EXPECT_EQ(complete, cut == whole.size()) << cut;

        std::vector<std::string> piecewise;
        size_t at = 0;
        auto source = [&](char* buf, size_t max) -> ssize_t {
            const size_t take = std::min<size_t>({max, 7, data.size() - at});
            std::memcpy(buf, data.data() + at, take);
            at += take;
            return static_cast<ssize_t>(take);
        };
        const auto result = SmsListFile::Read(
            source, [&](SmsRecord&& sms) { piecewise.push_back(sms.recipient.nome); }, 16);
        EXPECT_EQ(result, cut == whole.size() ? SmsListFile::Result::Complete : SmsListFile::Result::Damaged)
            << cut;

        ASSERT_EQ(got.size(), n) << cut;
        EXPECT_EQ(piecewise, got) << cut;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(got[i], recs[i].recipient.nome) << cut;
    }
}

TEST(SmsListFileTest, AReadErrorIsNotDamage)
{
    const std::string whole = fileOf(threeRecords());
    bool first = true;
    auto source = [&](char* buf, size_t max) -> ssize_t {
        if (!first)
            return -1;
        first = false;
        const size_t take = std::min<size_t>(max, 100);
        std::memcpy(buf, whole.data(), take);
        return static_cast<ssize_t>(take);
    };
    EXPECT_EQ(SmsListFile::Read(
                  source, [](SmsRecord&&) {}, 64),
              SmsListFile::Result::ReadError);
}

} // namespace
} // namespace quillon::test
