// The options dialog as the user reaches it: "Configura" > "Opzioni" on the running main window, and
// what each OK changes at once.
#include "shell/MainWindow.h"
#include "shell/PeriodicCheck.h"

#include "GatewaySim.h"
#include "IniKeys.h"
#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "common/IniFile.h"
#include "compose/ComposePage.h"
#include "compose/MessageTextEdit.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/HttpEngine.h"
#include "message/SmsCounters.h"
#include "message/SmsRecord.h"
#include "phonebook/ContactListView.h"
#include "phonebook/PhoneBook.h"
#include "queue/ConnectionControl.h"
#include "queue/QueuePage.h"
#include "queue/SendWorker.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "shell/MainWindowModel.h"
#include "shell/options/ConnectionModeOptionsPage.h"
#include "shell/options/ConnectionOptionsPage.h"
#include "shell/options/DefaultsOptionsPage.h"
#include "shell/options/DeliveryOptionsPage.h"
#include "shell/options/GeneralOptionsPage.h"
#include "shell/options/MessageOptionsPage.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/OptionsPage.h"
#include "shell/options/RouteCredentialsWidget.h"
#include "shell/options/SenderOptionsPage.h"
#include "widgets/CommandIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace quillon;
using quillon::test::PrivateBus;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::waitUntil;
using quillon::test::writeAll;

namespace {

const char* const kRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

template <typename W> W* on(OptionsDialog& dialog, int page, int id)
{
    return test::control<W>(*dialog.page(page), id);
}

// A running main window over a gateway simulator that is also the program's web site. The machine
// counts as online: a private bus without NetworkManager, a default route, the site answering.
class OptionsMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_bus.ok())
            GTEST_SKIP() << "no private D-Bus: " << m_bus.error();
        m_sim.addAccount("mario", "segreta");
        m_sim.setSiteFolder(m_site.path());
        ASSERT_TRUE(m_sim.start());
        test::writeInstallation(m_program, m_sim);
        writeAll(options(), test::kQuietOptions);
        writeAll(m_data.file("route"), kRoutes);
        ASSERT_TRUE(Credentials(m_data.path()).SaveCredentials("Marrowby", "mario", "segreta"));

        MainWindowStart start = test::startIn(m_program, m_data);
        start.makeConnection = [this] {
            ConnectionControl::Settings s;
            s.webSiteHost = "127.0.0.1";
            s.webSitePort = m_sim.port();
            s.routeTable = m_data.file("route");
            s.busTimeoutMs = 1000;
            s.probeTimeoutMs = 2000;
            return std::make_unique<ConnectionControl>(m_bus.connect(), s);
        };
        m_window = std::make_unique<MainWindow>(std::move(start));
        ASSERT_TRUE(m_window->Initialize());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void TearDown() override
    {
        if (m_window && m_window->queuePage())
            m_window->queuePage()->worker().Wait();
        m_window.reset();
    }

    std::string options() const { return m_data.file("options.ini"); }

    // "Opzioni" from the menu; once the dialog is up the script works on it and answers OK (true) or
    // "Annulla" (false).
    void runOptions(const std::function<bool(OptionsDialog&)>& script)
    {
        bool ran = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ran = true;
            if (script(*dialog))
                dialog->accept();
            else
                dialog->reject();
        });
        ASSERT_TRUE(m_window->RouteCommand(CommandId::kOptions));
        EXPECT_TRUE(ran);
        EXPECT_FALSE(m_window->model().optionsDialogOpen);
    }

    void writeToTemporaryRecipient(const QString& text)
    {
        ComposePage* compose = m_window->composePage();
        const auto field = [&](int id) {
            return compose->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id));
        };
        compose->findChild<QCheckBox*>(QStringLiteral("c%1").arg(ComposePage::kTemporaryOn))
            ->setChecked(true);
        field(ComposePage::kTemporaryIntpref)->setText(QStringLiteral("39"));
        field(ComposePage::kTemporaryOppref)->setText(QStringLiteral("320"));
        field(ComposePage::kTemporaryNumero)->setText(QStringLiteral("5550001"));
        compose->textEdit()->ClearAll();
        compose->textEdit()->insertPlainText(text);
    }

    PrivateBus m_bus;
    GatewaySim m_sim;
    TempDir m_program;
    TempDir m_data;
    TempDir m_site;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace

// Splitting ticked in the dialog: the compose page counts the parts anew and queues a 400-character
// text it refused before; the file differs from the one before only by that key.
TEST_F(OptionsMainWindowTest, OkTakesEffectAtOnceAndWritesOnlyWhatChanged)
{
    ScriptedMessageBox boxes;
    runOptions([](OptionsDialog&) { return true; }); // every key in the file, as it stands
    const auto before = test::iniKeys(readAll(options()));

    writeToTemporaryRecipient(QString(400, QLatin1Char('a')));
    boxes.expect("L'opzione di divisione automatica dei messaggi è disabilitata");
    EXPECT_FALSE(m_window->composePage()->QueueMessage());
    boxes.verify();

    runOptions([](OptionsDialog& dialog) {
        on<QCheckBox>(dialog, OptionsDialog::kMessagePage, MessageOptionsPage::kAllowSplittingBox)->click();
        return true;
    });
    EXPECT_GT(m_window->counters().smsCount, 1);
    ASSERT_TRUE(m_window->composePage()->QueueMessage());
    EXPECT_EQ(m_window->queuePage()->queue().Count(SmsQueue::List::Queue), 1u);

    auto after = test::iniKeys(readAll(options()));
    EXPECT_EQ(after["[General]AllowSplitting"], "1");
    after["[General]AllowSplitting"] = before.at("[General]AllowSplitting");
    EXPECT_EQ(after, before);

    // "Annulla" changes nothing, in memory or on disk.
    const std::string file = readAll(options());
    runOptions([](OptionsDialog& dialog) {
        on<QCheckBox>(dialog, OptionsDialog::kMessagePage, MessageOptionsPage::kAllowSplittingBox)->click();
        on<QLineEdit>(dialog, OptionsDialog::kSenderPage, SenderOptionsPage::kNameField)
            ->setText(QStringLiteral("Altro"));
        return false;
    });
    EXPECT_TRUE(m_window->options().allowSplitting);
    EXPECT_EQ(m_window->templateMessage().sender.nome, "Mario");
    EXPECT_EQ(readAll(options()), file);
}

TEST_F(OptionsMainWindowTest, NoWayOutWhileTheDialogIsOpen)
{
    QSignalSpy closing(m_window.get(), &MainWindow::closing);
    ScriptedMessageBox boxes;
    runOptions([&](OptionsDialog&) {
        for (int i = 0; i < 3; ++i)
            boxes.expect("E' necessario chiudere la finestra di configurzione");
        m_window->RequestExit();                          // the window's close
        m_window->RouteCommand(CommandId::kExit);         // "Esci"
        m_window->RouteCommand(CommandId::kCloseProgram); // the tray's "Chiudi Quillon"
        boxes.verify();
        return false;
    });
    EXPECT_EQ(closing.count(), 0);
    EXPECT_TRUE(m_window->isVisible());
}

// The proxy typed in the dialog carries the very next gateway request.
TEST_F(OptionsMainWindowTest, AProxySetInTheDialogCarriesTheNextRequest)
{
    GatewaySim proxy;
    ASSERT_TRUE(proxy.start());
    runOptions([&](OptionsDialog& dialog) {
        on<QRadioButton>(dialog, OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyRadio)
            ->click();
        on<QLineEdit>(dialog, OptionsDialog::kConnectionModePage,
                      ConnectionModeOptionsPage::kProxyAddressField)
            ->setText(QStringLiteral("127.0.0.1"));
        on<QLineEdit>(dialog, OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyPortField)
            ->setText(QString::number(proxy.port()));
        return true;
    });
    HttpEngine& engine = m_window->model().gatewayRoute()->Engine();
    EXPECT_EQ(engine.accessType(), HttpEngine::kAccessProxy);
    EXPECT_EQ(engine.proxy(), "127.0.0.1:" + std::to_string(proxy.port()));

    writeToTemporaryRecipient(QStringLiteral("Passa dal proxy"));
    ASSERT_TRUE(m_window->composePage()->QueueMessage());
    m_window->queuePage()->StartSending(true);
    ASSERT_TRUE(waitUntil([&] { return !proxy.requests().empty(); }, 20000));
    m_window->queuePage()->worker().Wait();
    const std::string gateway = "http://127.0.0.1:" + std::to_string(m_sim.port());
    EXPECT_EQ(proxy.requests().front().target.rfind(gateway, 0), 0u) << proxy.requests().front().target;
    EXPECT_TRUE(m_sim.requests().empty())
        << "a request went past the proxy: " << m_sim.requests().front().target;
}

// Every way of connecting holds from the next request after OK, in either direction: through a proxy,
// back to a direct connection, through the proxy again and back to the system's settings.
TEST_F(OptionsMainWindowTest, EveryConnectionModeHoldsFromTheNextRequestAfterOk)
{
    // The system's settings here: no proxy.
    test::ScopedEnv noHttpProxy("http_proxy", "");
    test::ScopedEnv noProxy("no_proxy", "*");
    GatewaySim proxy; // answers as the gateway itself: where a message lands tells the way it took
    proxy.addAccount("mario", "segreta");
    ASSERT_TRUE(proxy.start());

    const auto sendOne = [&](const QString& text) {
        writeToTemporaryRecipient(text);
        ASSERT_TRUE(m_window->composePage()->QueueMessage());
        const size_t sent = m_window->queuePage()->queue().Count(SmsQueue::List::Archive);
        m_window->queuePage()->StartSending(true);
        ASSERT_TRUE(waitUntil(
            [&] { return m_window->queuePage()->queue().Count(SmsQueue::List::Archive) == sent + 1; },
            20000));
        m_window->queuePage()->worker().Wait();
    };
    const auto throughProxy = [&](OptionsDialog& dialog) {
        if (auto* useDefault = on<QCheckBox>(dialog, OptionsDialog::kConnectionModePage,
                                             ConnectionModeOptionsPage::kUseDefaultBox);
            useDefault->isChecked())
            useDefault->click();
        on<QRadioButton>(dialog, OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyRadio)
            ->click();
        on<QLineEdit>(dialog, OptionsDialog::kConnectionModePage,
                      ConnectionModeOptionsPage::kProxyAddressField)
            ->setText(QStringLiteral("127.0.0.1"));
        on<QLineEdit>(dialog, OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kProxyPortField)
            ->setText(QString::number(proxy.port()));
        return true;
    };

    runOptions(throughProxy);
    sendOne(QStringLiteral("Uno"));
    EXPECT_EQ(proxy.messages().size(), 1u);
    EXPECT_EQ(m_sim.messages().size(), 0u);

    runOptions([](OptionsDialog& dialog) {
        on<QRadioButton>(dialog, OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kDirectRadio)
            ->click();
        return true;
    });
    sendOne(QStringLiteral("Due"));
    EXPECT_EQ(proxy.messages().size(), 1u) << "direct: the proxy is skipped";
    EXPECT_EQ(m_sim.messages().size(), 1u);

    runOptions(throughProxy);
    sendOne(QStringLiteral("Tre"));
    EXPECT_EQ(proxy.messages().size(), 2u);
    EXPECT_EQ(m_sim.messages().size(), 1u);

    runOptions([](OptionsDialog& dialog) {
        on<QCheckBox>(dialog, OptionsDialog::kConnectionModePage, ConnectionModeOptionsPage::kUseDefaultBox)
            ->click();
        return true;
    });
    EXPECT_TRUE(m_window->options().useDefault);
    sendOne(QStringLiteral("Quattro"));
    EXPECT_EQ(proxy.messages().size(), 2u) << "the system's settings: no proxy";
    EXPECT_EQ(m_sim.messages().size(), 2u);
}

// The defaults chosen in the dialog show on the compose page at once, whichever page was in front; a
// default the dialog leaves alone leaves what the user did on the page alone.
TEST_F(OptionsMainWindowTest, DefaultsChosenInTheDialogShowOnTheComposePageAtOnce)
{
    ComposePage* compose = m_window->composePage();
    auto* header = test::control<QComboBox>(*compose, ComposePage::kHeader);
    auto* signature = test::control<QComboBox>(*compose, ComposePage::kSignature);
    auto* copy = test::control<QCheckBox>(*compose, ComposePage::kCopyToSender);
    ASSERT_FALSE(copy->isChecked());

    m_window->SetActivePage(MainWindow::kQueuePage);
    runOptions([](OptionsDialog& dialog) {
        on<QComboBox>(dialog, OptionsDialog::kDefaultsPage, DefaultsOptionsPage::kSignatureBox)
            ->setEditText(QStringLiteral(" Mario"));
        on<QComboBox>(dialog, OptionsDialog::kDefaultsPage, DefaultsOptionsPage::kHeaderBox)
            ->setEditText(QStringLiteral("Avviso: "));
        on<QCheckBox>(dialog, OptionsDialog::kMessagePage, MessageOptionsPage::kSendCopyToSenderBox)->click();
        return true;
    });
    m_window->SetActivePage(MainWindow::kComposePage);
    EXPECT_EQ(signature->currentText(), QStringLiteral(" Mario"));
    EXPECT_EQ(header->currentText(), QStringLiteral("Avviso: "));
    EXPECT_TRUE(copy->isChecked());

    // The message queued carries them: to the number typed in, and its copy to the sender.
    writeToTemporaryRecipient(QStringLiteral("Ciao"));
    ASSERT_TRUE(compose->QueueMessage());
    const SmsQueue& queue = m_window->queuePage()->queue();
    ASSERT_EQ(queue.Count(SmsQueue::List::Queue), 2u);
    queue.ForEach(SmsQueue::List::Queue, [](SmsQueue::Position, const SmsRecord& record) {
        EXPECT_EQ(record.signature, " Mario");
        EXPECT_EQ(record.header, "Avviso: ");
    });

    // Changed on the page, then an OK that leaves those defaults as they were: the page keeps them.
    signature->setEditText(QStringLiteral(" Il tuo Mario"));
    copy->setChecked(false);
    runOptions([](OptionsDialog& dialog) {
        on<QCheckBox>(dialog, OptionsDialog::kMessagePage, MessageOptionsPage::kDifferentColorsBox)->click();
        return true;
    });
    EXPECT_EQ(signature->currentText(), QStringLiteral(" Il tuo Mario"));
    EXPECT_FALSE(copy->isChecked());
    EXPECT_EQ(m_window->templateMessage().signature, " Il tuo Mario");
}

// A new default recipient chosen in the dialog is the one selected on the compose page after OK; an OK
// that leaves it alone keeps the user's own selection.
TEST_F(OptionsMainWindowTest, ADefaultRecipientChosenInTheDialogIsSelectedOnTheComposePage)
{
    PhoneBook& book = m_window->phoneBook();
    book.SuspendNotifications();
    for (const char* name : {"Anna", "Bruno", "Carla"}) {
        Contact c;
        c.nome = name;
        c.oppref = "347";
        c.numero = std::string(7, name[0] == 'A' ? '1' : name[0] == 'B' ? '2' : '3');
        book.AddContact(c);
    }
    book.ResumeNotifications();
    ContactListView* list = m_window->composePage()->list();
    const auto selectedNames = [&] {
        std::vector<std::string> names;
        for (const Contact* c : list->SelectedContacts())
            names.push_back(c->nome);
        return names;
    };

    runOptions([](OptionsDialog& dialog) {
        auto* recipients =
            on<QComboBox>(dialog, OptionsDialog::kDefaultsPage, DefaultsOptionsPage::kRecipientBox);
        recipients->setCurrentIndex(recipients->findText(QStringLiteral("Bruno"), Qt::MatchStartsWith));
        return true;
    });
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Bruno"});

    for (const Contact& c : book.Contacts())
        if (c.nome == "Anna")
            list->SelectContact(c);
    ASSERT_EQ(selectedNames(), std::vector<std::string>{"Anna"});
    runOptions([](OptionsDialog&) { return true; });
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Anna"});
}

// The refusal of a long text says where splitting is switched on, and that place is there.
TEST_F(OptionsMainWindowTest, ALongTextRefusedNamesWhereSplittingIsSwitchedOn)
{
    ScriptedMessageBox boxes;
    writeToTemporaryRecipient(QString(400, QLatin1Char('a')));
    boxes.expect("Configura > Opzioni > Messaggio");
    EXPECT_FALSE(m_window->composePage()->QueueMessage());
    boxes.verify();

    const auto plain = [](QString text) { return text.remove(QLatin1Char('&')); };
    QMenu* configure = nullptr;
    for (QAction* action : m_window->menuBar()->actions())
        if (plain(action->text()) == QStringLiteral("Configura"))
            configure = action->menu();
    ASSERT_NE(configure, nullptr);
    QAction* options = nullptr;
    for (QAction* action : configure->actions())
        if (plain(action->text()) == QStringLiteral("Opzioni"))
            options = action;
    ASSERT_NE(options, nullptr);

    bool ran = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ran = true;
        const int page = OptionsDialog::kMessagePage;
        EXPECT_EQ(dialog->tabs()->tabText(page), QStringLiteral("Messaggio"));
        auto* splitting = on<QCheckBox>(*dialog, page, MessageOptionsPage::kAllowSplittingBox);
        EXPECT_TRUE(splitting->text().contains(QStringLiteral("divisione")));
        splitting->click();
        dialog->accept();
    });
    options->trigger();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(m_window->composePage()->QueueMessage());
}

// "Controlla se sono state rilasciate nuove versioni" ticked during the run: the next tick finds the
// news item, shows it once and moves "LastNews" on.
TEST_F(OptionsMainWindowTest, TickingTheNewsCheckShowsTheNextItemOnce)
{
    std::filesystem::create_directories(m_site.file("marrownews"));
    // News files are Windows-1252 text.
    writeAll(m_site.file("marrownews/010601.nws"), "Novit\xe0\r\nQuillon si aggiorna.\r\n");
    const auto newsRequests = [&] {
        int n = 0;
        for (const auto& r : m_sim.requests())
            n += r.path.find("/marrownews/") == 0 ? 1 : 0;
        return n;
    };

    // A tick has finished once its decision is made and any news check it started has ended.
    const auto tickAndWait = [&] {
        const int before = m_window->periodicCheck()->ticksFinished();
        m_window->CheckTimerTick();
        return waitUntil([&] { return m_window->periodicCheck()->ticksFinished() > before; }, 10000);
    };
    ASSERT_TRUE(tickAndWait());
    EXPECT_EQ(newsRequests(), 0) << "unticked: no request";

    runOptions([](OptionsDialog& dialog) {
        on<QCheckBox>(dialog, OptionsDialog::kGeneralPage, GeneralOptionsPage::kCheckForNewVersionBox)
            ->click();
        return true;
    });
    const auto newsBoxes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QMessageBox*>(w) && w->isVisible() && w->windowTitle() == "Novità" ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(m_window->model().connection()->IsConnected());
    m_window->CheckTimerTick();
    ASSERT_TRUE(waitUntil([&] { return newsBoxes() == 1; }, 10000)) << newsRequests();
    ASSERT_TRUE(waitUntil(
        [&] { return IniFile::StringFrom(readAll(options()), "Stats", "LastNews", "") == "010602"; }));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(tickAndWait());
    EXPECT_EQ(newsBoxes(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w))
            w->close();
    // The window waits for a news check still running as it goes: no request can come after that.
    m_window.reset();
    EXPECT_EQ(newsRequests(), 1);
}

// No NetworkManager here, so no dial-up line: both "Disconnetti automaticamente" boxes, in the dialog and
// on the queue page, cannot be ticked and say why in this system's terms.
TEST_F(OptionsMainWindowTest, AutomaticDisconnectionWithoutDialUpCannotBeTickedAndSaysWhy)
{
    const QString why = QStringLiteral("NetworkManager non risponde");
    const auto saysWhy = [&](const QCheckBox* box) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->toolTip().contains(why)) << box->toolTip().toStdString();
        for (const char* wrong : {"\\", "rasapi32", "disconnesisone"})
            EXPECT_FALSE(box->toolTip().contains(QLatin1String(wrong))) << wrong;
    };
    ScriptedMessageBox boxes;
    runOptions([&](OptionsDialog& dialog) {
        auto* box =
            on<QCheckBox>(dialog, OptionsDialog::kConnectionPage, ConnectionOptionsPage::kAutoDisconnectBox);
        saysWhy(box);
        // The time-out field under it, and the field's label, are greyed with it.
        auto* timeout =
            on<QLineEdit>(dialog, OptionsDialog::kConnectionPage, ConnectionOptionsPage::kTimeoutField);
        EXPECT_FALSE(timeout->isEnabled());
        for (QLabel* label : timeout->parentWidget()->findChildren<QLabel*>()) {
            if (label->buddy() == timeout) {
                EXPECT_FALSE(label->isEnabled()) << label->text().toStdString();
            }
        }
        dialog.tabs()->setCurrentIndex(OptionsDialog::kConnectionPage);
        test::saveScreenshot(&dialog, QStringLiteral("options_connection_without_dial_up"));
        box->click();
        EXPECT_FALSE(box->isChecked());
        return true;
    });
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(m_window->options().autoDisconnect);
    EXPECT_EQ(IniFile::IntFrom(readAll(options()), "General", "AutoDisconnect", -1), 0);

    m_window->SetActivePage(MainWindow::kQueuePage);
    saysWhy(test::control<QCheckBox>(*m_window->queuePage(), QueuePage::kAutoDisconnectBox));
}

// Switched on in the file, automatic disconnection meets no dial-up line at start: the message says why
// in this system's terms, and the option is off.
TEST_F(OptionsMainWindowTest, AutomaticDisconnectionOnInTheFileIsSwitchedOffAtStartAfterSayingWhy)
{
    m_window.reset();
    std::string file = test::kQuietOptions;
    file.insert(file.find('\n') + 1, "AutoDisconnect=1\n");
    writeAll(options(), file);
    ScriptedMessageBox boxes;
    boxes.expect("NetworkManager non risponde: nessuna connessione remota (modem o PPP) può essere gestita.\n"
                 "La disconnessione automatica non è disponibile.");
    MainWindowStart start = test::startIn(m_program, m_data);
    start.makeConnection = [this] {
        ConnectionControl::Settings s;
        s.webSiteHost = "127.0.0.1";
        s.webSitePort = m_sim.port();
        s.routeTable = m_data.file("route");
        s.busTimeoutMs = 1000;
        return std::make_unique<ConnectionControl>(m_bus.connect(), s);
    };
    m_window = std::make_unique<MainWindow>(std::move(start));
    ASSERT_TRUE(m_window->Initialize());
    boxes.verify();
    EXPECT_FALSE(m_window->options().autoDisconnect);
}

TEST_F(OptionsMainWindowTest, AnOptionsFileThatCannotBeWrittenIsReportedWithItsName)
{
    // A folder where the file was: nothing can be written there.
    std::filesystem::remove(options());
    std::filesystem::create_directory(options());
    ScriptedMessageBox boxes;
    boxes.expect(options());
    runOptions([](OptionsDialog& dialog) {
        on<QCheckBox>(dialog, OptionsDialog::kMessagePage, MessageOptionsPage::kAllowSplittingBox)->click();
        return true;
    });
    boxes.verify();
    EXPECT_TRUE(m_window->options().allowSplitting) << "the change holds for this run";
}

// A route's login that cannot be written to passwd.ini (a folder in its place) is said, naming the file,
// instead of being lost without a word.
TEST_F(OptionsMainWindowTest, ARoutesLoginThatCannotBeSavedIsSaid)
{
    const std::string passwd = Credentials(m_data.path()).FilePath();
    std::filesystem::remove(passwd);
    std::filesystem::create_directory(passwd);
    ScriptedMessageBox boxes;
    boxes.expect("passwd.ini");
    runOptions([](OptionsDialog& dialog) {
        auto& page = *static_cast<DeliveryOptionsPage*>(dialog.page(OptionsDialog::kDeliveryPage));
        auto* login = dynamic_cast<RouteCredentialsWidget*>(page.settingsOf(0));
        EXPECT_NE(login, nullptr);
        if (!login)
            return false;
        login->loginField()->setText(QStringLiteral("luigi"));
        login->passwordField()->setText(QStringLiteral("altra"));
        return true;
    });
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("login e password"), std::string::npos) << boxes.shown()[0].text;
}
