#pragma once

#include "queue/SendWorkerObserver.h"
#include "queue/SmsQueue.h"
#include "shell/CommandTarget.h"
#include "shell/TrayState.h"

#include <QWidget>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;
class QTreeWidget;

namespace quillon {

class ConnectionControl;
class GatewayProvider;
class HttpEngine;
class Options;
class SendWorker;
class SoundPlayer;

// What the queue page works with; nothing is owned, everything outlives the page.
struct QueuePageSetup
{
    std::string dataFolder;    // the queue's files
    std::string programFolder; // the sounds
    const GatewayProvider* provider = nullptr;
    HttpEngine* engine = nullptr;
    Options* options = nullptr;
    // nullptr: always online, nothing to hang up.
    const ConnectionControl* connection = nullptr;
    // nullptr: the desktop's sounds.
    SoundPlayer* sound = nullptr;
};

// The second page of the main window, "Controllo messaggi": owns the queue and its sending. The send
// worker reports from its own thread; those reports are carried out here on the user-interface thread.
class QueuePage : public QWidget, public CommandTarget, private SendWorkerObserver
{
    Q_OBJECT
public:
    explicit QueuePage(QueuePageSetup setup, QWidget* parent = nullptr);
    // Waits for a sending run to end.
    ~QueuePage() override;

    // Opening the page: loads the queue, shows it, and starts sending when "UseTimer" is set.
    void Init();

    // A copy of the record joins the queue as waiting: shown, the schedule re-armed (which may start
    // sending) and the files saved. True when it was queued.
    bool AddMessage(const CSMS& record);
    // The same for several records at once, in order: the tree is refreshed, the schedule re-armed and
    // the files saved once for all of them. True when every record was queued.
    bool AddMessages(const std::vector<CSMS>& records);
    // Starts a sending run when one may. force: whatever "SendJustConnected" says. knownOnline: the
    // caller has just found the machine online, so it is not asked again.
    bool StartSending(bool force, bool knownOnline = false);
    void Stop();

    SmsQueue& queue() { return m_queue; }
    SendWorker& worker() { return *m_worker; }
    bool ScheduleTimerActive() const;
    int ScheduleTimerPeriod() const;

    bool HandleCommand(int id) override;

    // Shows the two lists again.
    void Refresh();

signals:
    void trayStateChanged(quillon::TrayState state);
    // The end of a run asks the program to close ("AutoClose").
    void exitRequested();

private:
    // SendWorkerObserver: every call is carried out on this page's thread, in the order made.
    void RecordChanged(SmsQueue::Position queuePos, QueuePicture picture) override;
    void MovedToArchive(SmsQueue::Position queuePos, SmsQueue::Position archivePos) override;
    void SetTrayState(Tray state) override;
    void DisableSendNow() override;
    void UpdateButtons() override;
    void RedrawTree() override;
    void ScheduleTimer(std::optional<int> periodMs) override;
    void RequestExit() override;

    template <typename F> void post(F&& work);
    void onScheduleTimer();

    QueuePageSetup m_setup;
    SmsQueue m_queue;
    std::unique_ptr<SoundPlayer> m_ownSound;
    std::unique_ptr<SendWorker> m_worker;
    QTimer* m_scheduleTimer;
    QTreeWidget* m_tree;
    bool m_knownOnline = false;

    // Lets a run waiting for its exit request go when the page is going away.
    std::mutex m_exitMutex;
    std::condition_variable m_exitDone;
    bool m_closing = false;
};

} // namespace quillon
