#include "queue/SentReferences.h"

#include "message/SmsRecord.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quillon {
namespace {

using test::readAll;
using test::TempDir;
using Refs = std::vector<std::string>;

SmsRecord archived(const std::string& number)
{
    SmsRecord sms;
    sms.time = 1700000000;
    sms.dueTime = 1700000000;
    sms.state = SmsRecord::Sent;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = number;
    sms.text = "Ciao " + number;
    return sms;
}

std::optional<Refs> referencesOf(const SentReferences& store, const SmsRecord& sms)
{
    const std::optional<SentReferences::Entry> entry = store.Find(sms);
    return entry ? std::optional<Refs>(entry->references) : std::nullopt;
}

size_t lineCount(const std::string& path)
{
    const std::string bytes = readAll(path);
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

class SentReferencesTest : public ::testing::Test
{
protected:
    TempDir m_data;
    const std::string m_path = m_data.file(SentReferences::kFileName);
};

// Every field of the key tells records apart; what may change after archiving (state, login) does not.
TEST(SentReferencesKeyTest, EachContentFieldChangesTheKeyTheOthersDoNot)
{
    const SmsRecord base = archived("1000001");
    const std::string key = SentReferences::KeyOf(base);
    const std::pair<const char*, std::function<void(SmsRecord&)>> differing[] = {
        {"time", [](SmsRecord& s) { s.time += 1; }},
        {"due time", [](SmsRecord& s) { s.dueTime += 1; }},
        {"country prefix", [](SmsRecord& s) { s.recipient.intpref = "41"; }},
        {"operator prefix", [](SmsRecord& s) { s.recipient.oppref = "348"; }},
        {"number", [](SmsRecord& s) { s.recipient.numero = "1000002"; }},
        {"header", [](SmsRecord& s) { s.header = "Avviso"; }},
        {"text", [](SmsRecord& s) { s.text += "!"; }},
        {"signature", [](SmsRecord& s) { s.signature = "Mario"; }},
        // The same bytes split differently between two fields.
        {"text moved into the header",
         [](SmsRecord& s) {
             s.header = "C";
             s.text = "iao 1000001";
         }},
    };
    for (const auto& [what, change] : differing) {
        SmsRecord other = base;
        change(other);
        EXPECT_NE(SentReferences::KeyOf(other), key) << what;
    }
    SmsRecord same = base;
    same.state = SmsRecord::Waiting;
    same.login = "mario";
    same.password = "segreta";
    same.provider = "Altro";
    EXPECT_EQ(SentReferences::KeyOf(same), key);
}

TEST(SentReferencesCleanTest, ARouteAnswerBecomesOneShortPrintableText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"F12", "F12"},
        {"F1\r\nsent\tkey=x", "F1 sent key=x"},
        {"\t  F2 \n", "F2"},
        {std::string("a\0b\x7F"
                     "c",
                     5),
         "a b c"},
        {"\x80 1\xE8", "\x80 1\xE8"}, // Windows-1252 letters stay
        {std::string(100, 'x'), std::string(SentReferences::kLongestValue, 'x')},
        {"\n\t", ""},
    };
    for (const auto& [answer, cleaned] : cases)
        EXPECT_EQ(SentReferences::Clean(answer), cleaned) << answer;
}

// A route's answer with line breaks and tabs cannot add lines or fields of its own.
TEST_F(SentReferencesTest, AReferenceWithLineBreaksOrTabsStaysOnItsOwnLine)
{
    const SmsRecord sms = archived("1000001");
    {
        SentReferences store(m_path);
        ASSERT_TRUE(store.Add(sms, "Prova", {"F1\nsent\tkey=falsa", "F2\tref=F3"}));
        EXPECT_EQ(referencesOf(store, sms), (Refs{"F1 sent key=falsa", "F2 ref=F3"}));
    }
    EXPECT_EQ(lineCount(m_path), 1u);
    struct stat st = {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const SentReferences reloaded(m_path);
    const std::optional<SentReferences::Entry> entry = reloaded.Find(sms);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->route, "Prova");
    EXPECT_EQ(entry->references, (Refs{"F1 sent key=falsa", "F2 ref=F3"}));
}

// A line cut short by a crash and garbage are passed over; neither hides the lines around it, nor one
// appended after them, and compaction leaves only whole lines of live records.
TEST_F(SentReferencesTest, DamagedLinesArePassedOverAndDroppedByCompaction)
{
    const SmsRecord a = archived("1000001"), b = archived("1000002"), c = archived("1000003");
    {
        SentReferences store(m_path);
        ASSERT_TRUE(store.Add(a, "Prova", {"A1"}));
        ASSERT_TRUE(store.Add(b, "Prova", {"B1", "B2"}));
    }
    const std::string whole = readAll(m_path);
    const std::string lineOfA = whole.substr(0, whole.find('\n'));
    std::string forged = lineOfA;
    forged.replace(forged.find("ref=A1"), 6, "ref=XX"); // its check no longer holds
    const std::string lineOfC = [&] {
        TempDir other;
        SentReferences scratch(other.file(SentReferences::kFileName));
        scratch.Add(c, "Prova", {"C0"});
        return readAll(other.file(SentReferences::kFileName));
    }();
    test::writeAll(m_path,
                   whole + "rumore\tkey=1\n" + forged + "\n" + "\n" + lineOfC.substr(0, lineOfC.size() / 2));
    {
        SentReferences store(m_path);
        EXPECT_EQ(referencesOf(store, a), Refs{"A1"});
        EXPECT_EQ(referencesOf(store, b), (Refs{"B1", "B2"}));
        EXPECT_EQ(referencesOf(store, c), std::nullopt);
        ASSERT_TRUE(store.Add(c, "Prova", {"C1"}));
    }
    {
        SentReferences store(m_path);
        EXPECT_EQ(referencesOf(store, c), Refs{"C1"});
        ASSERT_TRUE(store.Compact({SentReferences::KeyOf(a), SentReferences::KeyOf(c)}));
        EXPECT_EQ(referencesOf(store, b), std::nullopt);
        EXPECT_EQ(referencesOf(store, a), Refs{"A1"});
    }
    EXPECT_EQ(lineCount(m_path), 2u);
    const SentReferences reloaded(m_path);
    EXPECT_EQ(referencesOf(reloaded, a), Refs{"A1"});
    EXPECT_EQ(referencesOf(reloaded, b), std::nullopt);
    EXPECT_EQ(referencesOf(reloaded, c), Refs{"C1"});
}

// A report finds the latest message its route sent with that reference, survives a reload, and goes
// when it is older than the days kept.
TEST_F(SentReferencesTest, DeliveryReportsReachTheirMessageByRouteAndReference)
{
    int64_t now = 1700000000;
    const auto at = [&] { return now; };
    const SmsRecord older = archived("1111111"), newer = archived("2222222"), other = archived("3333333");
    {
        SentReferences store(m_path);
        store.SetNow(at);
        ASSERT_TRUE(store.Add(older, "Modem GSM", {"7"}));
        ASSERT_TRUE(store.Add(other, "Servizio", {"7"}));
        ASSERT_TRUE(store.Add(newer, "Modem GSM", {"7", "8"})); // the modem's references went round
        EXPECT_TRUE(store.AddReport("Modem GSM", {"8", DeliveryReport::State::Delivered, now - 60, ""}));
        EXPECT_TRUE(store.AddReport("Modem GSM",
                                    {"7", DeliveryReport::State::Failed, now - 30, "Numero inesistente"}));
        EXPECT_FALSE(store.AddReport("Modem GSM", {"9", DeliveryReport::State::Delivered, now, ""}));
    }
    SentReferences reread(m_path);
    reread.SetNow(at);
    const auto entry = reread.Find(newer);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->reports.size(), 2u);
    ASSERT_TRUE(entry->reports[0] && entry->reports[1]);
    EXPECT_EQ(entry->reports[0]->state, DeliveryReport::State::Failed);
    EXPECT_EQ(entry->reports[0]->reason, "Numero inesistente");
    EXPECT_EQ(entry->reports[1]->state, DeliveryReport::State::Delivered);
    EXPECT_EQ(entry->reports[1]->time, now - 60);
    EXPECT_FALSE(reread.Find(older)->reports[0]) << "the older message with that reference is not the one";
    EXPECT_FALSE(reread.Find(other)->reports[0]) << "nor another route's";

    now += int64_t{SentReferences::kReportDays} * 86400;
    SentReferences later(m_path);
    later.SetNow(at);
    EXPECT_FALSE(later.Find(newer)->reports[0]) << "older than the days kept";
    ASSERT_TRUE(later.Compact({SentReferences::KeyOf(newer)}));
    EXPECT_EQ(readAll(m_path).find("report"), std::string::npos);
    EXPECT_EQ(later.Find(newer)->references, (Refs{"7", "8"}));
}

} // namespace
} // namespace quillon
