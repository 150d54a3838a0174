#include "SendWorkerFixture.h"

#include "delivery/RouteOutcome.h"
#include "queue/SentReferences.h"

#include "TestRoute.h"

#include <filesystem>

namespace quillon::test {
namespace {

// The references a route got for a message stay with its archived record: after a restart, and after
// an earlier record of the archive was deleted (which shifts every position after it).
TEST_F(SendWorkerTest, TheReferencesOfASentMessageSurviveARestartAndTheDeletionOfOthers)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Script({RouteOutcome::Sent({"G1"}), RouteOutcome::Sent({"F1", "F2"}), RouteOutcome::Sent()});
    for (const char* number : {"4600001", "4600002", "4600003"}) {
        SmsRecord sms = message(number, 0, m_now);
        sms.provider = "Prova";
        m_queue.Add(sms);
    }
    run();
    ASSERT_EQ(m_queue.Count(List::Archive), 3u);
    const std::string refFile = m_data.path() + "/" + SentReferences::kFileName;
    EXPECT_NE(readAll(refFile).find("\tref=F1\tref=F2\t"), std::string::npos);

    const Position first = m_queue.Positions(List::Archive).front();
    ASSERT_TRUE(m_queue.Remove(List::Archive, first));
    ASSERT_TRUE(m_queue.Save());
    EXPECT_EQ(readAll(refFile).find("G1"), std::string::npos) << "the deleted record's entry went";

    SmsQueue reloaded(m_data.path());
    reloaded.Load();
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    reloaded.ForEach(List::Archive, [&](Position, const SmsRecord& sms) {
        const std::optional<SentReferences::Entry> entry = reloaded.References().Find(sms);
        shown.emplace_back(sms.recipient.numero, entry ? entry->references : std::vector<std::string>{});
        if (entry) {
            EXPECT_EQ(entry->route, "Prova");
        }
    });
    EXPECT_EQ(shown, (decltype(shown){{"4600002", {"F1", "F2"}}, {"4600003", {}}}));
}

// What a route reports of its messages reaches their archived records and the page, after a send and
// after the run's end.
TEST_F(SendWorkerTest, DeliveryReportsOfARouteReachTheArchiveAndThePage)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Script({RouteOutcome::Sent({"11", "12"})});
    SmsRecord sms = message("4700001", 0, m_now);
    sms.provider = "Prova";
    m_queue.Add(sms);
    run();
    phone.Report({{"11", DeliveryReport::State::Delivered, m_now + 5, ""},
                  {"12", DeliveryReport::State::Delivered, m_now + 9, ""},
                  {"99", DeliveryReport::State::Failed, m_now, "sconosciuto"}});
    SmsRecord next = message("4700002", 0, m_now);
    next.provider = "Prova";
    m_queue.Add(next);
    run();
    const std::optional<SmsRecord> archived =
        m_queue.Copy(List::Archive, m_queue.Positions(List::Archive).front());
    ASSERT_TRUE(archived);
    const auto entry = m_queue.References().Find(*archived);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->reports[0] && entry->reports[1]);
    EXPECT_EQ(entry->reports[1]->time, m_now + 9);
    EXPECT_EQ(m_observer.delivered.load(), 2);
    EXPECT_EQ(m_observer.notDelivered.load(), 0) << "a report of no message of ours counts for nothing";
}

// A route that can only say it handed the message on (a phone that never reports) has that kept with the
// sent message, references or not, across a restart.
TEST_F(SendWorkerTest, WhatARouteSaysOfASentMessagesWayIsKeptWithIt)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    RouteOutcome handed = RouteOutcome::Sent();
    handed.sentNote = "Consegnato al telefono";
    phone.Script({handed});
    SmsRecord sms = message("4800001", 0, m_now);
    sms.provider = "Prova";
    m_queue.Add(sms);
    run();
    SmsQueue reloaded(m_data.path());
    reloaded.Load();
    const auto archived = reloaded.Copy(List::Archive, reloaded.Positions(List::Archive).front());
    ASSERT_TRUE(archived);
    const auto entry = reloaded.References().Find(*archived);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->note, "Consegnato al telefono");
    EXPECT_TRUE(entry->references.empty());
}

// A side file that cannot be written (a folder in its place) loses the references, not the message.
TEST_F(SendWorkerTest, ReferencesThatCannotBeKeptDoNotFailTheMessage)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    std::filesystem::create_directory(m_data.path() + "/" + SentReferences::kFileName);
    SmsRecord sms = message("4700001", 0, m_now);
    sms.provider = "Prova";
    m_queue.Add(sms);
    run();
    EXPECT_EQ(list(List::Archive), (std::vector<Pair>{{"4700001", SmsRecord::Sent}}));
    EXPECT_EQ(m_observer.starting("notice"), std::vector<std::string>{});
    EXPECT_EQ(m_observer.starting("tray").back(), "tray idle");
}

} // namespace
} // namespace quillon::test
