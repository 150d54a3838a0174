#pragma once

#include "delivery/RouteRegistry.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"
#include "platform/SoundPlayer.h"
#include "queue/SendWorker.h"
#include "queue/SendWorkerObserver.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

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

// The send worker over a real store in a temporary folder and the gateway simulator on loopback, with a
// clock the test moves; what it tells the page and asks of the speaker is recorded.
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

} // namespace quillon::test
