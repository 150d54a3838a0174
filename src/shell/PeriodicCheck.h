#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quillon {

class ConnectionControl;
class HttpEngine;
class NewsCheck;
class NewsPresenter;
class Options;

// The main window's periodic check: every few seconds it decides whether the daily news check starts
// and whether the queue is sent. When the decision needs to know whether the machine is online, the
// question (it may take seconds: a probe of the web site) runs on a thread of its own and the decision
// follows on the thread that made this object, which keeps answering meanwhile.
class PeriodicCheck
{
public:
    struct Setup
    {
        Options& options;
        // Null counts as online.
        ConnectionControl* connection = nullptr;
        HttpEngine& newsEngine;
        NewsPresenter& newsPresenter;
        std::string webSiteHost;
        int webSitePort = 80;
        // Starts a sending run; knownOnline: the run need not ask about the connection again.
        std::function<void(bool knownOnline)> startSending;
    };

    // The news check is due or not from the options as they are now.
    explicit PeriodicCheck(Setup setup);
    // Stops, then waits for a news check still running.
    ~PeriodicCheck();
    PeriodicCheck(const PeriodicCheck&) = delete;
    PeriodicCheck& operator=(const PeriodicCheck&) = delete;

    // A tick every MainWindowModel::kCheckTimerMs.
    void Start();
    // No more ticks; waits for a question under way, and a decision still to come is dropped.
    void Stop();
    // One tick now. A tick that comes while the last one is still asking is left out.
    void Tick();
    bool ProbeRunning() const { return m_probing; }

    // The news option changed during the run.
    void FollowOptionChange();

    // How many ticks have finished: decided on this object's thread and, when the decision started the
    // news check, that check has ended too (its item shown, "LastNews" saved). Ticks left out do not
    // count.
    int ticksFinished() const { return m_ticksFinished; }

private:
    void decide(bool connected);
    void finishTick();

    Options& m_options;
    ConnectionControl* m_connection;
    std::function<void(bool)> m_startSending;
    std::unique_ptr<NewsCheck> m_news;
    // Decisions are carried out on the thread that owns it.
    QObject m_context;
    QTimer m_timer;
    std::thread m_probe;
    std::atomic<bool> m_probing{false};
    bool m_stopped = false;
    int m_ticksFinished = 0;
};

} // namespace quillon
