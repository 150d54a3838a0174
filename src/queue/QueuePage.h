#pragma once

#include "queue/QueueView.h"
#include "queue/SendWorker.h"
#include "queue/SendWorkerObserver.h"
#include "queue/SmsQueue.h"
#include "queue/TrayState.h"
#include "widgets/CommandTarget.h"

#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QCheckBox;
class QMenu;
class QPushButton;
class QTimer;

namespace quillon {

class ConnectionControl;
class Options;
class QueueCommands;
class QueueTree;
class RouteRegistry;
class SoundPlayer;

// What the queue page works with; nothing is owned, everything outlives the page.
struct QueuePageSetup
{
    std::string dataFolder;    // the queue's files
    std::string programFolder; // the sounds
    // The ways out; each message goes through the one it names.
    const RouteRegistry* routes = nullptr;
    Options* options = nullptr;
    // nullptr: always online, nothing to hang up.
    const ConnectionControl* connection = nullptr;
    // nullptr: the desktop's sounds.
    SoundPlayer* sound = nullptr;
    // The edit commands: a copy of the message goes to the compose page, which is then shown. Unset:
    // nothing happens.
    std::function<void(const SmsRecord&)> editMessage;
    // A command chosen in a context menu, or the Delete key, goes the way of every menu command (the
    // main window's routing). Unset: the page handles it itself.
    std::function<void(int)> routeCommand;
};

// The second page of the main window, "Controllo messaggi" (dialog 134): the tree of the waiting and
// sent messages, the buttons that send now and stop, and four sending options. It owns the queue and
// its sending: the send worker reports from its own thread, and those reports are carried out here on
// the user-interface thread.
class QueuePage : public QWidget, public CommandTarget, private SendWorkerObserver
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 134;
    static constexpr int kSendNowButton = 1009;
    static constexpr int kStopButton = 1113;
    static constexpr int kUseTimerBox = 1085;
    static constexpr int kAutoDisconnectBox = 1086;
    static constexpr int kNoBeepBox = 1101;
    static constexpr int kSendJustConnectedBox = 1103;
    // Title of the box that shows a send's network error.
    static constexpr int kSendErrorTitle = 32793;
    // %d delivered, %d not.
    static constexpr int kDeliveriesText = 40625;
    static constexpr int kPausedText = 40602;
    static constexpr int kPausedUntilText = 40603;

    explicit QueuePage(QueuePageSetup setup, QWidget* parent = nullptr);
    // Waits for a sending run to end.
    ~QueuePage() override;

    // Opening the page: loads the queue, shows it, and starts sending when "UseTimer" is set.
    void Init();
    // The page became the active one.
    void Activate();

    // A copy of the record joins the queue as waiting: shown, the schedule re-armed (which may start
    // sending) and the files saved. True when it was queued.
    bool AddMessage(const SmsRecord& record);
    // The same for several records at once, in order: shown, the schedule re-armed and the files saved
    // once for all of them. True when every record was queued.
    bool AddMessages(const std::vector<SmsRecord>& records);
    // Starts a sending run when one may. force: whatever "SendJustConnected" says. knownOnline: the
    // caller has just found the machine online, so it is not asked again.
    bool StartSending(bool force, bool knownOnline = false);
    // "&Invia ora!" and F3: sends at once; with nothing waiting, offers to send the failed messages again.
    void SendNow();
    // "Stop!": the run ends before its next record, and the request under way is aborted.
    void Stop();

    // The clock of the schedule, the worker and the commands; unset: the system clock. Set before Init.
    void SetClock(SendWorker::Clock clock);

    SmsQueue& queue() { return m_queue; }
    SendWorker& worker() { return *m_worker; }
    QueueTree* tree() const { return m_tree; }
    bool ScheduleTimerActive() const;
    int ScheduleTimerPeriod() const;

    // The page's commands (menu "C&oda messaggi", its context menus, the Delete key).
    bool HandleCommand(int id) override;

    // The context menu of an item of this kind; nullptr for detail lines. The actions carry their
    // command ids.
    static QMenu* CreateContextMenu(QueueView::Item::Kind kind, QWidget* parent);

    // Shows the two lists again.
    void Refresh();

signals:
    void trayStateChanged(quillon::TrayState state);
    // A run ended with this many messages not sent.
    void failuresReported(int count);
    // A route was not ready and the run stopped: the text says why, and when it tries again.
    void routeNotReady(const QString& text);
    // The end of a run asks the program to close ("AutoClose").
    void exitRequested();
    // Delivery reports came: the text counts those of this session.
    void deliveryReported(const QString& summary);

private:
    // SendWorkerObserver: every call is carried out on this page's thread, in the order made.
    void RecordChanged(SmsQueue::Position queuePos, QueuePicture picture) override;
    void MovedToArchive(SmsQueue::Position queuePos, SmsQueue::Position archivePos) override;
    void SetTrayState(TrayState state) override;
    void ReportFailures(int count) override;
    void Notify(const SendNotice& notice) override;
    void RouteNotReady(const std::string& reason, std::optional<int32_t> retryAt) override;
    void DisableSendNow() override;
    void UpdateButtons() override;
    void RedrawTree() override;
    void DeliveryReported(int delivered, int failed) override;
    void ScheduleTimer(std::optional<int> periodMs) override;
    void RequestExit() override;

    template <typename F> void post(F&& work);
    void showNotice(const SendNotice& notice);
    void buildControls();
    void loadOptionBoxes();
    void onOptionBoxToggled();
    void updateButtons();
    void updateUseTimerBox();
    void onScheduleTimer();
    void onMessageDoubleClicked(const QueueView::Item& item);
    void showContextMenu(const QueueView::Item& item, const QPoint& globalPos);
    void route(int id);
    void trayIdle();
    bool isBeingSent(SmsQueue::Position pos) const;
    int32_t now() const;

    QueuePageSetup m_setup;
    SmsQueue m_queue;
    std::unique_ptr<SoundPlayer> m_ownSound;
    std::unique_ptr<SendWorker> m_worker;
    SendWorker::Clock m_clock;
    QTimer* m_scheduleTimer;
    QueueTree* m_tree = nullptr;
    int m_delivered = 0;
    int m_notDelivered = 0;
    QPushButton* m_sendNow = nullptr;
    QPushButton* m_stop = nullptr;
    QCheckBox* m_useTimer = nullptr;
    QCheckBox* m_autoDisconnect = nullptr;
    QCheckBox* m_noBeep = nullptr;
    QCheckBox* m_sendJustConnected = nullptr;
    std::unique_ptr<QueueCommands> m_commands;
    bool m_knownOnline = false;

    // Lets a run waiting for its exit request go when the page is going away.
    std::mutex m_exitMutex;
    std::condition_variable m_exitDone;
    bool m_closing = false;
};

} // namespace quillon
