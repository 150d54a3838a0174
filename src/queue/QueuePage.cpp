#include "queue/QueuePage.h"

#include "compose/CSMS.h"
#include "platform/CanberraSoundPlayer.h"
#include "queue/ConnectionControl.h"
#include "queue/PendingOrder.h"
#include "queue/SendWorker.h"
#include "shell/Options.h"
#include "widgets/UiText.h"

#include <QHeaderView>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillon {

namespace {

QString recipientText(const CSMS& sms)
{
    const CContact& r = sms.recipient;
    if (!r.nome.empty())
        return ui::toQt(r.GetShortText());
    return ui::toQt("+" + r.intpref + "-" + r.oppref + "-" + r.numero);
}

} // namespace

QueuePage::QueuePage(QueuePageSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_queue(m_setup.dataFolder),
      m_scheduleTimer(new QTimer(this)), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("queuePage"));
    SoundPlayer* sound = m_setup.sound;
    if (!sound) {
        m_ownSound = std::make_unique<CanberraSoundPlayer>();
        sound = m_ownSound.get();
    }
    m_worker = std::make_unique<SendWorker>(m_queue, *m_setup.provider, *m_setup.engine, *m_setup.options,
                                            *sound, static_cast<SendWorkerObserver&>(*this));
    m_worker->SetProgramFolder(m_setup.programFolder);
    const ConnectionControl* connection = m_setup.connection;
    // The periodic check may just have found the machine online: then it is not asked twice.
    m_worker->SetConnection(
        [this, connection] { return m_knownOnline || !connection || connection->IsConnected(); },
        [connection] { return connection && connection->HangUp(); });

    m_scheduleTimer->setObjectName(QStringLiteral("scheduleTimer"));
    connect(m_scheduleTimer, &QTimer::timeout, this, &QueuePage::onScheduleTimer);

    ui::setControlId(m_tree, 1045);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
}

QueuePage::~QueuePage()
{
    {
        std::lock_guard lock(m_exitMutex);
        m_closing = true;
    }
    m_exitDone.notify_all();
    m_worker.reset();
}

void QueuePage::Init()
{
    m_queue.Load();
    Refresh();
    UpdateButtons();
    if (m_setup.options->useTimer)
        StartSending(false);
}

bool QueuePage::AddMessage(const CSMS& record)
{
    return AddMessages({record});
}

bool QueuePage::AddMessages(const std::vector<CSMS>& records)
{
    bool all = true;
    bool any = false;
    for (const CSMS& record : records) {
        if (m_queue.Add(record) == SmsQueue::Position::None)
            all = false;
        else
            any = true;
    }
    if (!any)
        return false;
    Refresh();
    // The schedule follows the first record of the queue, whatever its state.
    const std::vector<SmsQueue::Position> positions = m_queue.Positions(SmsQueue::List::Queue);
    if (!positions.empty()) {
        if (const std::optional<CSMS> first = m_queue.Copy(SmsQueue::List::Queue, positions.front()))
            m_worker->ArmSchedule(first->dueTime);
    }
    m_queue.Save();
    return all;
}

bool QueuePage::StartSending(bool force, bool knownOnline)
{
    m_knownOnline = knownOnline;
    const bool started = m_worker->StartSending(force);
    m_knownOnline = false;
    return started;
}

void QueuePage::Stop()
{
    m_worker->Stop();
}

bool QueuePage::ScheduleTimerActive() const
{
    return m_scheduleTimer->isActive();
}

int QueuePage::ScheduleTimerPeriod() const
{
    return m_scheduleTimer->isActive() ? m_scheduleTimer->interval() : 0;
}

bool QueuePage::HandleCommand(int)
{
    return false;
}

void QueuePage::Refresh()
{
    m_tree->clear();
    auto* pending = new QTreeWidgetItem(m_tree, {QStringLiteral("Messaggi da spedire")});
    for (SmsQueue::Position pos : PendingOrder::Of(m_queue)) {
        if (const std::optional<CSMS> sms = m_queue.Copy(SmsQueue::List::Queue, pos))
            new QTreeWidgetItem(pending, {recipientText(*sms)});
    }
    auto* sent = new QTreeWidgetItem(m_tree, {QStringLiteral("Messaggi spediti")});
    std::vector<QTreeWidgetItem*> sentItems;
    m_queue.ForEach(SmsQueue::List::Archive, [&](SmsQueue::Position, const CSMS& sms) {
        sentItems.push_back(new QTreeWidgetItem({recipientText(sms)}));
    });
    // Newest first.
    for (auto it = sentItems.rbegin(); it != sentItems.rend(); ++it)
        sent->addChild(*it);
    pending->setExpanded(true);
    sent->setExpanded(true);
}

template <typename F> void QueuePage::post(F&& work)
{
    // Always queued, also from this thread, so the reports keep the order in which they were made.
    QMetaObject::invokeMethod(this, std::forward<F>(work), Qt::QueuedConnection);
}

void QueuePage::RecordChanged(SmsQueue::Position, QueuePicture)
{
    post([this] { Refresh(); });
}

void QueuePage::MovedToArchive(SmsQueue::Position, SmsQueue::Position)
{
    post([this] { Refresh(); });
}

void QueuePage::SetTrayState(Tray state)
{
    post([this, state] { emit trayStateChanged(state); });
}

void QueuePage::DisableSendNow() {}

void QueuePage::UpdateButtons() {}

void QueuePage::RedrawTree()
{
    post([this] { Refresh(); });
}

void QueuePage::ScheduleTimer(std::optional<int> periodMs)
{
    post([this, periodMs] {
        if (periodMs)
            m_scheduleTimer->start(*periodMs);
        else if (!m_worker->ScheduleArmed())
            // A stop that arrives after a new arming made meanwhile is not obeyed.
            m_scheduleTimer->stop();
    });
}

void QueuePage::onScheduleTimer()
{
    m_worker->OnScheduleTimer();
    if (!m_worker->ScheduleArmed())
        m_scheduleTimer->stop();
}

void QueuePage::RequestExit()
{
    if (QThread::currentThread() == thread()) {
        emit exitRequested();
        return;
    }
    // Waits until the request has been handed on, or until the page goes away (its destruction waits
    // for this run, so it must not be waited for here).
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(m_exitMutex);
    if (m_closing)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, done] {
            emit exitRequested();
            std::lock_guard guard(m_exitMutex);
            *done = true;
            m_exitDone.notify_all();
        },
        Qt::QueuedConnection);
    m_exitDone.wait(lock, [&] { return *done || m_closing; });
}

} // namespace quillon
