#include "SendWorkerFixture.h"

#include "queue/PendingOrder.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>

namespace quillon::test {
namespace {

TEST_F(SendWorkerTest, RefusedSecondOfThreeFailsAloneTheOthersAreArchived)
{
    const Position first = queueNow("1000001");
    const Position second = queueNow("1000002");
    const Position third = queueNow("1000003");
    m_sim.setReply(2, GatewaySim::Reply::refuse());

    run();

    EXPECT_EQ(sentNumbers(), (std::vector<std::string>{"+393471000001", "+393471000002", "+393471000003"}));
    // The stored login signed every request.
    for (const auto& m : m_sim.messages()) {
        EXPECT_EQ(m.field("id"), "mario");
        EXPECT_TRUE(m.ticketValid);
    }
    EXPECT_EQ(list(List::Archive),
              (std::vector<Pair>{{"1000001", SmsRecord::Sent}, {"1000003", SmsRecord::Sent}}));
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"1000002", SmsRecord::Failed}}));
    EXPECT_EQ(m_options.howMany.load(), 7);

    // Failure sound once, tray failed, the failed record shows the red cross.
    EXPECT_EQ(m_sound.calls(), std::vector<std::string>{wave("failed.wav")});
    EXPECT_EQ(m_observer.starting("tray"), (std::vector<std::string>{"tray sending", "tray failed"}));
    EXPECT_EQ(m_observer.count("record " + RecordingObserver::id(second) + " 3"), 1);
    const auto moves = m_observer.starting("archive");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].rfind("archive " + RecordingObserver::id(first) + " ", 0), 0u);
    EXPECT_EQ(moves[1].rfind("archive " + RecordingObserver::id(third) + " ", 0), 0u);
    EXPECT_EQ(m_observer.events().back(), "buttons");

    // The failed record kept the stored login and its sending time; the file never holds the password.
    const std::optional<SmsRecord> failed = m_queue.Copy(List::Queue, second);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->login, "mario");
    EXPECT_EQ(failed->time, kStart);
    EXPECT_EQ(readAll(m_queue.FilePath(List::Queue)).find("segreta"), std::string::npos);
    EXPECT_EQ(readAll(m_queue.FilePath(List::Archive)).find("segreta"), std::string::npos);

    // A failed record is not retried by the next run.
    EXPECT_FALSE(m_worker->StartSending(true));
    EXPECT_EQ(m_sim.messages().size(), 3u);
}

// A gateway name that does not resolve, and answers that are no gateway's answer: the record they hit
// stays in the queue, failed with the reason, and the records after it still go.
TEST_F(SendWorkerTest, NetworkFaultsFailOnlyTheirRecordWithTheReason)
{
    // Quiet: the reason is read from the record, not from an error box.
    m_route->Engine().Configure(HttpEngine::kAccessDirect, "", 0, true);
    struct Case
    {
        const char* what;
        std::optional<GatewaySim::Reply> reply; // none: the gateway's name does not resolve
        std::string reason;                     // empty: the network library's own words
    };
    const Case cases[] = {
        {"host that does not resolve", std::nullopt, "Impossibile stabilire una connessione."},
        {"not HTTP", GatewaySim::Reply::notHttp(), ""},
        {"status line only", GatewaySim::Reply::statusLineOnly(),
         "il gestore ha risposto senza confermare l'invio"},
        {"endless answer", GatewaySim::Reply::endless(),
         "la risposta del gestore \xE8 troppo lunga: invio non confermato"},
    };
    int number = 3000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_sim.clear();
        const std::string hitNumber = std::to_string(++number);
        const std::string nextNumber = std::to_string(++number);
        const Position hit = queueNow(hitNumber);
        if (c.reply) {
            m_sim.setReply(1, *c.reply);
            queueNow(nextNumber);
            run();
        } else {
            m_route->Provider().host = "nessun-host.invalid";
            run();
            m_route->Provider().host = "127.0.0.1";
            queueNow(nextNumber);
            run();
        }

        const std::optional<SmsRecord> failed = m_queue.Copy(List::Queue, hit);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->state, SmsRecord::Failed);
        const std::string reason = m_queue.FailureReason(hit);
        if (c.reason.empty()) {
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(reason.find("Impossibile"), std::string::npos) << reason;
        } else {
            EXPECT_EQ(reason, c.reason);
        }
        ASSERT_FALSE(list(List::Archive).empty());
        EXPECT_EQ(list(List::Archive).back(), Pair(nextNumber, SmsRecord::Sent));
        EXPECT_EQ(sentNumbers().back(), "+39347" + nextNumber);
    }
    // Every record that met a fault is still there, failed.
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"3000001", SmsRecord::Failed},
                                                    {"3000003", SmsRecord::Failed},
                                                    {"3000005", SmsRecord::Failed},
                                                    {"3000007", SmsRecord::Failed}}));
}

// The login is read for every record: one saved while a run goes on signs the records after it.
TEST_F(SendWorkerTest, LoginSavedDuringARunSignsTheFollowingRecords)
{
    m_sim.addAccount("luigi", "altra");
    const Position first = queueNow("1100001");
    queueNow("1100002");
    m_observer.onEvent = [&](const std::string& event) {
        if (event == "record " + RecordingObserver::id(first) + " 4")
            Credentials(m_data.path()).SaveCredentials("Marrowby", "luigi", "altra");
    };
    run();
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].field("id"), "mario");
    EXPECT_EQ(messages[1].field("id"), "luigi");
    EXPECT_TRUE(messages[0].ticketValid);
    EXPECT_TRUE(messages[1].ticketValid);
    EXPECT_EQ(m_queue.Count(List::Archive), 2u);
}

// The pending folder's order is by time, records without one first; disabled ones are passed over.
TEST_F(SendWorkerTest, SendsInDisplayOrderPassingOverDisabledRecords)
{
    const Position disabled = queueNow("2000001");
    ASSERT_TRUE(m_queue.SetState(List::Queue, disabled, SmsRecord::Disabled));
    queueAt("2000002", kStart - 100); // first in the queue (earliest due), second on display
    queueNow("2000003");

    const std::vector<Position> shown = PendingOrder::Of(m_queue);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], disabled);

    run();

    EXPECT_EQ(sentNumbers(), (std::vector<std::string>{"+393472000003", "+393472000002"}));
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"2000001", SmsRecord::Disabled}}));
    EXPECT_EQ(m_sound.calls(), std::vector<std::string>{wave("success.wav")});
    EXPECT_EQ(m_observer.starting("tray"), (std::vector<std::string>{"tray sending", "tray idle"}));
}

TEST_F(SendWorkerTest, StopAbortsTheSlowRequestAndLeavesTheRestWaiting)
{
    // A stop asked for between runs does not swallow the next run.
    m_worker->Stop();

    const Position slow = queueNow("3000001");
    queueNow("3000002");
    queueNow("3000003");
    m_sim.setReply(1, GatewaySim::Reply::slow(30000));

    ASSERT_TRUE(m_worker->StartSending(true));
    ASSERT_TRUE(m_sim.waitForMessages(1, 10000)); // the request is at the gateway, unanswered
    const auto stopAt = std::chrono::steady_clock::now();
    m_worker->Stop();
    m_worker->Wait();
    const auto took = std::chrono::steady_clock::now() - stopAt;
    // It fails at once instead of waiting for the 30 s answer.
    EXPECT_LT(took, std::chrono::seconds(3));
    expectFilesMatchLists();

    EXPECT_EQ(m_sim.messages().size(), 1u);
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"3000001", SmsRecord::Failed},
                                                    {"3000002", SmsRecord::Waiting},
                                                    {"3000003", SmsRecord::Waiting}}));
    EXPECT_EQ(m_queue.Count(List::Archive), 0u);
    EXPECT_EQ(m_observer.count("record " + RecordingObserver::id(slow) + " 3"), 1);
    EXPECT_EQ(m_sound.calls(), std::vector<std::string>{wave("failed.wav")});
    EXPECT_EQ(m_observer.starting("tray").back(), "tray failed");

    // The next run takes up the rest.
    m_sound.clear();
    run();
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"3000001", SmsRecord::Failed}}));
    EXPECT_EQ(m_queue.Count(List::Archive), 2u);
    EXPECT_EQ(m_sound.calls(), std::vector<std::string>{wave("success.wav")});
}

TEST_F(SendWorkerTest, AutoCloseOnlyAfterSomethingWasAttempted)
{
    m_options.autoClose = true;

    // Nothing to send once the run looks: the empty queue is reported, no sound, tray idle, no close.
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
    m_worker->SetThreadLauncher([&](std::function<void()> body) {
        return std::thread([&, body = std::move(body)] {
            std::unique_lock lock(gateMutex);
            gate.wait(lock, [&] { return open; });
            lock.unlock();
            body();
        });
    });
    const Position gone = queueNow("6000001");
    ASSERT_TRUE(m_worker->StartSending(true));
    ASSERT_TRUE(m_queue.Remove(List::Queue, gone)); // the user deleted it before the run looked
    {
        std::lock_guard lock(gateMutex);
        open = true;
    }
    gate.notify_all();
    m_worker->Wait();
    EXPECT_EQ(m_observer.count("notice queue empty"), 1) << "the page tells the user, not the worker";
    EXPECT_TRUE(m_sound.calls().empty());
    EXPECT_EQ(m_observer.starting("tray"), (std::vector<std::string>{"tray sending", "tray idle"}));
    EXPECT_EQ(m_observer.count("exit") + m_observer.count("exit while sending"), 0);
    EXPECT_FALSE(m_worker->IsSending());

    // One record sent: the program is asked to close, and the run waits for that before it ends.
    m_worker->SetThreadLauncher({});
    m_observer.clear();
    queueNow("6000002");
    run();
    const auto events = m_observer.events();
    const auto exit = std::find(events.begin(), events.end(), "exit while sending");
    ASSERT_NE(exit, events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "exit while sending"), 1);
    EXPECT_EQ(events.back(), "buttons");
}

TEST_F(SendWorkerTest, ThreadThatCannotStartIsReportedAndSendingStaysPossible)
{
    queueNow("7000001");
    m_worker->SetThreadLauncher([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_FALSE(m_worker->StartSending(true));
    EXPECT_FALSE(m_worker->IsSending());
    EXPECT_EQ(m_observer.events(), (std::vector<std::string>{"disable send", "tray sending", "tray idle",
                                                             "notice cannot start", "buttons"}));

    m_worker->SetThreadLauncher({});
    run();
    EXPECT_EQ(m_queue.Count(List::Archive), 1u);
}

TEST_F(SendWorkerTest, EndSoundFollowsPlayMode)
{
    struct Case
    {
        int playMode;
        bool refused;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {0, true, {}},        {1, false, {wave("success.wav")}}, {1, true, {wave("failed.wav")}},
        {2, false, {"beep"}}, {2, true, {"beep exclamation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.playMode) + (c.refused ? " refused" : " accepted"));
        m_options.playMode = c.playMode;
        m_sim.setReply(c.refused ? GatewaySim::Reply::refuse() : GatewaySim::Reply::normal());
        m_sound.clear();
        queueNow("9000001");
        run();
        EXPECT_EQ(m_sound.calls(), c.sounds);
    }
}

// Every part of a long message goes over one connection.
TEST_F(SendWorkerTest, TenPartMessageUsesOneConnection)
{
    SmsRecord sms = message("9100001", 0, kStart);
    sms.text.clear();
    for (char c = 'a'; c < 'a' + 10; ++c)
        sms.text += std::string(160, c);
    m_queue.Add(sms);

    run();
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 10u);
    std::set<int> ports;
    for (const auto& m : messages) {
        ports.insert(m.remotePort);
        EXPECT_TRUE(m.ticketValid);
    }
    EXPECT_EQ(ports.size(), 1u);
    EXPECT_EQ(m_queue.Count(List::Archive), 1u);
    EXPECT_EQ(m_options.howMany.load(), 6);
}

// A network error the user has not silenced reaches the page as a notice to show; the worker opens no
// box itself (the scripted service would fail the test).
TEST_F(SendWorkerTest, ANetworkErrorIsANoticeForThePage)
{
    m_route->Provider().host = "nessun-host.invalid";
    queueNow("4200001");
    run();
    EXPECT_EQ(m_observer.count("notice error Impossibile stabilire una connessione."), 1);
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"4200001", SmsRecord::Failed}}));
}

// The queue file cannot be written during the run (a folder in its place): the store's error reaches the
// page as a notice, once; the worker's thread opens no box (the scripted service would fail the test).
TEST_F(SendWorkerTest, ASaveThatFailsDuringARunIsANoticeForThePage)
{
    queueNow("4300001");
    queueNow("4300002");
    std::filesystem::remove(m_queue.FilePath(List::Queue));
    std::filesystem::create_directory(m_queue.FilePath(List::Queue));
    ASSERT_TRUE(m_worker->StartSending(true));
    m_worker->Wait();
    EXPECT_EQ(m_observer.count("notice save failed Impossibile salvare i messaggi in attesa"), 1);
    EXPECT_TRUE(m_queue.IsDirty(List::Queue)) << "kept for the next save";
}

} // namespace
} // namespace quillon::test
