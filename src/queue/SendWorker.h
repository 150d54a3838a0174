#pragma once

#include "queue/SendScheduler.h"
#include "queue/SmsQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quillon {

class ConnectionControl;
class DeliveryRoute;
class Options;
class RouteRegistry;
class SendWorkerObserver;
class SoundPlayer;

// Sends the queue's due messages on a thread of its own, one run at a time, and keeps the schedule
// that starts the next run when a message falls due. Owned by the queue page, which calls StartSending,
// Stop, ArmSchedule and OnScheduleTimer on the user-interface thread and learns of every change through
// the observer.
//
// A run takes the pending records in the order the page shows them (by time, earliest first), sends
// each waiting one that is due, archives the accepted ones and marks the refused ones failed; it stops
// at the first record not yet due (and arms the schedule for it), at the end of the waiting records, or
// when Stop is asked for. At its end it plays a sound, sets the tray, saves both files, may hang up the
// dial-up line and may ask the program to close.
class SendWorker
{
public:
    static constexpr int kCannotStartText = 32819;
    static constexpr int kQueueEmptyText = 32825;
    static constexpr const char* kSuccessSound = "waves/success.wav";
    static constexpr const char* kFailedSound = "waves/failed.wav";

    using Clock = std::function<int32_t()>;
    using ThreadLauncher = std::function<std::thread(std::function<void()>)>;

    // Nothing is owned; everything must outlive the worker. Options are read at the moment they count.
    // Each record goes through the route its "provider" names, with that route's stored login.
    SendWorker(SmsQueue& queue, const RouteRegistry& routes, Options& options, SoundPlayer& sound,
               SendWorkerObserver& observer);
    // Stops a run in progress and waits for its end.
    ~SendWorker();
    SendWorker(const SendWorker&) = delete;
    SendWorker& operator=(const SendWorker&) = delete;

    // --- Set up before the first StartSending ---

    // The folder holding "waves/"; empty: the current directory.
    void SetProgramFolder(std::string folder);
    // Whether the machine is online, and the dial-up hang-up. Unset: always online, nothing to hang up.
    void SetConnection(std::function<bool()> isConnected, std::function<bool()> hangUp);
    // The same through the program's connection control (not owned).
    void SetConnectionControl(const ConnectionControl& control);
    // Seconds since 1970; unset: the system clock.
    void SetClock(Clock clock);
    // How a run's thread is started; unset: a plain std::thread. A launcher that throws
    // std::system_error stands for a system out of threads.
    void SetThreadLauncher(ThreadLauncher launcher);

    // --- User-interface thread ---

    // Starts a run when one may: none is running, the connection rule allows it (force, or the option
    // "SendJustConnected" clear, or online) and the first waiting record is due. True when started.
    bool StartSending(bool force);
    // Ends a run before its next record and cancels the send in progress, which fails that record.
    // Without a run it only cancels whatever the routes are doing.
    void Stop();
    bool IsSending() const { return m_sendingNow.load(); }

    // With the option "UseTimer": arms the schedule for a record due at dueTime, or starts sending at
    // once when it is due already. Used when a record is queued (with the first record of the queue).
    void ArmSchedule(int32_t dueTime);
    // The schedule timer fired.
    void OnScheduleTimer();
    bool ScheduleArmed() const;
    // Waits until the current run, if any, has ended.
    void Wait();

private:
    struct RunState;
    class StoredLogin;

    void run();
    void sendRecord(SmsQueue::Position pos, const std::string& routeName, StoredLogin& credentials,
                    RunState& state);
    void failRecord(SmsQueue::Position pos, const std::string& reason, RunState& state);
    // Keeps what the route reported of earlier messages and tells the page.
    void keepReports(DeliveryRoute& route);
    void endRun(RunState& state);
    void armAt(int32_t dueTime, int32_t now);
    void killSchedule();
    void playEndSound(bool allOk);
    std::string programFile(const char* name) const;
    int32_t now() const;
    bool connected() const;

    SmsQueue& m_queue;
    const RouteRegistry& m_routes;
    Options& m_options;
    SoundPlayer& m_sound;
    SendWorkerObserver& m_observer;

    std::string m_programFolder;
    std::function<bool()> m_isConnected;
    std::function<bool()> m_hangUp;
    Clock m_clock;
    ThreadLauncher m_launcher;

    // Set on the user-interface thread only, cleared by the run at its very end.
    std::atomic<bool> m_sendingNow{false};
    std::atomic<bool> m_forceSend{false};
    std::atomic<bool> m_stopRequested{false};
    // Keeps a stop from landing between the end of a run and the next one.
    std::mutex m_stateMutex;

    mutable std::mutex m_scheduleMutex;
    SendScheduler m_scheduler;

    std::thread m_thread;
};

} // namespace quillon
