#include "queue/SendWorker.h"

#include "common/Clock.h"
#include "delivery/RouteRegistry.h"
#include "message/SmsRecord.h"
#include "platform/SoundPlayer.h"
#include "queue/ConnectionControl.h"
#include "queue/PendingOrder.h"
#include "queue/QueueItemText.h"
#include "queue/SendWorkerObserver.h"
#include "settings/Credentials.h"
#include "settings/Options.h"

#include <exception>
#include <optional>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace quillon {

// The stored login for each record of a run. Reading and deciphering passwd.ini costs more than the
// rest of the worker's bookkeeping together, so the answer is kept while the file stays the same one
// (a save replaces it with a new file).
class SendWorker::StoredLogin
{
public:
    explicit StoredLogin(const std::string& dataFolder) : m_credentials(dataFolder) {}

    // True, with both filled, when a valid entry exists in the route's section.
    bool Load(const std::string& route, std::string& login, std::string& password)
    {
        struct stat st = {};
        const bool exists = ::stat(m_credentials.FilePath().c_str(), &st) == 0;
        const Signature now{exists, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        if (!m_known || !(now == m_signature) || route != m_route) {
            m_login.clear();
            m_password.clear();
            m_found = m_credentials.LoadCredentials(route, m_login, m_password);
            m_signature = now;
            m_route = route;
            m_known = true;
        }
        if (m_found) {
            login = m_login;
            password = m_password;
        }
        return m_found;
    }

private:
    struct Signature
    {
        bool exists;
        dev_t device;
        ino_t inode;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool operator==(const Signature&) const = default;
    };

    Credentials m_credentials;
    bool m_known = false;
    Signature m_signature{};
    std::string m_route;
    bool m_found = false;
    std::string m_login;
    std::string m_password;
};

struct SendWorker::RunState
{
    bool allOk = true;
    int attempted = 0;
    int failed = 0;
    // The loop ran out of waiting records.
    bool noneLeft = false;
    // The loop stopped at a record not yet due (checked at dueCheckTime).
    bool notDue = false;
    int32_t dueCheckTime = 0;
    // Due time of the record at which the loop stopped.
    int32_t stopDueTime = 0;
    // A route was not ready: the run stopped there, to resume at retryAt when there is one.
    bool paused = false;
    std::optional<int32_t> retryAt;
    // The routes this run has begun, to end them with it.
    std::set<DeliveryRoute*> begun;
};

SendWorker::SendWorker(SmsQueue& queue, const RouteRegistry& routes, Options& options, SoundPlayer& sound,
                       SendWorkerObserver& observer)
    : m_queue(queue), m_routes(routes), m_options(options), m_sound(sound), m_observer(observer)
{
}

SendWorker::~SendWorker()
{
    Stop();
    Wait();
}

void SendWorker::SetProgramFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_programFolder = std::move(folder);
}

void SendWorker::SetConnection(std::function<bool()> isConnected, std::function<bool()> hangUp)
{
    m_isConnected = std::move(isConnected);
    m_hangUp = std::move(hangUp);
}

void SendWorker::SetConnectionControl(const ConnectionControl& control)
{
    SetConnection([&control] { return control.IsConnected(); }, [&control] { return control.HangUp(); });
}

void SendWorker::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

void SendWorker::SetThreadLauncher(ThreadLauncher launcher)
{
    m_launcher = std::move(launcher);
}

int32_t SendWorker::now() const
{
    return m_clock ? m_clock() : nowSeconds();
}

bool SendWorker::connected() const
{
    return m_isConnected ? m_isConnected() : true;
}

std::string SendWorker::programFile(const char* name) const
{
    return m_programFolder.empty() ? std::string(name) : m_programFolder + "/" + name;
}

bool SendWorker::StartSending(bool force)
{
    if (force)
        m_forceSend = true;
    // Only this thread sets the flag, so it cannot change to set between here and the start below.
    if (m_sendingNow)
        return false;
    if (!m_forceSend && m_options.sendJustConnected && !connected())
        return false;
    m_forceSend = false;
    {
        std::lock_guard lock(m_stateMutex);
        m_sendingNow = true;
        m_stopRequested = false;
    }
    if (!m_queue.FirstDueWaiting(now())) {
        m_sendingNow = false;
        return false;
    }

    m_observer.DisableSendNow();
    m_observer.SetTrayState(TrayState::Sending);
    // The previous run has cleared its flag; only its last notification may still be on its way out.
    Wait();
    try {
        std::function<void()> body = [this] { run(); };
        m_thread = m_launcher ? m_launcher(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error&) {
        m_observer.SetTrayState(TrayState::Idle);
        m_observer.Notify({SendNotice::Kind::CannotStart, {}});
        m_sendingNow = false;
        m_observer.UpdateButtons();
        return false;
    }
    return true;
}

void SendWorker::Stop()
{
    {
        // A stop asked for between runs would silently swallow the next run: it only counts during one.
        std::lock_guard lock(m_stateMutex);
        if (m_sendingNow)
            m_stopRequested = true;
    }
    m_routes.CancelAll();
}

void SendWorker::Wait()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void SendWorker::ArmSchedule(int32_t dueTime)
{
    if (!m_options.useTimer)
        return;
    armAt(dueTime, now());
}

void SendWorker::armAt(int32_t dueTime, int32_t at)
{
    std::optional<int> period;
    {
        std::lock_guard lock(m_scheduleMutex);
        period = m_scheduler.Arm(dueTime, at);
    }
    m_observer.ScheduleTimer(period);
    if (!period)
        StartSending(false);
}

void SendWorker::killSchedule()
{
    {
        std::lock_guard lock(m_scheduleMutex);
        m_scheduler.Kill();
    }
    m_observer.ScheduleTimer(std::nullopt);
}

void SendWorker::OnScheduleTimer()
{
    SendScheduler::Fired fired;
    {
        std::lock_guard lock(m_scheduleMutex);
        fired = m_scheduler.OnTimer(now());
    }
    if (fired.newPeriodMs)
        m_observer.ScheduleTimer(fired.newPeriodMs);
    if (fired.startSending)
        StartSending(false);
}

bool SendWorker::ScheduleArmed() const
{
    std::lock_guard lock(m_scheduleMutex);
    return m_scheduler.IsArmed();
}

void SendWorker::run()
{
    killSchedule();
    RunState state;
    StoredLogin credentials(m_queue.DataFolder());

    std::optional<SmsQueue::Position> pos = PendingOrder::First(m_queue);
    if (!pos) {
        m_observer.Notify({SendNotice::Kind::QueueEmpty, {}});
        state.noneLeft = true;
    }
    while (pos) {
        // The user may have deleted it meanwhile; then the next waiting record takes its place.
        if (const std::optional<SmsRecord> record = m_queue.Copy(SmsQueue::List::Queue, *pos)) {
            state.stopDueTime = record->dueTime;
            if (m_stopRequested)
                break;
            const int32_t at = now();
            if (record->dueTime > at) {
                // The records after it in this order are not due either.
                state.notDue = true;
                state.dueCheckTime = at;
                break;
            }
            // Disabled and failed records are left for the user to enable.
            if (record->state == SmsRecord::Waiting)
                sendRecord(*pos, record->provider, credentials, state);
            if (state.paused)
                break;
        }
        pos = m_queue.FirstWaiting();
        if (!pos)
            state.noneLeft = true;
    }
    for (DeliveryRoute* route : state.begun) {
        route->EndRun();
        keepReports(*route);
    }
    endRun(state);
}

void SendWorker::keepReports(DeliveryRoute& route)
{
    int delivered = 0, failed = 0;
    for (const DeliveryReport& report : route.TakeReports()) {
        if (!m_queue.References().AddReport(route.Name(), report))
            continue; // a message no longer archived, or one of another program
        delivered += report.state == DeliveryReport::State::Delivered;
        failed += report.state == DeliveryReport::State::Failed;
    }
    if (delivered + failed > 0)
        m_observer.DeliveryReported(delivered, failed);
}

void SendWorker::failRecord(SmsQueue::Position pos, const std::string& reason, RunState& state)
{
    m_queue.MarkFailed(pos, reason);
    m_observer.RecordChanged(pos, QueuePicture::Failed);
    state.allOk = false;
    ++state.failed;
}

void SendWorker::sendRecord(SmsQueue::Position pos, const std::string& routeName, StoredLogin& credentials,
                            RunState& state)
{
    DeliveryRoute* route = m_routes.Find(routeName);
    if (!route) {
        ++state.attempted;
        failRecord(pos, RouteRegistry::NoSuchRouteText(routeName), state);
        return;
    }
    std::string login, password;
    const bool stored = route->Capabilities().needsLogin && credentials.Load(route->Name(), login, password);
    const int32_t at = now();
    SmsRecord outgoing;
    const SmsQueue::SendStep step = m_queue.BeginSending(
        pos,
        [&](SmsRecord& sms) {
            if (stored) {
                sms.login = login;
                sms.password = password; // the queue file holds it sealed, never in the clear
            }
            if (sms.time == 0)
                sms.time = at;
        },
        outgoing);
    if (step == SmsQueue::SendStep::NotWaiting)
        return;
    if (step == SmsQueue::SendStep::NotDurable) {
        // Sending what could not be marked on disk might send it twice after a crash: it fails instead.
        ++state.attempted;
        m_observer.RecordChanged(pos, QueuePicture::Failed);
        state.allOk = false;
        ++state.failed;
        return;
    }
    ++state.attempted;
    m_observer.RecordChanged(pos, QueuePicture::Sending);

    RouteOutcome outcome;
    try {
        if (state.begun.insert(route).second)
            route->BeginRun();
        outcome = route->Send(outgoing, SendSettings{m_options.debugLevel});
    } catch (const std::exception& e) {
        // The record fails; the run and the queue go on.
        outcome = RouteOutcome::Failed(e.what());
    }

    if (outcome.kind == RouteOutcome::Kind::FailedForNow) {
        // Not the message's fault: it waits again, and so do the ones after it.
        --state.attempted;
        m_queue.ReturnToWaiting(pos, outcome.reason);
        outgoing.state = SmsRecord::Waiting;
        m_observer.RecordChanged(pos, QueueItemText::PictureFor(outgoing, SmsQueue::List::Queue));
        m_observer.RouteNotReady(outcome.reason, outcome.retryAt);
        state.paused = true;
        state.retryAt = outcome.retryAt;
        return;
    }
    if (outcome.IsSent()) {
        ++m_options.howMany;
        const SmsQueue::Position archived = m_queue.ArchiveSent(pos, now());
        if (archived != SmsQueue::Position::None) {
            // Kept before the page hears of the move, so that its detail lines show them. A side file
            // that cannot be written loses them, never the message.
            if (!outcome.references.empty() || !outcome.sentNote.empty()) {
                if (const std::optional<SmsRecord> sms = m_queue.Copy(SmsQueue::List::Archive, archived))
                    m_queue.References().Add(*sms, route->Name(), outcome.references, outcome.sentNote);
            }
            m_observer.MovedToArchive(pos, archived);
        }
    } else {
        if (outcome.tellUser)
            m_observer.Notify({SendNotice::Kind::SendError, outcome.reason});
        failRecord(pos, outcome.reason, state);
    }
    keepReports(*route);
}

void SendWorker::playEndSound(bool allOk)
{
    switch (m_options.playMode) {
    case 1:
        m_sound.PlayFile(programFile(allOk ? kSuccessSound : kFailedSound));
        break;
    case 2:
        m_sound.PlayBeep(allOk ? SoundPlayer::Beep::Default : SoundPlayer::Beep::Exclamation);
        break;
    default:
        break;
    }
}

void SendWorker::endRun(RunState& state)
{
    if (state.notDue && m_options.useTimer)
        armAt(state.stopDueTime, state.dueCheckTime);
    // A route that gave a time to try again gets it, whatever the timer option says: the user asked
    // for these messages to go.
    if (state.paused && state.retryAt)
        armAt(*state.retryAt, now());
    // The store's save problems go to the window layer, which shows them.
    SaveReport saved;
    if (state.paused && state.attempted == 0)
        saved = m_queue.Save(); // the record that went back to waiting

    if (state.attempted > 0) {
        playEndSound(state.allOk);
        m_observer.SetTrayState(state.allOk ? TrayState::Idle : TrayState::Failed);
        if (state.failed > 0)
            m_observer.ReportFailures(state.failed);
        saved = m_queue.Save();
        if (m_options.autoDisconnect) {
            // Hang up when nothing is left to send, or when the next record is further away than the
            // longest wait the user accepts on an open line.
            const int64_t wait = static_cast<int64_t>(state.stopDueTime) - now();
            if ((state.noneLeft || wait > m_options.timeout) && m_hangUp)
                m_hangUp();
        }
    }
    for (const SendNotice& notice : saved.Notices())
        m_observer.Notify(notice);
    m_observer.RedrawTree();
    if (state.attempted == 0)
        m_observer.SetTrayState(TrayState::Idle);
    if (state.attempted > 0 && m_options.autoClose)
        m_observer.RequestExit();

    {
        std::lock_guard lock(m_stateMutex);
        m_stopRequested = false;
        m_sendingNow = false;
    }
    m_observer.UpdateButtons();
}

} // namespace quillon
