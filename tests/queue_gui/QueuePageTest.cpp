/*
 * Tests the queue page as a whole: a real store in a temporary folder, the real sending worker and
 * a gateway simulator on loopback, used through clicks, keys and commands. open() builds and shows
 * the page, so files, options and routes a test needs at the start are prepared before it. A run
 * goes on beside the test, and waitForRunEnd() brings its reports to the page before the checks.
 * These read the tree, the tray signals, the simulator's messages and the scripted boxes. Time
 * moves when a test sets m_now.
 */
#include "queue/QueuePage.h"
#include "widgets/CommandIds.h"

#include "common/IniFile.h"
#include "delivery/RouteOutcome.h"
#include "delivery/RouteRegistry.h"
#include "delivery/web/GatewayRoute.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"
#include "platform/SoundPlayer.h"
#include "queue/QueueCommands.h"
#include "queue/QueueTree.h"
#include "queue/SendWorker.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "widgets/AppIcons.h"

#include "GatewaySim.h"
#include "RomeTime.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestRoute.h"
#include "UnreadableFile.h"
#include "WidgetTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quillon;
using test::readAll;
using test::ScriptedMessageBox;
using test::TempDir;
using test::waitUntil;
using Item = QueueView::Item;
using Kind = QueueView::Item::Kind;
using List = SmsQueue::List;
using Position = SmsQueue::Position;
using Answer = MessageBox::Answer;

namespace {

// Takes the place of the real player, so runs that end in a sound or a beep stay silent.
class SilentSound : public SoundPlayer
{
public:
    void PlayFile(const std::string&) override {}
    void PlayBeep(Beep) override {}
};

// The page over a real store in a temporary folder and the gateway simulator on loopback, with a clock
// the test moves. The options keep sending still until a test asks for it.
class QueuePageTest : public ::testing::Test
{
protected:
    static constexpr int32_t kStart = 1714636800; // 2 May 2024, 10:00 in Rome

    // The order counts: the simulator has to be running before its port can be put into the
    // settings, and the saved user name and password have to match the account added at the top.
    void SetUp() override
    {
        test::useRomeTime();
        m_sim.addAccount("mario", "segreta");
        ASSERT_TRUE(m_sim.start());
        InstallationSettings settings;
        settings.gatewayHost = "127.0.0.1";
        settings.gatewayPort = m_sim.port();
        auto route = std::make_unique<GatewayRoute>(SendSmartProvider::BuiltIn(settings));
        // The plain pointer is taken before the route is moved away. The registry owns the route
        // from then on, and the pointer serves to adjust it later.
        m_route = route.get();
        m_routes.Add(std::move(route));
        // A direct connection, so requests reach the simulator on loopback without a proxy in
        // between.
        m_route->Engine().Configure(HttpEngine::kAccessDirect, "", 0, false);
        ASSERT_TRUE(Credentials(m_data.path()).SaveCredentials("Marrowby", "mario", "segreta"));

        // Boxes clicked on the page write the options at once; with this path they go into the
        // temporary folder.
        m_options.SetFilePath(m_data.file("options.ini"));
        m_options.useTimer = false;
        m_options.sendJustConnected = false;
        m_options.autoDisconnect = false;
        m_options.autoClose = false;
        m_options.playMode = 0;
    }

    void TearDown() override
    {
        // The page goes first, while the simulator, the routes and the options it uses still
        // exist. The boxes are checked after that, so one shown during closing is counted too.
        m_page.reset();
        m_boxes.verify();
        m_sim.stop();
    }

    // Builds the page, or a second one after a test has reset the first. The tray spy is replaced
    // as well, so trayStates() begins anew with each page.
    QueuePage& open()
    {
        QueuePageSetup setup;
        setup.dataFolder = m_data.path();
        setup.programFolder = m_program.path();
        setup.routes = &m_routes;
        setup.options = &m_options;
        setup.sound = &m_sound;
        setup.editMessage = [this](const SmsRecord& record) { m_edited.push_back(record); };
        // With this hook commands are handed out and merely noted; without it the page carries
        // them out. The flag is read here, so a test sets it before open().
        if (m_routeToTest)
            setup.routeCommand = [this](int id) { m_routed.push_back(id); };
        m_page = std::make_unique<QueuePage>(std::move(setup));
        // The clock and the tray spy are in place before Init(), so what the page does while
        // loading already uses the test's time and is recorded.
        m_page->SetClock([this] { return m_now.load(); });
        m_page->resize(760, 520);
        m_trayStates = std::make_unique<QSignalSpy>(m_page.get(), &QueuePage::trayStateChanged);
        m_page->Init();
        m_page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        return *m_page;
    }

    // With an empty name the tree shows the number instead, as "+39-347-1000000" for 1000000.
    // Tests use this to tell rows apart.
    SmsRecord message(const std::string& number, int32_t time, int32_t dueTime,
                      const std::string& name = {}) const
    {
        SmsRecord sms;
        sms.time = time;
        sms.dueTime = dueTime;
        sms.recipient.intpref = "39";
        sms.recipient.oppref = "347";
        sms.recipient.numero = number;
        sms.recipient.nome = name;
        sms.sender.nome = "Mario";
        sms.text = "Ciao " + number;
        return sms;
    }
    // Time 0 means that no time was set, while the due time is the clock's present value, so a run
    // may take the record at once.
    SmsRecord dueNow(const std::string& number, const std::string& name = {}) const
    {
        return message(number, 0, m_now, name);
    }

    QueueTree& tree() const { return *m_page->tree(); }
    QModelIndex child(const QModelIndex& parent, int row) const
    {
        return tree().model()->index(row, 0, parent);
    }
    // Rows are those of the tree and change as messages come and go. A test that follows one
    // message keeps its position from itemOf() instead.
    QModelIndex waiting(int row) const { return child(tree().folderIndex(Kind::QueueFolder), row); }
    QModelIndex sentRow(int row) const { return child(tree().folderIndex(Kind::SentFolder), row); }
    // Counts rows of the model, not records of the store, so these checks also cover whether the
    // page updated its tree.
    int waitingCount() const { return tree().model()->rowCount(tree().folderIndex(Kind::QueueFolder)); }
    int sentCount() const { return tree().model()->rowCount(tree().folderIndex(Kind::SentFolder)); }
    std::optional<QueuePicture> picture(const QModelIndex& index) const { return tree().pictureOf(index); }
    static QString text(const QModelIndex& index) { return index.data().toString(); }

    // Controls carry the object name "c" and their id. A missing one, or one of another type,
    // records a failure and gives null.
    template <typename W> W* control(int id) const
    {
        W* widget = m_page->findChild<W*>(QStringLiteral("c%1").arg(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    QPushButton* sendNow() const { return control<QPushButton>(QueuePage::kSendNowButton); }

    // Scrolls first, because visualRect() is empty or outside the viewport for a row that is not
    // in view. The point lies 8 pixels to the right of the picture, on the text of the row.
    QPoint on(const QModelIndex& index) const
    {
        tree().scrollTo(index);
        const QRect r = tree().visualRect(index);
        return QPoint(r.left() + QueueTree::kPictureSize + 8, r.center().y());
    }

    // Until the run has ended and its reports have reached the page.
    void waitForRunEnd()
    {
        // Three steps: the worker says it has stopped, its thread has ended, then the events it
        // posted are handled. The second pass serves events that came up while the first was at
        // work. Without these the tree could still show the state before the last report.
        ASSERT_TRUE(waitUntil([&] { return !m_page->worker().IsSending(); }, 20000));
        m_page->worker().Wait();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The states in the order the page emitted them since open(), so a test can check the whole
    // course and not just the last one.
    std::vector<TrayState> trayStates() const
    {
        std::vector<TrayState> out;
        for (const QList<QVariant>& call : *m_trayStates)
            out.push_back(call.at(0).value<TrayState>());
        return out;
    }

    // Looks in the waiting list alone and needs the record to be there; one that was sent has
    // moved to the archive.
    uint8_t stateOf(Position pos) const { return m_page->queue().Copy(List::Queue, pos)->state; }

    ScriptedMessageBox m_boxes;
    TempDir m_data;
    TempDir m_program;
    GatewaySim m_sim;
    RouteRegistry m_routes;
    // Not owned; it points into m_routes, which has to keep the route for as long as this is used.
    GatewayRoute* m_route = nullptr;
    Options m_options;
    SilentSound m_sound;
    // Atomic, so that it can be read on another thread while the test moves it.
    std::atomic<int32_t> m_now{kStart};
    bool m_routeToTest = false;
    std::vector<int> m_routed;
    std::vector<SmsRecord> m_edited;
    // Declared below everything it refers to, so it would be destroyed before them even if
    // TearDown() had not already done so.
    std::unique_ptr<QueuePage> m_page;
    std::unique_ptr<QSignalSpy> m_trayStates;
};

using States = std::vector<TrayState>;

TEST_F(QueuePageTest, SendNowSendsTheQueuedMessageToTheTopOfTheSentFolder)
{
    {
        // A separate store writes the files and is gone before the page opens and loads them.
        SmsQueue earlier(m_data.path());
        earlier.MoveToArchive(earlier.Add(message("1000000", kStart - 86400, kStart - 86400)),
                              kStart - 86400);
        ASSERT_TRUE(earlier.Save());
    }
    open();
    EXPECT_EQ(m_page->windowTitle(), "Controllo messaggi");
    ASSERT_EQ(sentCount(), 1);
    EXPECT_TRUE(sendNow()->isEnabled());

    ASSERT_TRUE(m_page->AddMessage(dueNow("1111111", "Anna")));
    // The row is there before anything is sent, so adding a message updates the tree by itself.
    ASSERT_EQ(waitingCount(), 1);
    EXPECT_EQ(text(waiting(0)), "Anna");
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Waiting);
    EXPECT_TRUE(m_sim.messages().empty()); // "UseTimer" is off: it waits for the button

    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();

    ASSERT_EQ(m_sim.messages().size(), 1u);
    // The simulator also checks the ticket of the request, so this covers the sign-in with the
    // saved credentials and not just the arrival of the text.
    EXPECT_TRUE(m_sim.messages()[0].ticketValid);
    EXPECT_EQ(waitingCount(), 0);
    ASSERT_EQ(sentCount(), 2);
    // The new message is above the one from the day before: the sent folder shows the newest
    // first.
    EXPECT_EQ(text(sentRow(0)), "Anna");
    EXPECT_EQ(picture(sentRow(0)), QueuePicture::Sent);
    tree().setExpanded(sentRow(0), true);
    // The first detail line gives the time of sending in Rome, where kStart is 10:00 on 2 May
    // 2024.
    EXPECT_EQ(text(child(sentRow(0), 0)), "10:00 02-05-2024");
    EXPECT_EQ(text(sentRow(1)), "+39-347-1000000");
    // Two states and no more: adding the message did not touch the tray, the run did.
    EXPECT_EQ(trayStates(), (States{TrayState::Sending, TrayState::Idle}));
    EXPECT_TRUE(sendNow()->isEnabled());
    // The item leads to its archive record.
    const Item top = tree().itemOf(sentRow(0));
    EXPECT_EQ(top.kind, Kind::SentMessage);
    // After the move the position belongs to the archive; looking the item up there proves the
    // tree did not keep the old queue position.
    EXPECT_EQ(m_page->queue().Copy(List::Archive, top.position)->recipient.nome, "Anna");
}

TEST_F(QueuePageTest, RefusedSecondOfThreeShowsTheRedCrossAndTheFailedTray)
{
    open();
    // Replies are numbered from 1 in order of arrival, so the second message is refused and the
    // others are accepted.
    m_sim.setReply(2, GatewaySim::Reply::refuse());
    ASSERT_TRUE(m_page->AddMessages({dueNow("1000001"), dueNow("1000002"), dueNow("1000003")}));
    // Noted before the run, because the message moves from row 1 to row 0 once its neighbour has
    // gone.
    const Position second = tree().itemOf(waiting(1)).position;

    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();

    // A refusal ends neither the run nor the queue: the third message is still sent.
    EXPECT_EQ(m_sim.messages().size(), 3u);
    ASSERT_EQ(waitingCount(), 1);
    EXPECT_EQ(tree().itemOf(waiting(0)).position, second);
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Failed);
    ASSERT_EQ(sentCount(), 2);
    // The test's clock stands still during the run, and the message sent later is nevertheless on
    // top.
    EXPECT_EQ(text(sentRow(0)), "+39-347-1000003");
    EXPECT_EQ(text(sentRow(1)), "+39-347-1000001");
    // One failure among three decides the final state of the tray, even though the last message
    // went well.
    EXPECT_EQ(trayStates(), (States{TrayState::Sending, TrayState::Failed}));

    // Built again in this run it keeps its cross; after a reload it is an empty box like a disabled one.
    m_page->Refresh();
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Failed);
    // The first page is destroyed before the next one opens, so two pages never work on the same
    // files.
    m_page.reset();
    open();
    ASSERT_EQ(waitingCount(), 1);
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Disabled);
}

TEST_F(QueuePageTest, SendNowWithOnlyFailedMessagesOffersToSendThemAgain)
{
    open();
    // Just the first two requests are refused. The third and fourth, made when the messages are
    // sent again, get the normal reply.
    m_sim.setReply(1, GatewaySim::Reply::refuse());
    m_sim.setReply(2, GatewaySim::Reply::refuse());
    ASSERT_TRUE(m_page->AddMessages({dueNow("1000001"), dueNow("1000002")}));
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();
    ASSERT_EQ(waitingCount(), 2);
    // The button was pressed once and both messages failed, so each was tried once; a refused
    // message is not repeated on its own.
    ASSERT_EQ(m_sim.messages().size(), 2u);

    // Nothing waits: the button says why nothing goes, and No leaves them failed.
    m_boxes.expect("Non ci sono messaggi in attesa di invio, ma 2 messaggi non sono stati inviati a causa di "
                   "un errore.\nVuoi provare a inviarli di nuovo?",
                   Answer::No);
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    m_boxes.verify();
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].title, "Attenzione");
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageBox::Icon::Question);
    EXPECT_EQ(m_boxes.shown()[0].buttons, MessageBox::Buttons::YesNo);
    // After No there is no run, and the count of two messages below shows that no request was made
    // either.
    EXPECT_FALSE(m_page->worker().IsSending());
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Failed);
    EXPECT_EQ(m_sim.messages().size(), 2u);

    // Yes: both are waiting again and go at once.
    m_boxes.expect("2 messaggi non sono stati inviati", Answer::Yes);
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();
    // Two refused requests and two accepted ones.
    EXPECT_EQ(m_sim.messages().size(), 4u);
    EXPECT_EQ(waitingCount(), 0);
    EXPECT_EQ(sentCount(), 2);
    EXPECT_EQ(trayStates().back(), TrayState::Idle);

    // With nothing failed either, there is nothing to say.
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    // Still the two boxes from before: an empty queue makes the button do nothing, without a
    // question.
    EXPECT_EQ(m_boxes.shown().size(), 2u);
}

TEST_F(QueuePageTest, SendNowOffersAFailedMessageFromAnEarlierRunButNotADisabledOne)
{
    {
        SmsQueue store(m_data.path());
        // Failed and disabled messages look alike in the tree after a reload, but the file keeps
        // the two states apart, and the offer depends on that.
        const Position failed = store.Add(dueNow("1000001", "Anna"));
        store.SetState(List::Queue, failed, SmsRecord::Failed);
        const Position off = store.Add(dueNow("1000002", "Luca"));
        store.SetState(List::Queue, off, SmsRecord::Disabled);
        ASSERT_TRUE(store.Save());
    }
    open();
    ASSERT_EQ(waitingCount(), 2);
    // F3 reaches the same command through the main window.
    EXPECT_TRUE(test::screenshotMessageBox([&] { m_page->SendNow(); },
                                           QStringLiteral("queue_send_failed_again"), QMessageBox::No));
    // For a single message the text is in the singular, with "un messaggio" instead of a number.
    m_boxes.expect(
        "ma un messaggio non è stato inviato a causa di un errore.\nVuoi provare a inviarlo di nuovo?",
        Answer::Yes);
    m_page->SendNow();
    waitForRunEnd();
    ASSERT_EQ(m_sim.messages().size(), 1u);
    // Luca's message was due as well but stays behind, since sending again covers failed messages
    // and leaves disabled ones as the user set them.
    EXPECT_EQ(sentCount(), 1);
    EXPECT_EQ(text(sentRow(0)), "Anna");
    ASSERT_EQ(waitingCount(), 1);
    EXPECT_EQ(text(waiting(0)), "Luca");
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Disabled);
}

TEST_F(QueuePageTest, StopDuringASlowGatewayFailsTheRecordInProgressOnly)
{
    open();
    // The reply is held back, so the run stays with its first message until the test stops it.
    m_sim.setReply(1, GatewaySim::Reply::slow(30000));
    ASSERT_TRUE(m_page->AddMessages({dueNow("3000001"), dueNow("3000002"), dueNow("3000003")}));
    const Position slow = tree().itemOf(waiting(0)).position;

    QTest::mouseClick(sendNow(), Qt::LeftButton);
    // The worker works on its own thread, so the test waits until the tree shows the sending
    // picture before it looks at the button.
    ASSERT_TRUE(waitUntil([&] { return picture(waiting(0)) == QueuePicture::Sending; }, 10000));
    EXPECT_FALSE(sendNow()->isEnabled());

    // The record being sent is not switched by a double click: only the tray goes idle.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(0)));
    EXPECT_EQ(stateOf(slow), SmsRecord::Sending);
    EXPECT_EQ(trayStates().back(), TrayState::Idle);

    // Stop while the gateway holds the first request (not before it has arrived).
    ASSERT_TRUE(m_sim.waitForMessages(1, 10000));
    QTest::mouseClick(control<QPushButton>(QueuePage::kStopButton), Qt::LeftButton);
    waitForRunEnd();

    // Stop ends the run as well as the request: the second and third messages are never offered to
    // the gateway.
    EXPECT_EQ(m_sim.messages().size(), 1u);
    ASSERT_EQ(waitingCount(), 3);
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Failed);
    // Not begun, so they go on waiting and would go with the next run. Just the message whose fate
    // is unknown is marked as failed.
    EXPECT_EQ(picture(waiting(1)), QueuePicture::Waiting);
    EXPECT_EQ(picture(waiting(2)), QueuePicture::Waiting);
    EXPECT_EQ(stateOf(slow), SmsRecord::Failed);
    EXPECT_EQ(sentCount(), 0);
    EXPECT_EQ(trayStates().back(), TrayState::Failed);
    EXPECT_TRUE(sendNow()->isEnabled());
}

// The run reports a network error; the page shows it, with the same words, title and icon as ever.
TEST_F(QueuePageTest, ANetworkErrorOfARunIsShownByThePage)
{
    // Names under ".invalid" are reserved and do not resolve, so the connection fails without
    // depending on the network. It is set before open(), while no run can be using the route.
    m_route->Provider().host = "nessun-host.invalid";
    open();
    ASSERT_TRUE(m_page->AddMessages({dueNow("3100001")}));
    m_boxes.expect("Impossibile stabilire una connessione.");
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();
    // The box is opened from the page's event loop and may come after waitForRunEnd() has
    // returned, so the test waits for it before it verifies.
    ASSERT_TRUE(waitUntil([&] { return !m_boxes.shown().empty(); }, 5000));
    m_boxes.verify();
    EXPECT_EQ(m_boxes.shown()[0].title, "Errore");
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Failed);
}

// What the store found at the start, and the files it then refuses to write, are shown by the page: when
// it opens, and each time a change of the page is saved.
TEST_F(QueuePageTest, TheStoresFindingsAndRefusalsAreShownByThePage)
{
    const std::string queueFile = m_data.file(SmsQueue::kQueueFile);
    const std::string archiveFile = m_data.file(SmsQueue::kArchiveFile);
    {
        SmsQueue earlier(m_data.path());
        earlier.MoveToArchive(earlier.Add(dueNow("3300001", "Anna")), kStart - 60);
        earlier.MoveToArchive(earlier.Add(dueNow("3300002", "Bruno")), kStart - 30);
        ASSERT_TRUE(earlier.Save());
    }
    const std::string archived = readAll(archiveFile);
    // Cuts off the last two bytes. They belong to Bruno's record, the second one, so Anna's can
    // still be read whole.
    test::writeAll(archiveFile, archived.substr(0, archived.size() - 2));
    std::filesystem::remove(queueFile);
    // The file is removed first so that a folder can take its name; reading it then fails.
    test::writeUnreadable(queueFile, "", test::Unreadable::FolderInPlace);

    // Two findings and two boxes: the queue file first, then the archive. The page opens all the
    // same.
    m_boxes.expect("Impossibile leggere il file \"" + queueFile + "\"")
        .expect("Il file \"" + archiveFile + "\" è danneggiato");
    open();
    m_boxes.verify();
    ASSERT_EQ(sentCount(), 1); // Anna, read before the damage
    EXPECT_EQ(text(sentRow(0)), "Anna");

    const std::string refused = "Il file \"" + queueFile + "\" non è stato letto all'avvio";
    m_boxes.expect(refused);
    // True although the save was refused: the message is in the queue in memory, and the box tells
    // the user that it is not on disk.
    ASSERT_TRUE(m_page->AddMessages({dueNow("3300003", "Carla")}));
    m_boxes.verify();
    m_boxes.expect(refused);
    // Disabling by double click is saved at once, so it meets the same refusal and shows its own
    // box; the change itself holds, as the state below proves.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(0)));
    m_boxes.verify();
    EXPECT_EQ(stateOf(tree().itemOf(waiting(0)).position), SmsRecord::Disabled);
    const std::vector<ScriptedMessageBox::Shown> shown = m_boxes.shown();
    // Two findings at the opening and one refusal for each of the two changes. The findings are
    // titled as a notice, the refusals as an error, all with the warning icon.
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(shown[i].title, "Attenzione") << i;
        EXPECT_EQ(shown[i].icon, MessageBox::Icon::Warning) << i;
    }
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(shown[i].title, "Errore") << i;
        EXPECT_EQ(shown[i].icon, MessageBox::Icon::Warning) << i;
    }
}

// The queue file cannot be written at the end of a run (a folder in its place): the worker's thread opens
// no box, the page shows the error once the run's reports have reached it.
TEST_F(QueuePageTest, ASaveThatFailsDuringARunIsShownByThePage)
{
    open();
    ASSERT_TRUE(m_page->AddMessages({dueNow("3400001"), dueNow("3400002")}));
    // Done after the messages were added, since that already saves the queue. This time the file
    // was read properly at the start, so the write is tried and fails, which gives an error icon
    // instead of the warning of a refusal.
    std::filesystem::remove(m_data.file(SmsQueue::kQueueFile));
    std::filesystem::create_directory(m_data.file(SmsQueue::kQueueFile));
    m_boxes.expect("Impossibile salvare i messaggi in attesa");
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();
    ASSERT_TRUE(waitUntil([&] { return !m_boxes.shown().empty(); }, 5000));
    m_boxes.verify();
    EXPECT_EQ(m_boxes.shown()[0].title, "Errore");
    EXPECT_EQ(m_boxes.shown()[0].icon, MessageBox::Icon::Error);
    // Both messages were delivered and moved. A failed save does not stop the run or send them
    // back to the queue.
    EXPECT_EQ(sentCount(), 2);
    EXPECT_TRUE(m_page->queue().IsDirty(List::Queue)) << "kept for the next save";
}

// A route not ready: the message keeps waiting, its line in the tree says why, and so does the signal
// the main window puts in the status bar.
TEST_F(QueuePageTest, ARouteNotReadyShowsWhyInTheTreeAndTheStatusText)
{
    // The route is added before open() and named "Prova"; the record below carries the same name
    // as its provider, and this takes it to this route instead of the gateway.
    auto owned = std::make_unique<test::TestRoute>("Prova");
    owned->Script({RouteOutcome::NotNow("Nessuna rete")});
    ASSERT_TRUE(m_routes.Add(std::move(owned)));
    open();
    // Connected after open(), so it counts what the run reports and nothing from the opening.
    QSignalSpy status(m_page.get(), &QueuePage::routeNotReady);
    SmsRecord sms = dueNow("3200001");
    sms.provider = "Prova";
    ASSERT_TRUE(m_page->AddMessages({sms}));
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();

    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("Invio sospeso: Nessuna rete"));
    ASSERT_EQ(waitingCount(), 1);
    // Neither a cross nor the plain tick: a message held back gets the picture of one waiting for
    // its time, although none was set for it.
    EXPECT_EQ(picture(waiting(0)), QueuePicture::WaitingWithTime);
    EXPECT_EQ(waiting(0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Non ancora inviato: Nessuna rete"));
    // Not being ready is no failure, so the tray ends idle and the message can go with a later
    // run.
    EXPECT_EQ(trayStates().back(), TrayState::Idle);
}

TEST_F(QueuePageTest, MessageTenMinutesAheadArmsTheScheduleAndGoesWhenItFires)
{
    // Set before open(), so the page starts in automatic mode and the button below is already
    // disabled.
    m_options.useTimer = true;
    open();
    EXPECT_FALSE(m_page->ScheduleTimerActive());
    // Automatic sending that does not wait for a connection: nothing to start by hand.
    EXPECT_FALSE(sendNow()->isEnabled());

    // Queued when already due, it goes at once.
    ASSERT_TRUE(m_page->AddMessage(dueNow("4000001")));
    waitForRunEnd();
    EXPECT_EQ(m_sim.messages().size(), 1u);

    ASSERT_TRUE(m_page->AddMessage(message("4000002", kStart + 600, kStart + 600)));
    // The schedule is armed a moment after the message was added, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(waitUntil([&] { return m_page->ScheduleTimerActive(); }));
    // In milliseconds: the message is due 600 seconds after the clock, which gives 600 * 1000.
    EXPECT_EQ(m_page->ScheduleTimerPeriod(), 600000);
    EXPECT_EQ(picture(waiting(0)), QueuePicture::WaitingWithTime);
    EXPECT_EQ(m_sim.messages().size(), 1u);

    // The clock has to move before the timer fires; at kStart the message would not be due yet and
    // the run would leave it waiting.
    m_now = kStart + 600;
    auto* timer = m_page->findChild<QTimer*>(QStringLiteral("scheduleTimer"));
    ASSERT_NE(timer, nullptr);
    // Emits the timer's signal by name through the meta-object, so the test does not have to wait
    // ten minutes.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    waitForRunEnd();
    EXPECT_EQ(m_sim.messages().size(), 2u);
    EXPECT_EQ(waitingCount(), 0);
    EXPECT_EQ(text(sentRow(0)), "+39-347-4000002");
    // With the queue empty there is nothing left to wait for, and the schedule ends.
    EXPECT_TRUE(waitUntil([&] { return !m_page->ScheduleTimerActive(); }));
}

TEST_F(QueuePageTest, DoubleClickTwiceLeavesThePlainTickUntilTheTreeIsRebuilt)
{
    open();
    ASSERT_TRUE(m_page->AddMessage(message("5000001", kStart + 3600, kStart + 3600)));
    const Position pos = tree().itemOf(waiting(0)).position;
    // The clock picture stems from the set time, an hour ahead. It is the starting point for the
    // change of pictures below.
    ASSERT_EQ(picture(waiting(0)), QueuePicture::WaitingWithTime);

    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(0)));
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Disabled);
    EXPECT_EQ(stateOf(pos), SmsRecord::Disabled);
    EXPECT_FALSE(m_page->queue().IsDirty(List::Queue)); // saved
    // Each double click on a waiting message puts the tray to idle once, so the second one below
    // brings the count to two.
    EXPECT_EQ(trayStates(), States{TrayState::Idle});

    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(0)));
    // Enabling sets the plain tick without looking at the time. Refresh() at the end builds the
    // rows from the records and brings back the picture with the time.
    EXPECT_EQ(picture(waiting(0)), QueuePicture::Waiting);
    EXPECT_EQ(stateOf(pos), SmsRecord::Waiting);
    EXPECT_FALSE(m_page->queue().IsDirty(List::Queue));
    EXPECT_EQ(trayStates(), (States{TrayState::Idle, TrayState::Idle}));
    EXPECT_TRUE(m_sim.messages().empty());

    m_page->Refresh();
    EXPECT_EQ(picture(waiting(0)), QueuePicture::WaitingWithTime);
}

TEST_F(QueuePageTest, EnablingByDoubleClickStartsSendingWithUseTimer)
{
    open();
    ASSERT_TRUE(m_page->AddMessage(dueNow("5000002")));
    // useTimer is still off, so the message did not leave when it was added. Here it is disabled,
    // which gives the next double click something to enable.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(0)));
    ASSERT_EQ(picture(waiting(0)), QueuePicture::Disabled);

    // With "UseTimer" the enabled record, due already, goes at once.
    m_options.useTimer = true;
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(0)));
    waitForRunEnd();
    EXPECT_EQ(m_sim.messages().size(), 1u);
    EXPECT_EQ(waitingCount(), 0);
    EXPECT_EQ(sentCount(), 1);
    // The run's own states come after the idle of each double click.
    EXPECT_EQ(trayStates(), (States{TrayState::Idle, TrayState::Idle, TrayState::Sending, TrayState::Idle}));
}

TEST_F(QueuePageTest, OptionBoxesAreSavedAtOnceAndRuleTheButtons)
{
    open();
    auto* useTimer = control<QCheckBox>(QueuePage::kUseTimerBox);
    auto* autoDisconnect = control<QCheckBox>(QueuePage::kAutoDisconnectBox);
    auto* noBeep = control<QCheckBox>(QueuePage::kNoBeepBox);
    auto* justConnected = control<QCheckBox>(QueuePage::kSendJustConnectedBox);
    // The "&" marks the access key and is part of the text, so moving it to another letter fails
    // here.
    EXPECT_EQ(useTimer->text(), "&Spedisci automaticamente");
    EXPECT_EQ(autoDisconnect->text(), "&Disconnetti automaticamente");
    EXPECT_EQ(noBeep->text(), "Non visualizzare finestre di &errore");
    EXPECT_EQ(justConnected->text(), "Invia subito i messaggi solo se co&nnesso");
    EXPECT_EQ(sendNow()->text(), "&Invia ora!");
    EXPECT_EQ(control<QPushButton>(QueuePage::kStopButton)->text(), "Stop!");
    EXPECT_EQ(sendNow()->toolTip(), "Invia ora i messaggi anche se non connesso");
    EXPECT_EQ(useTimer->toolTip(), "Invia i messaggi secondo l'ora impostata");
    EXPECT_EQ(noBeep->toolTip(), "Abilita/Disabilita i messaggi di errore riguardanti la connessione");
    EXPECT_TRUE(sendNow()->isDefault());

    // A due message and a click on any box while nothing is sending: the page tries to send.
    ASSERT_TRUE(m_page->AddMessage(dueNow("6000001")));
    // The box for errors has nothing to do with sending, yet the click starts the run, even with
    // automatic sending off.
    QTest::mouseClick(noBeep, Qt::LeftButton);
    EXPECT_TRUE(m_options.noBeep);
    waitForRunEnd();
    EXPECT_EQ(m_sim.messages().size(), 1u);
    IniFile ini(m_data.file("options.ini"));
    // Read back from the file. The default -1 tells a missing key from a stored 0 or 1.
    EXPECT_EQ(ini.GetInt("General", "NoBeep", -1), 1);

    struct Case
    {
        QCheckBox* box;
        bool useTimer, justConnected; // after the click
        bool useTimerEnabled, sendNowEnabled;
    };
    // Each row starts where the one before ended, beginning with both boxes off, so their order
    // must be kept. The send button is disabled just while sending is automatic and does not wait
    // for a connection; the first box is disabled while the second is checked.
    const Case cases[] = {
        {useTimer, true, false, true, false},     // automatic and not waiting: nothing by hand
        {justConnected, true, true, false, true}, // waits for a connection: by hand it may be forced
        {useTimer, true, true, false, true},      // disabled box: the click does not reach it
        {justConnected, true, false, true, false}, {useTimer, false, false, true, true},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(c.box, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_options.useTimer.load(), c.useTimer);
        EXPECT_EQ(m_options.sendJustConnected.load(), c.justConnected);
        EXPECT_EQ(useTimer->isEnabled(), c.useTimerEnabled);
        EXPECT_EQ(sendNow()->isEnabled(), c.sendNowEnabled);
        // Opened anew for each row, so it is the file as written by this very click that is
        // compared.
        IniFile saved(m_data.file("options.ini"));
        EXPECT_EQ(saved.GetInt("General", "UseTimer", -1), c.useTimer ? 1 : 0);
        EXPECT_EQ(saved.GetInt("General", "SendJustConnected", -1), c.justConnected ? 1 : 0);
    }

    // Changed elsewhere (the options dialog), the boxes follow when the page is shown again.
    m_options.sendJustConnected = true;
    m_options.autoDisconnect = true;
    m_page->Activate();
    EXPECT_TRUE(justConnected->isChecked());
    EXPECT_TRUE(autoDisconnect->isChecked());
    // The enabled states are worked out again too, not just the check marks: the second box is on,
    // so the first cannot be used.
    EXPECT_FALSE(useTimer->isEnabled());
}

TEST_F(QueuePageTest, AutoCloseAsksTheProgramToCloseAfterARun)
{
    m_options.autoClose = true;
    open();
    // Connected after open(), so the single request counted below comes from the run. The page
    // merely asks; closing is left to whoever receives the signal.
    QSignalSpy exits(m_page.get(), &QueuePage::exitRequested);
    ASSERT_TRUE(m_page->AddMessage(dueNow("7000001")));
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    waitForRunEnd();
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(QueuePageTest, ContextMenusCarryTheirCommandsAndRouteTheChosenOne)
{
    // The two lists run side by side, one entry for each action. A separator has id 0 and an empty
    // text, and both are checked.
    struct Case
    {
        Kind kind;
        const char* name;
        std::vector<int> ids; // 0: a separator
        std::vector<const char*> texts;
    };
    // The ids are written as numbers, so a command that is given another number is noticed here.
    const Case cases[] = {
        {Kind::QueueMessage,
         "menu147",
         {32825, 32826, 0, 33008, 33009, 32823, 0, 32776, 32777, 32778, 0, 32838},
         {"&Modifica il messaggio", "Modifica il messaggio e &rimuovi dalla lista", "",
          "A&bilita i messaggi selezionati", "D&isabilita i messaggi selezionati",
          "&Elimina i messaggi selezionati", "", "&Abilita tutti i messaggi in attesa",
          "&Disabilita tutti i messaggi in attesa", "&Elimina tutti i messaggi in attesa", "",
          "&Esporta come testo i messaggi selezionati"}},
        {Kind::SentMessage,
         "menu149",
         {32825, 32824, 0, 32823, 32822, 0, 32838},
         {"&Modifica il messaggio", "Invia di nuovo questi messaggi", "", "&Elimina i messaggi selezionati",
          "&Elimina tutti i messaggi inviati", "", "&Esporta come testo i messaggi selezionati"}},
        {Kind::SentFolder,
         "menu150",
         {32822, 32835, 0, 32839},
         {"&Elimina tutti i messaggi inviati", "Elimina i messaggi &precedenti a...", "",
          "&Esporta come testo i messaggi inviati"}},
        {Kind::QueueFolder,
         "menu151",
         {32776, 32777, 0, 32778, 0, 32839},
         {"&Abilita tutti i messaggi in attesa", "&Disabilita tutti i messaggi in attesa", "",
          "&Elimina tutti i messaggi in attesa", "", "&Esporta come testo i messaggi in attesa"}},
    };
    for (const Case& c : cases) {
        // Created without a parent, so the menu belongs to the test, which deletes it through the
        // unique_ptr.
        std::unique_ptr<QMenu> menu(QueuePage::CreateContextMenu(c.kind, nullptr));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), c.name);
        const QList<QAction*> actions = menu->actions();
        // ASSERT rather than EXPECT, because the loop below indexes the actions by the length of
        // the expected list.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(c.ids.size())) << c.name;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(actions[i]->isSeparator(), c.ids[i] == 0) << c.name << " " << i;
            EXPECT_EQ(actions[i]->text().toStdString(), c.texts[i]) << c.name << " " << i;
            if (c.ids[i] != 0) {
                EXPECT_EQ(actions[i]->data().toInt(), c.ids[i]);
                EXPECT_EQ(actions[i]->objectName(), QStringLiteral("m%1").arg(c.ids[i]));
            }
        }
    }
    // A detail line below a message has no menu; the caller gets null and has to allow for it.
    EXPECT_EQ(QueuePage::CreateContextMenu(Kind::DetailLine, nullptr), nullptr);

    // A right click on a sent message opens its menu; the chosen command goes the way of every command,
    // and the Delete key issues the delete command.
    m_routeToTest = true;
    {
        SmsQueue earlier(m_data.path());
        earlier.MoveToArchive(earlier.Add(dueNow("8000001")), kStart);
        ASSERT_TRUE(earlier.Save());
    }
    open();
    // Queued before the menu opens, because an open menu keeps control in its own event loop. The
    // timer fires inside that loop, clicks the entry and so lets the call below return.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), "menu149");
        // Actions are found by "m" and their id; 32824 is the entry for sending again.
        QAction* again = menu->findChild<QAction*>(QStringLiteral("m32824"));
        ASSERT_NE(again, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(again).center());
    });
    const QPoint at = on(sentRow(0));
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, at);
    // The context menu event is sent separately after the right click, with the same point in the
    // viewport's and in screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree().viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree().viewport(), &event);
    EXPECT_EQ(m_routed, std::vector<int>{32824});

    // The key goes to the tree and comes out as command 32823, the same id as the delete entry in
    // the menus, so both ways meet in one place.
    QTest::keyClick(&tree(), Qt::Key_Delete);
    EXPECT_EQ(m_routed, (std::vector<int>{32824, 32823}));
}

TEST_F(QueuePageTest, CommandsReachTheQueueCommands)
{
    open();
    ASSERT_TRUE(m_page->AddMessages({dueNow("9000001"), dueNow("9000002")}));
    // A click on the second row selects that message, and the edit command takes its record from
    // there: the number checked below ends in 2.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(1)));
    // Edit goes through the page's edit hook with a copy of the record.
    EXPECT_TRUE(m_page->HandleCommand(CommandId::kEditMessage));
    ASSERT_EQ(m_edited.size(), 1u);
    EXPECT_EQ(m_edited[0].recipient.numero, "9000002");
    // An id the page does not handle is answered with false, so the caller can tell that it was
    // not used up here.
    EXPECT_FALSE(m_page->HandleCommand(32836)); // F3 belongs to the main window
}

TEST_F(QueuePageTest, Screenshots)
{
    {
        SmsQueue store(m_data.path());
        int n = 0;
        // Three sent messages with n from 1 to 3, set two, four and six hours before kStart. The
        // last has no name, so its row shows the number.
        for (const char* name : {"Giulia", "Paolo", ""}) {
            ++n;
            SmsRecord sms =
                message("33" + std::to_string(n) + "4455", kStart - 7200 * n, kStart - 7200 * n, name);
            sms.recipient.cognome = *name ? "Verdi" : "";
            sms.header = "Promemoria: ";
            sms.signature = " -- Mario";
            store.MoveToArchive(store.Add(sms), kStart - 7200);
        }
        // Due an hour and a half after kStart. Luca's message below is due at kStart, so he comes
        // first in the tree and Anna is in row 1, though she was added earlier.
        SmsRecord later = message("3471234", kStart + 5400, kStart + 5400, "Anna");
        later.recipient.cognome = "Rossi";
        later.recipient.descrizione = "ufficio";
        later.text = "Ricordati la riunione delle 11\nin sala grande";
        later.signature = " -- Mario";
        store.Add(later);
        store.Add(message("3209876", 0, kStart, "Luca"));
        const Position off = store.Add(message("3331112", kStart + 86400, kStart + 86400));
        store.SetState(List::Queue, off, SmsRecord::Disabled);
        ASSERT_TRUE(store.Save());
    }
    // Keeps the first message in the sending state, so the picture shows the same thing in each
    // run.
    m_sim.setReply(1, GatewaySim::Reply::slow(30000));
    open();
    m_page->resize(720, 560);
    // Luca's message is on its way (yellow box); Anna's first detail lines and a sent one are open.
    QTest::mouseClick(sendNow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picture(waiting(0)) == QueuePicture::Sending; }, 10000));
    tree().setExpanded(waiting(1), true);
    tree().setExpanded(sentRow(0), true);
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, on(waiting(1)));
    QCoreApplication::processEvents();
    test::saveScreenshot(m_page.get(), "queue_page");
    // The reply is still held back, so the run is stopped here and waited for before the test goes
    // on.
    m_page->Stop();
    waitForRunEnd();

    // Every picture at four times its size, in strip order, on white.
    QLabel strip;
    // Ten icons of 64 pixels with gaps of 8: each takes 72, and one more gap closes the row, which
    // makes 728 by 80.
    QPixmap pixmap(10 * 72 + 8, 80);
    pixmap.fill(Qt::white);
    {
        QPainter painter(&pixmap);
        for (int n = 1; n <= 10; ++n) {
            // The pictures are numbered from 1 to 10, and each number has to lead to a resource
            // that can be drawn, so a missing one fails the test here.
            const QPixmap icon = AppIcons::render(
                QString::fromLatin1(QueueTree::pictureResource(static_cast<QueuePicture>(n))), QSize(64, 64));
            ASSERT_FALSE(icon.isNull()) << n;
            // Picture 1 starts at 8, picture 2 at 80 and picture 10 at 656, ending at 720 with the
            // last gap after it.
            painter.drawPixmap(8 + (n - 1) * 72, 8, icon);
        }
    }
    strip.setPixmap(pixmap);
    strip.resize(pixmap.size());
    strip.show();
    test::saveScreenshot(&strip, "queue_pictures");
}

} // namespace
