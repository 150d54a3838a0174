#include "shell/Application.h"

#include "common/LanguagePack.h"
#include "common/MessageBox.h"
#include "platform/InstanceChannel.h"
#include "shell/DataFolder.h"
#include "shell/FunctionKeyFilter.h"
#include "shell/MainWindow.h"
#include "shell/ProfileChooser.h"
#include "shell/ProgramFolder.h"
#include "shell/StrayTemporaries.h"
#include "widgets/UiText.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon {

namespace {

// The end of the session, or an interrupt, reaches the program as a signal; the handler only writes
// to a socket, and the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void onEndSignal(int signal)
{
    // A second one of the same kind ends the process at once, should the orderly end hang.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

Application::Settings Application::FromProcess()
{
    Settings settings;
    settings.arguments = QCoreApplication::arguments().mid(1);
    settings.executableFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    return settings;
}

Application::Application(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
{
}

Application::~Application()
{
    Exit();
}

QString Application::CommandLine() const
{
    return m_settings.arguments.join(QLatin1Char(' '));
}

bool Application::StartHidden() const
{
    return m_settings.arguments.contains(QLatin1String(kTraySwitch));
}

MainWindow* Application::Window() const
{
    return m_mainWindow;
}

bool Application::IsListening() const
{
    return m_channel && m_channel->IsListening();
}

bool Application::PrepareProgramFolder()
{
    const ProgramFolder::Result folder =
        ProgramFolder::Prepare(ProgramFolder::FromProcess(m_settings.executableFolder));
    if (!folder.ok) {
        std::fprintf(stderr, "quillon: no program folder: %s\n", folder.error.c_str());
        return false;
    }
    if (!folder.error.empty())
        std::fprintf(stderr, "quillon: %s\n", folder.error.c_str());
    // The profile rules speak of the current directory: at start-up it is the program folder.
    if (!QDir::setCurrent(QFile::decodeName(QByteArray::fromStdString(folder.folder)))) {
        std::fprintf(stderr, "quillon: cannot enter the program folder %s\n", folder.folder.c_str());
        return false;
    }
    m_programFolder = folder.folder;
    return true;
}

bool Application::LoadLanguagePack()
{
    // Like a library beside the program: the program folder first, then the program's own folder.
    return LanguagePack::Load({m_programFolder, m_settings.executableFolder});
}

bool Application::ClaimSingleInstance()
{
    const QString name =
        m_settings.instanceName.isEmpty() ? InstanceChannel::ServerName() : m_settings.instanceName;
    if (InstanceChannel::ActivateRunning(name))
        return false;

    auto channel = std::make_unique<InstanceChannel>();
    channel->SetActivateHandler([this] { Activate(); });
    channel->SetHandOverHandler(
        [this](uint32_t kind, const QByteArray& data) { return HandOver(kind, data); });
    if (!channel->Listen(name)) {
        // Another copy may have started in the meantime; otherwise this one runs without the channel,
        // and a later start will not find it.
        if (InstanceChannel::ActivateRunning(name))
            return false;
        std::fprintf(stderr, "quillon: cannot listen on %s; a second start will not find this copy\n",
                     QFile::encodeName(name).constData());
        return true;
    }
    m_channel = std::move(channel);
    return true;
}

bool Application::Start()
{
    // The main window decides when the program ends, also while only its tray icon shows.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);

    if (!PrepareProgramFolder())
        return false;
    LoadLanguagePack();
    if (!ClaimSingleInstance())
        return false;

    // Only now that no other copy can be in the middle of a save, and before the files are read.
    StrayTemporaries::RemoveFromProgramFolder(m_programFolder);
    const std::optional<std::string> dataFolder =
        RunProfileSelection(nullptr, ui::fromQt(CommandLine()), m_programFolder);
    if (!dataFolder)
        return false;
    DataFolder::Set(*dataFolder);
    StrayTemporaries::RemoveFromDataFolder(*dataFolder);

    MainWindowStart start;
    start.programFolder = m_programFolder;
    start.dataFolder = *dataFolder;
    // Without a notification area a hidden window could only be reached by starting the program again.
    start.startHidden = StartHidden() && QSystemTrayIcon::isSystemTrayAvailable();
    const bool hidden = start.startHidden;
    auto* window = new MainWindow(std::move(start));
    m_mainWindow = window;

    m_keys = new FunctionKeyFilter(
        [target = m_mainWindow](int id) {
            if (target)
                target->PostCommand(id);
        },
        this);
    QCoreApplication::instance()->installEventFilter(m_keys);

    if (!window->Initialize()) {
        Exit();
        return false;
    }
    // Closing the main window ends the run.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->installEventFilter(this);
    m_quitOnClose =
        connect(window, &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
    if (!hidden)
        window->show();
    return true;
}

int Application::Run()
{
    // From the first moment: a signal during the start (the profile chooser, the phonebook's password)
    // ends the program as well.
    WatchEndSignals();
    if (!Start() || m_endSignalled) {
        Exit();
        return 0;
    }
    const int code = QCoreApplication::exec();
    Exit();
    return code;
}

void Application::EndOnSignal()
{
    m_endSignalled = true;
    // Nobody may be there to answer: from now on a box prints its text and takes the answer that
    // changes nothing, and the main window saves without asking.
    MessageBox::install(nullptr);
    if (m_mainWindow)
        m_mainWindow->EndWithoutQuestions();
    // exit, not quit: quit asks every window to close, and a window may refuse (the strip always does,
    // the main window while the options dialog is open), while an end from the system is not the user's
    // choice. Every event loop ends, a dialog's too; the main window saves as it goes in Exit.
    QCoreApplication::exit(0);
}

void Application::WatchEndSignals()
{
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        EndOnSignal();
    });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void Application::Exit()
{
    if (m_keys) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(m_keys);
        delete m_keys;
    }
    if (m_mainWindow) {
        m_ending = true;
        disconnect(m_quitOnClose);
        delete m_mainWindow;
    }
    // The channel stays until the very end, so that no second copy starts while the data are saved.
    m_channel.reset();
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::DeferredDelete)
        m_ending = true;
    return QObject::eventFilter(watched, event);
}

void Application::Activate()
{
    if (!m_ending) {
        if (m_mainWindow) {
            m_mainWindow->BringToFront();
        } else if (QWidget* dialog = QApplication::activeModalWidget()) {
            // Still choosing the profile: its dialog comes forward.
            dialog->raise();
            dialog->activateWindow();
        }
    }
    emit activationRequested();
}

bool Application::HandOver(uint32_t kind, const QByteArray& data)
{
    if (m_ending || !m_mainWindow)
        return false;
    return m_mainWindow->HandOver(kind, data);
}

} // namespace quillon
