#include "queue/SendWorker.h"

#include "delivery/RouteOutcome.h"
#include "delivery/RouteRegistry.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"
#include "platform/SoundPlayer.h"
#include "queue/ConnectionControl.h"
#include "queue/PendingOrder.h"
#include "queue/SendScheduler.h"
#include "queue/SendWorkerObserver.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"

#include "FakeNetworkManager.h"
#include "GatewaySim.h"
#include "PrivateBus.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestRoute.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace quillon {
namespace {

using test::readAll;
using test::ScriptedMessageBox;
using test::TempDir;
using Position = SmsQueue::Position;
using List = SmsQueue::List;

// Everything the worker tells the page, as short lines in the order they came.
class RecordingObserver : public SendWorkerObserver
{
public:
    void RecordChanged(Position pos, QueuePicture picture) override
    {
        add("record " + id(pos) + " " + std::to_string(static_cast<int>(picture)));
    }
    void MovedToArchive(Position queuePos, Position archivePos) override
    {
        add("archive " + id(queuePos) + " " + id(archivePos));
    }
    void SetTrayState(TrayState state) override
    {
        add(state == TrayState::Idle      ? "tray idle"
            : state == TrayState::Sending ? "tray sending"
                                          : "tray failed");
    }
    void DisableSendNow() override { add("disable send"); }
    void DeliveryReported(int d, int f) override
    {
        delivered += d;
        notDelivered += f;
    }
    std::atomic<int> delivered{0};
    std::atomic<int> notDelivered{0};
    void RouteNotReady(const std::string& reason, std::optional<int32_t> retryAt) override
    {
        add("not ready " + reason + (retryAt ? " until " + std::to_string(*retryAt) : ""));
    }
    void Notify(const SendNotice& notice) override
    {
        add(notice.kind == SendNotice::Kind::CannotStart   ? "notice cannot start"
            : notice.kind == SendNotice::Kind::QueueEmpty  ? "notice queue empty"
            : notice.kind == SendNotice::Kind::SaveFailed  ? "notice save failed " + notice.detail
            : notice.kind == SendNotice::Kind::SaveRefused ? "notice save refused " + notice.detail
                                                           : "notice error " + notice.detail);
    }
    void UpdateButtons() override { add("buttons"); }
    void RedrawTree() override { add("redraw"); }
    void ScheduleTimer(std::optional<int> periodMs) override
    {
        add(periodMs ? "timer " + std::to_string(*periodMs) : "timer off");
    }
    void RequestExit() override
    {
        // The run must still be on while the close is handled, and wait for it.
        add(worker && worker->IsSending() ? "exit while sending" : "exit");
    }

    static std::string id(Position pos) { return std::to_string(static_cast<uint64_t>(pos)); }

    std::vector<std::string> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(const std::string& event) const
    {
        const auto e = events();
        return static_cast<int>(std::count(e.begin(), e.end(), event));
    }
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    SendWorker* worker = nullptr;
    // Called on the worker's thread with each event, before the call returns.
    std::function<void(const std::string&)> onEvent;

private:
    void add(std::string event)
    {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        if (onEvent)
            onEvent(event);
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// What was asked of the speaker.
class RecordingSound : public SoundPlayer
{
public:
    void PlayFile(const std::string& path) override { add("file " + path); }
    void PlayBeep(Beep beep) override { add(beep == Beep::Default ? "beep" : "beep exclamation"); }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    void add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class SendWorkerTest : public ::testing::Test
{
protected:
    static constexpr int32_t kStart = 1700000000; // 14 November 2023

    void SetUp() override
    {
        m_sim.addAccount("mario", "segreta");
        ASSERT_TRUE(m_sim.start());
        InstallationSettings settings;
        settings.gatewayHost = "127.0.0.1";
        settings.gatewayPort = m_sim.port();
        auto route = std::make_unique<GatewayRoute>(SendSmartProvider::BuiltIn(settings));
        m_route = route.get();
        m_routes.Add(std::move(route));
        // Not quiet: a connection error reaches the observer as a notice for the user.
        m_route->Engine().Configure(HttpEngine::kAccessDirect, "", 0, false);
        ASSERT_TRUE(Credentials(m_data.path()).SaveCredentials("Marrowby", "mario", "segreta"));
        // A first start: neither file exists yet, and the first save writes both.
        m_queue.Load();

        m_options.useTimer = false;
        m_options.sendJustConnected = false;
        m_options.autoDisconnect = false;
        m_options.autoClose = false;
        m_options.playMode = 1;
        m_options.howMany = 5;

        m_worker.emplace(m_queue, m_routes, m_options, m_sound, m_observer);
        m_worker->SetProgramFolder(m_program.path());
        m_worker->SetClock([this] { return m_now.load(); });
        m_observer.worker = &*m_worker;
    }

    void TearDown() override
    {
        m_worker.reset();
        m_boxes.verify();
        m_sim.stop();
    }

    // A message to +39 347 <number>, queued without a login: the stored one must be used.
    SmsRecord message(const std::string& number, int32_t time, int32_t dueTime) const
    {
        SmsRecord sms;
        sms.time = time;
        sms.dueTime = dueTime;
        sms.login.clear();
        sms.password.clear();
        sms.provider = "Marrowby";
        sms.recipient.intpref = "39";
        sms.recipient.oppref = "347";
        sms.recipient.numero = number;
        sms.sender.nome = "Mario";
        sms.text = "Ciao " + number;
        sms.header.clear();
        sms.signature.clear();
        return sms;
    }
    // Queued to go as soon as possible (no time of its own).
    Position queueNow(const std::string& number) { return m_queue.Add(message(number, 0, m_now)); }
    Position queueAt(const std::string& number, int32_t at) { return m_queue.Add(message(number, at, at)); }

    // One run to its end; the files must hold exactly the lists afterwards.
    void run(bool force = true)
    {
        ASSERT_TRUE(m_worker->StartSending(force));
        m_worker->Wait();
        EXPECT_FALSE(m_worker->IsSending());
        expectFilesMatchLists();
    }

    void expectFilesMatchLists() const
    {
        EXPECT_FALSE(m_queue.IsDirty(List::Queue));
        EXPECT_FALSE(m_queue.IsDirty(List::Archive));
        EXPECT_EQ(readAll(m_queue.FilePath(List::Queue)), m_queue.FileBytes(List::Queue));
        EXPECT_EQ(readAll(m_queue.FilePath(List::Archive)), m_queue.FileBytes(List::Archive));
    }

    std::vector<std::string> sentNumbers() const
    {
        std::vector<std::string> out;
        for (const auto& m : m_sim.messages())
            out.push_back(m.field("rcpt"));
        return out;
    }

    std::vector<std::pair<std::string, uint8_t>> list(List which) const
    {
        std::vector<std::pair<std::string, uint8_t>> out;
        m_queue.ForEach(which, [&](Position, const SmsRecord& sms) {
            out.emplace_back(sms.recipient.numero, sms.state);
        });
        return out;
    }

    std::string wave(const char* name) const { return "file " + m_program.path() + "/waves/" + name; }

    ScriptedMessageBox m_boxes;
    TempDir m_data;
    TempDir m_program;
    GatewaySim m_sim;
    RouteRegistry m_routes;
    GatewayRoute* m_route = nullptr;
    Options m_options;
    SmsQueue m_queue{m_data.path()};
    RecordingObserver m_observer;
    RecordingSound m_sound;
    std::atomic<int32_t> m_now{kStart};
    std::optional<SendWorker> m_worker;
};

using Pair = std::pair<std::string, uint8_t>;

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

class SendWorkerLineTest : public SendWorkerTest
{
protected:
    void SetUp() override
    {
        SendWorkerTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_bus.ok())
            GTEST_SKIP() << "no private D-Bus: " << m_bus.error();
    }

    // NetworkManager with a modem: only a dial-up line counts as a connection.
    ConnectionControl& startLine(bool activated)
    {
        m_nm.reset();
        m_control.reset();
        m_nm.emplace(m_bus.address());
        EXPECT_TRUE(m_nm->ok());
        const std::string modem = m_nm->addDevice(test::FakeNetworkManager::kModem);
        if (activated)
            m_line = m_nm->addActiveConnection("gsm", test::FakeNetworkManager::kActivated, {modem});
        ConnectionControl::Settings s;
        s.webSiteHost = "127.0.0.1";
        s.webSitePort = 1;
        s.routeTable = "/nonexistent";
        m_control.emplace(m_bus.connect(), s);
        m_control->LoadConnectionLibraries();
        EXPECT_TRUE(m_control->dialUpAvailable());
        m_worker->SetConnectionControl(*m_control);
        return *m_control;
    }

    void TearDown() override
    {
        SendWorkerTest::TearDown();
        m_control.reset();
        m_nm.reset();
    }

    test::PrivateBus m_bus;
    std::optional<test::FakeNetworkManager> m_nm;
    std::optional<ConnectionControl> m_control;
    std::string m_line;
};

TEST_F(SendWorkerLineTest, SendJustConnectedWithoutLineStartsOnlyWhenForced)
{
    m_options.sendJustConnected = true;
    m_options.useTimer = true;
    const ConnectionControl& control = startLine(false);
    ASSERT_FALSE(control.IsConnected());
    queueNow("4000001");

    // The periodic check, the schedule (a record already due starts at once) and the timer: nothing.
    EXPECT_FALSE(m_worker->StartSending(false));
    m_worker->ArmSchedule(kStart);
    m_worker->OnScheduleTimer();
    EXPECT_FALSE(m_worker->IsSending());
    EXPECT_TRUE(m_sim.messages().empty());
    EXPECT_EQ(m_observer.count("disable send"), 0);

    // "&Invia ora!" does.
    run(true);
    EXPECT_EQ(m_sim.messages().size(), 1u);

    // Once the line is up the periodic check sends too.
    startLine(true);
    queueNow("4000002");
    run(false);
    EXPECT_EQ(m_sim.messages().size(), 2u);
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
}

TEST_F(SendWorkerLineTest, AutoDisconnectHangsUpWhenTheNextRecordIsFurtherThanTheTimeout)
{
    m_options.autoDisconnect = true;
    m_options.timeout = 600;
    struct Case
    {
        const char* name;
        std::optional<int32_t> nextIn; // seconds from now; none: nothing left to send
        bool hangUp;
    };
    const Case cases[] = {
        {"next in 5 minutes", 300, false},
        {"next in 15 minutes", 900, true},
        {"next exactly at the timeout", 600, false},
        {"nothing left", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_queue.RemoveIf(List::Queue, [](Position, const SmsRecord&) { return true; });
        startLine(true);
        queueNow("5000001");
        if (c.nextIn)
            queueAt("5000002", kStart + *c.nextIn);
        run();
        EXPECT_EQ(m_nm->deactivated(),
                  c.hangUp ? std::vector<std::string>{m_line} : std::vector<std::string>{});
    }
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

TEST(SendSchedulerTest, DelayIsWholeSecondsInMilliseconds)
{
    constexpr int32_t kStart = 1700000000;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart + 600, kStart), 600000);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart + 1, kStart), 1000);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart, kStart), std::nullopt);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kStart - 1, kStart), std::nullopt);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kMax, kMin), int64_t{4294967295} * 1000);
    EXPECT_EQ(SendScheduler::ScheduleDelayMs(kMin, kMax), std::nullopt);
}

// A record due in 10 minutes: the run stops at it and arms 600000 ms; when the timer fires it is sent
// and no timer remains.
TEST_F(SendWorkerTest, ScheduleArmsForTheNextRecordAndSendsItWhenItFires)
{
    m_options.useTimer = true;
    queueNow("8000001");
    queueAt("8000002", kStart + 600);

    run(false);
    EXPECT_EQ(sentNumbers(), std::vector<std::string>{"+393478000001"});
    EXPECT_EQ(m_observer.starting("timer"), (std::vector<std::string>{"timer off", "timer 600000"}));
    EXPECT_TRUE(m_worker->ScheduleArmed());

    // A timer that fires a second early waits for the rest.
    m_now = kStart + 599;
    m_observer.clear();
    m_worker->OnScheduleTimer();
    EXPECT_EQ(m_observer.events(), std::vector<std::string>{"timer 1000"});
    EXPECT_FALSE(m_worker->IsSending());

    m_now = kStart + 600;
    m_worker->OnScheduleTimer();
    EXPECT_TRUE(m_worker->IsSending());
    m_worker->Wait();
    expectFilesMatchLists();
    EXPECT_EQ(sentNumbers(), (std::vector<std::string>{"+393478000001", "+393478000002"}));
    EXPECT_FALSE(m_worker->ScheduleArmed());
    EXPECT_EQ(m_observer.starting("timer").back(), "timer off");
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
}

// Waits past the longest timer period (about 24.8 days) are armed at that period and re-armed.
TEST_F(SendWorkerTest, ScheduleBeyondTheLongestTimerPeriodIsRearmed)
{
    m_options.useTimer = true;
    const int32_t due = kStart + 30 * 86400;
    queueAt("8100001", due);
    m_worker->ArmSchedule(due);
    EXPECT_EQ(m_observer.events(), std::vector<std::string>{"timer 2147483647"});

    m_now = kStart + 2147483; // the longest period has gone by
    m_observer.clear();
    m_worker->OnScheduleTimer();
    EXPECT_EQ(m_observer.events(),
              std::vector<std::string>{"timer " + std::to_string((30 * 86400 - 2147483) * 1000LL)});
    EXPECT_FALSE(m_worker->IsSending());
    EXPECT_TRUE(m_sim.messages().empty());

    m_now = due;
    m_worker->OnScheduleTimer();
    m_worker->Wait();
    EXPECT_EQ(sentNumbers(), std::vector<std::string>{"+393478100001"});
    EXPECT_FALSE(m_worker->ScheduleArmed());
    expectFilesMatchLists();

    // Without "UseTimer" nothing is armed.
    m_options.useTimer = false;
    m_observer.clear();
    m_worker->ArmSchedule(due + 600);
    EXPECT_TRUE(m_observer.events().empty());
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

// Each message leaves through the route its record names, whichever route is the current one: a
// route that needs no login gets none, and the gateway still signs with its stored one.
TEST_F(SendWorkerTest, EachMessageGoesThroughTheRouteItNames)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    m_queue.Add(message("4000001", 0, m_now));
    SmsRecord viaPhone = message("4000002", 0, m_now);
    viaPhone.provider = "prova"; // names are matched ignoring case, as INI sections are
    m_queue.Add(viaPhone);
    m_queue.Add(message("4000003", 0, m_now));

    run();

    EXPECT_EQ(sentNumbers(), (std::vector<std::string>{"+393474000001", "+393474000003"}));
    const std::vector<SmsRecord> received = phone.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipient.numero, "4000002");
    EXPECT_EQ(received[0].login, "");
    EXPECT_EQ(phone.Runs(), 1);
    EXPECT_EQ(phone.EndedRuns(), 1);
    EXPECT_EQ(list(List::Archive).size(), 3u);
    EXPECT_TRUE(list(List::Queue).empty());
}

// A message naming a route this program does not have fails with a reason that names it; the run
// goes on with the next one.
TEST_F(SendWorkerTest, AMessageWhoseRouteIsGoneFailsNamingIt)
{
    SmsRecord orphan = message("4100001", 0, m_now);
    orphan.provider = "AltroGateway";
    const Position gone = m_queue.Add(orphan);
    queueNow("4100002");

    run();

    EXPECT_EQ(sentNumbers(), std::vector<std::string>{"+393474100002"});
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"4100001", SmsRecord::Failed}}));
    const std::string reason = m_queue.FailureReason(gone);
    EXPECT_EQ(reason, "Il canale di invio \"AltroGateway\" non esiste pi\xF9");
    EXPECT_EQ(m_observer.starting("tray").back(), "tray failed");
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

// A route not ready (a rate limit, with a time to try again): the message waits again with the reason,
// the run stops before the next one, and resumes by itself at that time, even without "UseTimer".
TEST_F(SendWorkerTest, ARouteNotReadyPausesTheRunUntilItsRetryTime)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Script({RouteOutcome::NotNow("Limite di invio raggiunto", kStart + 60)});
    SmsRecord first = message("4300001", 0, m_now);
    first.provider = "Prova";
    SmsRecord second = first;
    second.recipient.numero = "4300002";
    const Position held = m_queue.Add(first);
    m_queue.Add(second);

    run();
    ASSERT_EQ(phone.Received().size(), 1u);
    EXPECT_EQ(list(List::Queue),
              (std::vector<Pair>{{"4300001", SmsRecord::Waiting}, {"4300002", SmsRecord::Waiting}}));
    EXPECT_EQ(m_queue.FailureReason(held), "Limite di invio raggiunto");
    EXPECT_EQ(m_observer.count("not ready Limite di invio raggiunto until " + std::to_string(kStart + 60)),
              1);
    EXPECT_EQ(m_observer.starting("timer").back(), "timer 60000");
    EXPECT_EQ(m_observer.count("record " + RecordingObserver::id(held) + " 3"), 0) << "not shown as failed";
    EXPECT_TRUE(m_sound.calls().empty()) << "nothing was sent or failed";
    EXPECT_EQ(m_observer.starting("tray").back(), "tray idle");

    m_now = kStart + 60;
    m_worker->OnScheduleTimer();
    ASSERT_TRUE(m_worker->IsSending());
    m_worker->Wait();
    expectFilesMatchLists();
    EXPECT_EQ(phone.Received().size(), 3u);
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
    EXPECT_EQ(list(List::Archive).size(), 2u);
}

// Not ready without a time to try again: the run ends, the message waits for the user's next "Invia ora".
TEST_F(SendWorkerTest, ARouteNotReadyWithoutRetryTimeEndsTheRun)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Script({RouteOutcome::NotNow("Nessuna rete")});
    SmsRecord sms = message("4400001", 0, m_now);
    sms.provider = "Prova";
    const Position held = m_queue.Add(sms);

    run();
    EXPECT_EQ(list(List::Queue), (std::vector<Pair>{{"4400001", SmsRecord::Waiting}}));
    EXPECT_EQ(m_queue.FailureReason(held), "Nessuna rete");
    EXPECT_EQ(m_observer.count("not ready Nessuna rete"), 1);
    EXPECT_FALSE(m_worker->ScheduleArmed());

    run();
    EXPECT_EQ(phone.Received().size(), 2u);
    EXPECT_EQ(m_queue.Count(List::Queue), 0u);
}

// "Stop!" while a route holds a message: the send ends within a second, that message fails, the next one
// is left waiting.
TEST_F(SendWorkerTest, StopEndsASendInProgressWithinASecond)
{
    auto owned = std::make_unique<test::TestRoute>("Prova");
    test::TestRoute& phone = *owned;
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    phone.Hold(true);
    SmsRecord first = message("4500001", 0, m_now);
    first.provider = "Prova";
    SmsRecord second = first;
    second.recipient.numero = "4500002";
    m_queue.Add(first);
    m_queue.Add(second);

    ASSERT_TRUE(m_worker->StartSending(true));
    ASSERT_TRUE(phone.WaitForSendInProgress(std::chrono::seconds(10)));
    const auto start = std::chrono::steady_clock::now();
    m_worker->Stop();
    m_worker->Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(phone.Received().size(), 1u);
    EXPECT_EQ(list(List::Queue),
              (std::vector<Pair>{{"4500001", SmsRecord::Failed}, {"4500002", SmsRecord::Waiting}}));
}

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
} // namespace quillon
