#include "shell/MainWindow.h"
#include "widgets/CommandIds.h"

#include "common/MessageBox.h"
#include "common/ProgramVersion.h"
#include "compose/ComposePage.h"
#include "delivery/modem/ModemRoute.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBookFileCommands.h"
#include "phonebook/PhoneBookPage.h"
#include "phonebook/PhoneImportDialog.h"
#include "platform/CanberraSoundPlayer.h"
#include "platform/SerialPortList.h"
#include "queue/ConnectionControl.h"
#include "queue/QueuePage.h"
#include "shell/HandOver.h"
#include "shell/HelpCommands.h"
#include "shell/LoginFlow.h"
#include "shell/MainMenu.h"
#include "shell/MainStatusBar.h"
#include "shell/MainWindowModel.h"
#include "shell/OptionsFlow.h"
#include "shell/PeriodicCheck.h"
#include "shell/PinDialog.h"
#include "shell/ProfileChooser.h"
#include "shell/StripController.h"
#include "shell/TrayIcon.h"
#include "shell/WindowPlacement.h"
#include "widgets/AppIcons.h"
#include "widgets/HelpWindow.h"
#include "widgets/UiText.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillon {

MainWindow::MainWindow(MainWindowStart start)
    : m_start(std::move(start)),
      m_model(std::make_unique<MainWindowModel>(m_start.programFolder, m_start.dataFolder))
{
    setObjectName(QStringLiteral("mainWindow"));
    m_placement = std::make_unique<WindowPlacement>(*this);
    setWindowTitle(QString::fromLatin1(ProgramVersion::ProgramName().c_str()));
    m_menu = new MainMenu(menuBar(), this);
    connect(m_menu, &MainMenu::command, this, [this](int id) { RouteCommand(id); });
    m_phoneBookFiles = std::make_unique<PhoneBookFileCommands>(
        m_model->phoneBook(), m_model->workingCopy(), this,
        [this](bool checked) { m_menu->action(CommandId::kProtect)->setChecked(checked); });

    m_tray = new TrayIcon(this);
    connect(m_tray, &TrayIcon::showRequested, this, &MainWindow::BringToFront);
    connect(m_tray, &TrayIcon::bringToFrontRequested, this, &MainWindow::BringToFront);
    connect(m_tray, &TrayIcon::hideRequested, this, &QWidget::hide);
    connect(m_tray, &TrayIcon::command, this, [this](int id) { RouteCommand(id); });

    m_stripControl = std::make_unique<StripController>(StripController::Setup{
        .model = *m_model,
        .window = *this,
        .queuePage = [this] { return m_queuePage; },
        .postCommand = [this](int id) { PostCommand(id); },
    });

    m_help = std::make_unique<HelpCommands>(*m_model, *this,
                                            [this] { return m_sheet ? m_sheet->currentWidget() : nullptr; });

    m_router.SetActivePage([this]() -> CommandTarget* {
        switch (ActivePage()) {
        case kComposePage:
            return m_composePage;
        case kQueuePage:
            return m_queuePage;
        case kPhoneBookPage:
            return m_phoneBookPage;
        default:
            return nullptr;
        }
    });
    m_router.SetMainWindow(this);

    // The end of the session saves like the end of the program, whatever follows; with the options
    // dialog open it is refused like every other way out.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            if (!m_model->CanExit()) {
                if (manager.allowsInteraction()) {
                    MessageBox::ask(MainWindowModel::kCloseOptionsFirstText, kTitleAttenzione,
                                    MessageBox::Icon::None, MessageBox::Buttons::Ok);
                    manager.release();
                }
                manager.cancel();
                return;
            }
            SaveOnExit();
        });
    }
}

MainWindow::~MainWindow()
{
    SaveOnExit();
    m_stripControl->TakeDown();
    if (m_checks)
        m_checks->Stop();
    // A request under way (the sender's, the news check's) fails at once.
    m_model->CloseConnections();
    delete m_composePage;
    m_composePage = nullptr;
    delete m_queuePage; // waits for a sending run to end
    m_queuePage = nullptr;
    // A message that went out while the run was ending counts too.
    if (m_saved)
        m_model->options().SaveSentCount();
    delete m_phoneBookPage;
    m_phoneBookPage = nullptr;
    // Waits for a news check still running.
    m_checks.reset();
}

bool MainWindow::Initialize()
{
    MainWindowModel& m = *m_model;
    // Without a system tray a hidden window could never be reached again: it is shown after all.
    const bool hiddenWithoutTray = m_start.startHidden && !TrayIcon::Available();
    if (hiddenWithoutTray)
        m_start.startHidden = false;

    // 1-5: identity, options reset, dial-up support, options file in the data folder.
    m.LoadIdentity();
    m.ResetOptions();
    m.LoadConnection(m_start.makeConnection ? m_start.makeConnection() : nullptr);

    // 6-7: the phonebook, asking for its password; without it the program ends here.
    m.phoneBook().SuspendNotifications();
    if (m.LoadPhoneBook([this] { return PasswordDialog::Ask(this, m_model->workingCopy().Path()); }) ==
        PhoneBookWorkingCopy::StartResult::EndProgram)
        return false;

    // 8-9: icons; the window never gets smaller than it starts.
    setWindowIcon(AppIcons::windowIcon());
    setMinimumSize(WindowPlacement::kInitialSize);

    // 10-14: options, routes, template, dial-up rule, HTTP engines.
    m.LoadOptions();
    m.BuildRoutes();
    m_pinPrompt = std::make_unique<DialogPinPrompt>(this);
    if (m.modemRoute())
        m.modemRoute()->SetPinPrompt(m_pinPrompt.get());
    if (const std::string problems = m.RouteProblemsText(); !problems.empty())
        MessageBox::ask(problems, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
    m.TakeTemplate();
    m.CheckAutoDisconnect();
    m.ConfigureEngines();

    // 15: the news check and the rest of the periodic check.
    m_checks = std::make_unique<PeriodicCheck>(PeriodicCheck::Setup{
        .options = m.options(),
        .connection = m.connection(),
        .newsEngine = m.newsEngine(),
        .newsPresenter = m_newsBox,
        .webSiteHost = m.installation().webSiteHost,
        .webSitePort = m.installation().webSitePort,
        .startSending =
            [this](bool knownOnline) {
                if (m_queuePage)
                    m_queuePage->StartSending(false, knownOnline);
            },
    });

    // 16-17: tray icon and pages.
    m_tray->Add();
    createPages();

    // 18-19: title and the protection check mark.
    setWindowTitle(QString::fromLatin1(ProgramVersion::ProgramName().c_str()));
    m_menu->action(CommandId::kProtect)->setChecked(m.ProtectionChecked());

    // 20-22: status bar, timer; the layouts follow resizing.
    createStatusBar();
    // Never smaller than the pages need: a larger font or screen scale makes them wider.
    setMinimumSize(WindowPlacement::kInitialSize.expandedTo(minimumSizeHint()));
    m_checks->Start();

    // 23-25: placement, strip, phonebook notifications.
    m_placement->Apply(m.options(), m_start.startHidden);
    UpdateStrip();
    m.SetStarted(true);
    m.phoneBook().ResumeNotifications();
    if (hiddenWithoutTray)
        show();
    return true;
}

void MainWindow::createPages()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    m_sheet = new QTabWidget(central);
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_sheet->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_sheet);
    setCentralWidget(central);

    MainWindowModel& m = *m_model;
    m_composeSound = std::make_unique<CanberraSoundPlayer>();
    ComposePageSetup compose{
        .templateMessage = m.templateMessage,
        .options = m.options(),
        .provider = m.provider(),
        .phoneBook = m.phoneBook(),
        .counters = m.counters,
        .showCounters = [this] { RefreshCounters(); },
        .programFolder = m.ProgramFolder(),
        .dataFolder = m.DataFolder(),
        .menu = m_menu,
        .sound = m_composeSound.get(),
        .ensureLogin = [this](SmsRecord& record) { return EnsureLogin(record, this, m_model->DataFolder()); },
        .queueMessages =
            [this](const std::vector<SmsRecord>& records) {
                const bool queued = m_queuePage && m_queuePage->AddMessages(records);
                // A sign that the deliberate act worked: the status bar says so for a few seconds.
                if (queued && m_statusBar)
                    m_statusBar->showMessage(ui::toQt(MainWindowModel::QueuedText(records.size())),
                                             MainWindowModel::kQueuedTextMs);
                return queued;
            },
        .currentRoute = [this] { return m_model->currentRoute(); },
    };
    m_composePage = new ComposePage(std::move(compose), m_sheet);

    QueuePageSetup setup;
    setup.dataFolder = m.DataFolder();
    setup.programFolder = m.ProgramFolder();
    setup.routes = &m.routes();
    setup.options = &m.options();
    setup.connection = m.connection();
    setup.editMessage = [this](const SmsRecord& record) {
        if (m_composePage)
            m_composePage->LoadMessage(record);
        SetActivePage(kComposePage);
    };
    setup.routeCommand = [this](int id) { RouteCommand(id); };
    m_queuePage = new QueuePage(std::move(setup), m_sheet);
    connect(m_queuePage, &QueuePage::trayStateChanged, this, &MainWindow::SetTrayState);
    connect(m_queuePage, &QueuePage::routeNotReady, this, [this](const QString& text) {
        if (m_statusBar)
            m_statusBar->showMessage(text);
    });
    connect(m_queuePage, &QueuePage::deliveryReported, this, [this](const QString& summary) {
        if (m_statusBar) {
            m_statusBar->showMessage(summary);
            m_statusBar->setToolTip(summary);
        }
    });
    connect(m_queuePage, &QueuePage::failuresReported, this,
            [this](int count) { m_tray->ShowBalloon(ui::toQt(MainWindowModel::FailuresText(count))); });
    // Queued: the sending run that asks must be able to finish before the window goes.
    connect(m_queuePage, &QueuePage::exitRequested, this, &MainWindow::RequestExit, Qt::QueuedConnection);

    m_phoneBookPage = new PhoneBookPage(m.phoneBook(), m_sheet);

    // F1 opens the help at the page of the window or page it is pressed in.
    m_composePage->setProperty(HelpWindow::kPageProperty, QStringLiteral("compose.html"));
    m_queuePage->setProperty(HelpWindow::kPageProperty, QStringLiteral("queue.html"));
    m_phoneBookPage->setProperty(HelpWindow::kPageProperty, QStringLiteral("phonebook.html"));
    m_sheet->addTab(m_composePage, QStringLiteral("Composizione messaggi"));
    m_sheet->addTab(m_queuePage, QStringLiteral("Controllo messaggi"));
    m_sheet->addTab(m_phoneBookPage, QStringLiteral("Rubrica"));
    m_queuePage->Init();
    connect(m_sheet, &QTabWidget::currentChanged, this, &MainWindow::EnablePageMenus);
    connect(m_sheet, &QTabWidget::currentChanged, this, [this](int index) {
        // By the widget, not the index: taking the pages down moves the others into place 0.
        if (m_composePage && m_sheet->widget(index) == m_composePage)
            m_composePage->Activate();
        if (m_queuePage && m_sheet->widget(index) == m_queuePage)
            m_queuePage->Activate();
    });
    // Every page is shown once; the compose page stays in front.
    for (int page : {kPhoneBookPage, kQueuePage, kComposePage})
        m_sheet->setCurrentIndex(page);
    EnablePageMenus();
}

void MainWindow::createStatusBar()
{
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    ShowProviderText(m_model->provider());
    RefreshCounters();
    // Comes after ShowProviderText, which sets the provider's link: pane 0 shows the provider's
    // comment, but a click opens the maker's address until ShowProviderText is called again.
    m_statusBar->SetLink(m_model->installation().makerAddress);
}

// --- Operations of the pages ---

Options& MainWindow::options()
{
    return m_model->options();
}

PhoneBook& MainWindow::phoneBook()
{
    return m_model->phoneBook();
}

SmsRecord& MainWindow::templateMessage()
{
    return m_model->templateMessage;
}

SmsCounters& MainWindow::counters()
{
    return m_model->counters;
}

int MainWindow::protectionKind() const
{
    return m_model->protectionKind();
}

const std::string& MainWindow::password() const
{
    return m_model->password();
}

void MainWindow::SetOptionsDialogOpen(bool open)
{
    m_model->optionsDialogOpen = open;
}

int MainWindow::ActivePage() const
{
    // -1 means that createPages has not made the sheet yet, so callers must cope with having no
    // page.
    return m_sheet ? m_sheet->currentIndex() : -1;
}

void MainWindow::SetActivePage(int index)
{
    if (m_sheet)
        m_sheet->setCurrentIndex(index);
}

void MainWindow::SetTrayState(TrayState state)
{
    m_tray->SetState(state);
}

void MainWindow::RefreshCounters()
{
    // The pages are created before the status bar and may call this too early; createStatusBar
    // calls it again once the bar exists.
    if (m_statusBar)
        m_statusBar->SetCounters(m_model->counters);
}

void MainWindow::ShowProviderText(const GatewayProvider& provider)
{
    if (m_statusBar)
        m_statusBar->ShowProviderText(provider);
}

void MainWindow::EnablePageMenus()
{
    const auto enabled = MainWindowModel::MenusEnabledFor(ActivePage());
    std::array<bool, MainMenu::kTopMenuCount> flags{};
    // std::copy does not check the target, so the model must not return more than kTopMenuCount
    // flags. Positions it leaves out stay disabled.
    std::copy(enabled.begin(), enabled.end(), flags.begin());
    m_menu->SetTopMenusEnabled(flags);
}

void MainWindow::ShowOptions()
{
    RunOptionsDialog(*m_model, this, [this](bool recipientChanged) {
        if (m_checks)
            m_checks->FollowOptionChange();
        // What the compose page shows of the options holds at once, whichever page is in front.
        if (m_composePage)
            m_composePage->FollowOptions(recipientChanged);
        reloadActivePage();
        UpdateStrip();
    });
}

void MainWindow::importFromPhone()
{
    PhoneImportDialog dialog(SerialPortList::ToProbe(m_model->installation().serialPorts), {}, this);
    // A cancelled dialog, like an empty list below, leaves the phonebook untouched and causes no
    // save.
    if (dialog.exec() != QDialog::Accepted)
        return;
    PhoneImport::ContactList contacts = dialog.TakeContacts();
    if (contacts.empty())
        return;
    // At the tail, in the order read; the lists are rebuilt once and the phonebook saved once.
    PhoneBook& book = m_model->phoneBook();
    book.SuspendNotifications();
    book.AppendContacts(std::move(contacts));
    m_phoneBookFiles->SaveWorkingCopy();
    book.ResumeNotifications();
}

void MainWindow::reloadActivePage()
{
    // Only the queue page is activated again; ShowOptions has already updated the compose page
    // through FollowOptions, whichever page is in front.
    switch (ActivePage()) {
    case kQueuePage:
        if (m_queuePage)
            m_queuePage->Activate();
        break;
    default:
        break;
    }
}

void MainWindow::UpdateStrip()
{
    m_stripControl->Update();
}

QuickSendStrip* MainWindow::strip() const
{
    return m_stripControl->strip();
}

void MainWindow::SetApplicationTarget(CommandTarget* target)
{
    m_router.SetApplication(target);
}

// --- Commands ---

void MainWindow::PostCommand(int id)
{
    // The call waits in this window's event queue: it runs after the caller has returned, and it
    // is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, id] { RouteCommand(id); }, Qt::QueuedConnection);
}

bool MainWindow::RouteCommand(int id)
{
    return m_router.Route(id);
}

bool MainWindow::HandleCommand(int id)
{
    switch (id) {
    case CommandId::kSendNow:
        if (m_queuePage)
            m_queuePage->SendNow();
        return true;
    case CommandId::kExit:
        RequestExit();
        return true;
    case CommandId::kOptions:
        ShowOptions();
        return true;
    case CommandId::kLogin:
        EditStoredLogin(this, m_model->DataFolder(), m_model->options().savePassword);
        return true;
    case CommandId::kProfiles:
        RunProfileManagement(this, m_model->ProgramFolder(), m_model->DataFolder());
        return true;
    case CommandId::kLoadPhoneBook:
        m_phoneBookFiles->Open(false);
        return true;
    case CommandId::kImportQuillon:
        m_phoneBookFiles->Open(true);
        return true;
    case CommandId::kSaveCopy:
        m_phoneBookFiles->SaveCopy();
        return true;
    case CommandId::kSaveAsText:
        m_phoneBookFiles->SaveAsText();
        return true;
    case CommandId::kImportPhone:
        importFromPhone();
        return true;
    case CommandId::kProtect:
        m_phoneBookFiles->ToggleProtection();
        return true;
    case CommandId::kChangePassword:
        m_phoneBookFiles->ChangePassword();
        return true;
    case CommandId::kShowWindow:
    case CommandId::kBringToFront:
        BringToFront();
        return true;
    case CommandId::kHideWindow:
        hide();
        return true;
    case CommandId::kCloseProgram:
        closeWithConfirmation();
        return true;
    default:
        // The menu "?" and the strip's own commands; nothing for the others.
        return m_help->HandleCommand(id) || m_stripControl->HandleCommand(id);
    }
}

void MainWindow::closeWithConfirmation()
{
    // Checked before the question, so that nobody confirms an exit that closeEvent would then
    // refuse.
    if (!m_model->CanExit()) {
        MessageBox::ask(MainWindowModel::kCloseOptionsFirstText, kTitleAttenzione, MessageBox::Icon::None,
                        MessageBox::Buttons::Ok);
        return;
    }
    if (MessageBox::ask(MainWindowModel::kConfirmCloseText, MainWindowModel::kConfirmCloseTitle,
                        MessageBox::Icon::Question, MessageBox::Buttons::YesNo) == MessageBox::Answer::Yes)
        RequestExit();
}

// --- Showing, hiding, ending ---

void MainWindow::BringToFront()
{
    // show alone would leave the window minimised. Only that one flag is cleared, so a window that
    // was maximised comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// A request only: closeEvent may refuse it, so callers must not count on the window being closed
// afterwards.
void MainWindow::RequestExit()
{
    // The close event says no while the options dialog is open.
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Needed here as well because the title bar's close button comes straight to this event,
    // without passing through a command.
    if (!m_model->CanExit()) {
        MessageBox::ask(MainWindowModel::kCloseOptionsFirstText, kTitleAttenzione, MessageBox::Icon::None,
                        MessageBox::Buttons::Ok);
        event->ignore();
        return;
    }
    SaveOnExit();
    event->accept();
    // Sent only for an accepted close, after SaveOnExit has run.
    emit closing();
}

void MainWindow::SaveOnExit()
{
    if (m_saved || !m_model->Started())
        return;
    m_saved = true;
    m_model->SaveOnExit(m_placement->Current(),
                        m_unattended ? PhoneBookWorkingCopy::NewPasswordPrompt()
                                     : m_phoneBookFiles->NewPasswordPrompt(),
                        [this] { m_tray->Remove(); });
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimising hides the window: the tray icon brings it back. Without a tray it minimises as usual.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon::Available()) {
        // Put off until the state change has been fully handled. The minimised flag is cleared
        // before hiding, so that the window does not come back minimised when it is shown again.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Tells the tray icon whether the window is shown, however that came about; hideEvent reports
    // the opposite.
    m_tray->SetWindowShown(true);
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    m_tray->SetWindowShown(false);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_placement->FollowResize();
}

// --- Hand-over ---

bool MainWindow::HandOver(uint32_t kind, const QByteArray& data)
{
    // Until createPages has run there is no queue to take the message, and the hand-over is
    // refused.
    if (!m_queuePage)
        return false;
    // The namespace is needed: inside this method the bare name HandOver means the method itself,
    // not the class.
    const quillon::HandOver handOver(m_model->templateMessage,
                                     [this](SmsRecord& record) { return m_queuePage->AddMessage(record); });
    // The view covers the bytes of data without copying them, so it is valid only during this
    // call. The explicit size keeps zero bytes inside the data.
    return handOver.Receive(kind, std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

// --- The periodic check ---

void MainWindow::CheckTimerTick()
{
    if (m_checks)
        m_checks->Tick();
}

bool MainWindow::ConnectionProbeRunning() const
{
    return m_checks && m_checks->ProbeRunning();
}

} // namespace quillon
