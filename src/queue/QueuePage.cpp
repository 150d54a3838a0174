#include "queue/QueuePage.h"
#include "widgets/CommandIds.h"

#include "common/Clock.h"
#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "message/SmsRecord.h"
#include "platform/CanberraSoundPlayer.h"
#include "queue/ConnectionControl.h"
#include "queue/QueueCommands.h"
#include "queue/QueueTree.h"
#include "queue/QueueTreeModel.h"
#include "queue/StoreReportBoxes.h"
#include "settings/Options.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace quillon {

namespace {

using Kind = QueueView::Item::Kind;

QCheckBox* newBox(QWidget* parent, int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    ui::setControlId(box, id);
    return box;
}

QPushButton* newButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    ui::setControlId(button, id);
    return button;
}

} // namespace

QueuePage::QueuePage(QueuePageSetup setup, QWidget* parent)
    : QWidget(parent), m_setup(std::move(setup)), m_queue(m_setup.dataFolder),
      m_scheduleTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("queuePage"));
    setWindowTitle(QStringLiteral("Controllo messaggi"));
    SoundPlayer* sound = m_setup.sound;
    if (!sound) {
        m_ownSound = std::make_unique<CanberraSoundPlayer>();
        sound = m_ownSound.get();
    }
    m_worker = std::make_unique<SendWorker>(m_queue, *m_setup.routes, *m_setup.options, *sound,
                                            static_cast<SendWorkerObserver&>(*this));
    m_worker->SetProgramFolder(m_setup.programFolder);
    const ConnectionControl* connection = m_setup.connection;
    // The periodic check may just have found the machine online: then it is not asked twice.
    m_worker->SetConnection(
        [this, connection] { return m_knownOnline || !connection || connection->IsConnected(); },
        [connection] { return connection && connection->HangUp(); });

    m_scheduleTimer->setObjectName(QStringLiteral("scheduleTimer"));
    connect(m_scheduleTimer, &QTimer::timeout, this, &QueuePage::onScheduleTimer);

    buildControls();

    m_commands = std::make_unique<QueueCommands>(QueueCommandsSetup{
        .queue = m_queue,
        .view = *m_tree,
        .options = *m_setup.options,
        .parent = this,
        .isBeingSent = [this](SmsQueue::Position pos) { return isBeingSent(pos); },
        .trayIdle = [this] { trayIdle(); },
        .startSending = [this] { StartSending(false); },
        .editMessage =
            [this](const SmsRecord& record) {
                if (m_setup.editMessage)
                    m_setup.editMessage(record);
            },
        .armSchedule = [this](int32_t dueTime) { m_worker->ArmSchedule(dueTime); },
        .now = [this] { return now(); },
    });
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

void QueuePage::buildControls()
{
    m_tree = new QueueTree(m_queue, this);
    m_tree->setAccessibleName(QStringLiteral("Messaggi"));
    connect(m_tree, &QueueTree::messageDoubleClicked, this, &QueuePage::onMessageDoubleClicked);
    connect(m_tree, &QueueTree::contextMenuWanted, this, &QueuePage::showContextMenu);
    connect(m_tree, &QueueTree::deleteReleased, this, [this] { route(CommandId::kDeleteSelected); });

    m_useTimer = newBox(this, kUseTimerBox, "&Spedisci automaticamente");
    m_autoDisconnect = newBox(this, kAutoDisconnectBox, "&Disconnetti automaticamente");
    m_noBeep = newBox(this, kNoBeepBox, "Non visualizzare finestre di &errore");
    m_sendJustConnected = newBox(this, kSendJustConnectedBox, "Invia subito i messaggi solo se co&nnesso");
    for (QCheckBox* box : {m_useTimer, m_autoDisconnect, m_noBeep, m_sendJustConnected})
        connect(box, &QCheckBox::toggled, this, &QueuePage::onOptionBoxToggled);

    m_sendNow = newButton(this, kSendNowButton, "&Invia ora!");
    m_sendNow->setDefault(true);
    m_stop = newButton(this, kStopButton, "Stop!");
    connect(m_sendNow, &QPushButton::clicked, this, &QueuePage::SendNow);
    connect(m_stop, &QPushButton::clicked, this, &QueuePage::Stop);

    auto* boxes = new QGridLayout();
    boxes->addWidget(m_useTimer, 0, 0);
    boxes->addWidget(m_autoDisconnect, 1, 0);
    boxes->addWidget(m_sendJustConnected, 0, 1);
    boxes->addWidget(m_noBeep, 1, 1);
    boxes->setHorizontalSpacing(24);

    auto* buttons = new QVBoxLayout();
    buttons->addWidget(m_sendNow);
    buttons->addWidget(m_stop);

    auto* bottom = new QHBoxLayout();
    bottom->addLayout(boxes);
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(bottom);
    loadOptionBoxes();
}

void QueuePage::SetClock(SendWorker::Clock clock)
{
    m_clock = clock;
    m_worker->SetClock(std::move(clock));
}

int32_t QueuePage::now() const
{
    return m_clock ? m_clock() : nowSeconds();
}

void QueuePage::Init()
{
    loadOptionBoxes();
    StoreReportBoxes::Show(m_queue.Load());
    m_tree->Rebuild();
    updateButtons();
    if (m_setup.options->useTimer)
        StartSending(false);
}

void QueuePage::Activate()
{
    // The options dialog may have changed the options since the page was last shown.
    loadOptionBoxes();
    updateUseTimerBox();
}

void QueuePage::loadOptionBoxes()
{
    const Options& o = *m_setup.options;
    // Showing the options is not changing them.
    const QSignalBlocker blockTimer(m_useTimer), blockDisconnect(m_autoDisconnect), blockBeep(m_noBeep),
        blockConnected(m_sendJustConnected);
    m_useTimer->setChecked(o.useTimer);
    m_autoDisconnect->setChecked(o.autoDisconnect);
    // Where no line can be hung up the box cannot be ticked, and its tooltip says why.
    if (const ConnectionControl* connection = m_setup.connection;
        connection && !connection->dialUpAvailable()) {
        m_autoDisconnect->setEnabled(false);
        m_autoDisconnect->setToolTip(ui::toQt(connection->DialUpMissingReason()));
    }
    m_noBeep->setChecked(o.noBeep);
    m_sendJustConnected->setChecked(o.sendJustConnected);
}

void QueuePage::onOptionBoxToggled()
{
    Options& o = *m_setup.options;
    o.useTimer = m_useTimer->isChecked();
    o.autoDisconnect = m_autoDisconnect->isChecked();
    o.noBeep = m_noBeep->isChecked();
    o.sendJustConnected = m_sendJustConnected->isChecked();
    if (!o.SaveAll() && o.IsOffLimits())
        o.OffLimits().TellSaveRefused();
    if (!m_worker->IsSending())
        StartSending(false);
    updateUseTimerBox();
    updateButtons();
}

void QueuePage::updateUseTimerBox()
{
    m_useTimer->setEnabled(!m_setup.options->sendJustConnected);
}

void QueuePage::updateButtons()
{
    const Options& o = *m_setup.options;
    updateUseTimerBox();
    // With automatic sending that does not wait for a connection there is nothing to start by hand.
    m_sendNow->setEnabled(!m_worker->IsSending() && (o.sendJustConnected || !o.useTimer));
}

bool QueuePage::AddMessage(const SmsRecord& record)
{
    return AddMessages({record});
}

bool QueuePage::AddMessages(const std::vector<SmsRecord>& records)
{
    bool all = true;
    std::vector<SmsQueue::Position> added;
    for (const SmsRecord& record : records) {
        const SmsQueue::Position pos = m_queue.Add(record);
        if (pos == SmsQueue::Position::None)
            all = false;
        else
            added.push_back(pos);
    }
    if (added.empty())
        return false;
    m_tree->ShowQueued(added);
    // The schedule follows the first record of the queue, whatever its state.
    const std::vector<SmsQueue::Position> positions = m_queue.Positions(SmsQueue::List::Queue);
    if (!positions.empty()) {
        if (const std::optional<SmsRecord> first = m_queue.Copy(SmsQueue::List::Queue, positions.front()))
            m_worker->ArmSchedule(first->dueTime);
    }
    StoreReportBoxes::Show(m_queue.Save());
    return all;
}

bool QueuePage::StartSending(bool force, bool knownOnline)
{
    m_knownOnline = knownOnline;
    const bool started = m_worker->StartSending(force);
    m_knownOnline = false;
    return started;
}

void QueuePage::SendNow()
{
    if (StartSending(true) || m_worker->IsSending() || m_queue.FirstWaiting())
        return;
    if (m_commands->OfferToSendFailedAgain())
        StartSending(true);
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

bool QueuePage::HandleCommand(int id)
{
    return m_commands->HandleCommand(id);
}

void QueuePage::Refresh()
{
    m_tree->Rebuild();
}

void QueuePage::route(int id)
{
    if (m_setup.routeCommand)
        m_setup.routeCommand(id);
    else
        HandleCommand(id);
}

void QueuePage::trayIdle()
{
    // At once, not posted: a run started right after it posts its sending state, which then comes last.
    emit trayStateChanged(TrayState::Idle);
}

bool QueuePage::isBeingSent(SmsQueue::Position pos) const
{
    SmsQueue::Guard lock(m_queue);
    const SmsRecord* sms = m_queue.Find(SmsQueue::List::Queue, pos);
    return sms && sms->state == SmsRecord::Sending;
}

// --- Double click and context menus ---

void QueuePage::onMessageDoubleClicked(const QueueView::Item& item)
{
    if (item.kind != Kind::QueueMessage)
        return;
    enum class Outcome { Gone, Enabled, Disabled, BeingSent } outcome = Outcome::Gone;
    {
        // The worker may take the record at any moment: look and switch under the lock.
        SmsQueue::Guard lock(m_queue);
        if (const SmsRecord* sms = m_queue.Find(SmsQueue::List::Queue, item.position)) {
            switch (sms->state) {
            case SmsRecord::Sending:
                outcome = Outcome::BeingSent;
                break;
            case SmsRecord::Disabled:
                m_queue.SetState(SmsQueue::List::Queue, item.position, SmsRecord::Waiting);
                outcome = Outcome::Enabled;
                break;
            default:
                m_queue.SetState(SmsQueue::List::Queue, item.position, SmsRecord::Disabled);
                outcome = Outcome::Disabled;
                break;
            }
        }
    }
    switch (outcome) {
    case Outcome::Gone:
        return;
    case Outcome::BeingSent:
        trayIdle();
        return;
    case Outcome::Enabled:
        // The plain tick, even for a record with a time: the clock comes back when the tree is rebuilt.
        m_tree->ShowPicture(SmsQueue::List::Queue, item.position, QueuePicture::Waiting);
        StoreReportBoxes::Show(m_queue.Save());
        trayIdle();
        if (m_setup.options->useTimer)
            StartSending(false);
        return;
    case Outcome::Disabled:
        m_tree->ShowPicture(SmsQueue::List::Queue, item.position, QueuePicture::Disabled);
        StoreReportBoxes::Show(m_queue.Save());
        trayIdle();
        return;
    }
}

QMenu* QueuePage::CreateContextMenu(Kind kind, QWidget* parent)
{
    if (kind != Kind::QueueMessage && kind != Kind::SentMessage && kind != Kind::QueueFolder &&
        kind != Kind::SentFolder)
        return nullptr;
    auto* menu = new QMenu(parent);
    const auto add = [menu](int id, const char* text) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setData(id);
        action->setObjectName(QStringLiteral("m%1").arg(id));
    };
    switch (kind) {
    case Kind::QueueMessage:
        menu->setObjectName(QStringLiteral("menu147"));
        menu->setTitle(QStringLiteral("Menu Coda in attesa"));
        add(CommandId::kEditMessage, "&Modifica il messaggio");
        add(CommandId::kEditAndRemove, "Modifica il messaggio e &rimuovi dalla lista");
        menu->addSeparator();
        add(CommandId::kEnableSelected, "A&bilita i messaggi selezionati");
        add(CommandId::kDisableSelected, "D&isabilita i messaggi selezionati");
        add(CommandId::kDeleteSelected, "&Elimina i messaggi selezionati");
        menu->addSeparator();
        add(CommandId::kEnableAll, "&Abilita tutti i messaggi in attesa");
        add(CommandId::kDisableAll, "&Disabilita tutti i messaggi in attesa");
        add(CommandId::kDeleteAllWaiting, "&Elimina tutti i messaggi in attesa");
        menu->addSeparator();
        add(CommandId::kExportSelected, "&Esporta come testo i messaggi selezionati");
        break;
    case Kind::SentMessage:
        menu->setObjectName(QStringLiteral("menu149"));
        menu->setTitle(QStringLiteral("Menu Coda spediti"));
        add(CommandId::kEditMessage, "&Modifica il messaggio");
        add(CommandId::kSendAgain, "Invia di nuovo questi messaggi");
        menu->addSeparator();
        add(CommandId::kDeleteSelected, "&Elimina i messaggi selezionati");
        add(CommandId::kDeleteAllSent, "&Elimina tutti i messaggi inviati");
        menu->addSeparator();
        add(CommandId::kExportSelected, "&Esporta come testo i messaggi selezionati");
        break;
    case Kind::SentFolder:
        menu->setObjectName(QStringLiteral("menu150"));
        menu->setTitle(QStringLiteral("Menu Coda spediti cartella"));
        add(CommandId::kDeleteAllSent, "&Elimina tutti i messaggi inviati");
        add(CommandId::kDeleteOlder, "Elimina i messaggi &precedenti a...");
        menu->addSeparator();
        add(CommandId::kExportFolder, "&Esporta come testo i messaggi inviati");
        break;
    case Kind::QueueFolder:
        menu->setObjectName(QStringLiteral("menu151"));
        menu->setTitle(QStringLiteral("Menu Coda in attesa Cartella"));
        add(CommandId::kEnableAll, "&Abilita tutti i messaggi in attesa");
        add(CommandId::kDisableAll, "&Disabilita tutti i messaggi in attesa");
        menu->addSeparator();
        add(CommandId::kDeleteAllWaiting, "&Elimina tutti i messaggi in attesa");
        menu->addSeparator();
        add(CommandId::kExportFolder, "&Esporta come testo i messaggi in attesa");
        break;
    default:
        break;
    }
    return menu;
}

void QueuePage::showContextMenu(const QueueView::Item& item, const QPoint& globalPos)
{
    const std::unique_ptr<QMenu> menu(CreateContextMenu(item.kind, this));
    if (!menu)
        return;
    // The command runs once the menu has closed, so that its questions and dialogs open on their own.
    if (QAction* chosen = menu->exec(globalPos))
        route(chosen->data().toInt());
}

// --- The worker's reports ---

template <typename F> void QueuePage::post(F&& work)
{
    // Always queued, also from this thread, so the reports keep the order in which they were made.
    QMetaObject::invokeMethod(this, std::forward<F>(work), Qt::QueuedConnection);
}

void QueuePage::RecordChanged(SmsQueue::Position pos, QueuePicture picture)
{
    post([this, pos, picture] { m_tree->ShowPicture(SmsQueue::List::Queue, pos, picture); });
}

void QueuePage::MovedToArchive(SmsQueue::Position queuePos, SmsQueue::Position archivePos)
{
    post([this, queuePos, archivePos] {
        m_tree->RemoveMessage(SmsQueue::List::Queue, queuePos);
        m_tree->ShowSent(archivePos);
    });
}

void QueuePage::ReportFailures(int count)
{
    post([this, count] { emit failuresReported(count); });
}

void QueuePage::RouteNotReady(const std::string& reason, std::optional<int32_t> retryAt)
{
    post([this, reason, retryAt] {
        std::string text;
        if (retryAt) {
            const QString at = QDateTime::fromSecsSinceEpoch(*retryAt).toString(QStringLiteral("HH:mm"));
            text = StringTable::filled(kPausedUntilText, {reason, ui::fromQt(at)});
        } else {
            text = StringTable::filled(kPausedText, {reason});
        }
        emit routeNotReady(ui::toQt(text));
    });
}

void QueuePage::Notify(const SendNotice& notice)
{
    // A notice made on this thread (a run that could not start) is shown before StartSending returns,
    // as the user's click expects; one from the run waits its turn behind the run's other reports.
    if (QThread::currentThread() == thread())
        showNotice(notice);
    else
        post([this, notice] { showNotice(notice); });
}

void QueuePage::showNotice(const SendNotice& notice)
{
    switch (notice.kind) {
    case SendNotice::Kind::CannotStart:
        MessageBox::ask(SendWorker::kCannotStartText, kTitleErrore, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        break;
    case SendNotice::Kind::QueueEmpty:
        MessageBox::ask(SendWorker::kQueueEmptyText, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
        break;
    case SendNotice::Kind::SendError:
        MessageBox::instance().show(notice.detail, StringTable::text(kSendErrorTitle),
                                    MessageBox::Icon::Error, MessageBox::Buttons::Ok);
        break;
    case SendNotice::Kind::SaveFailed:
    case SendNotice::Kind::SaveRefused:
        StoreReportBoxes::Show(notice);
        break;
    }
}

void QueuePage::SetTrayState(TrayState state)
{
    post([this, state] { emit trayStateChanged(state); });
}

void QueuePage::DisableSendNow()
{
    post([this] { m_sendNow->setEnabled(false); });
}

void QueuePage::UpdateButtons()
{
    post([this] { updateButtons(); });
}

void QueuePage::DeliveryReported(int delivered, int failed)
{
    post([this, delivered, failed] {
        m_delivered += delivered;
        m_notDelivered += failed;
        m_tree->treeModel().RefreshRouteLines();
        emit deliveryReported(ui::toQt(StringTable::filled(
            kDeliveriesText, {std::to_string(m_delivered), std::to_string(m_notDelivered)})));
    });
}

void QueuePage::RedrawTree()
{
    post([this] { m_tree->viewport()->update(); });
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
