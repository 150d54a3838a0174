#include "shell/MainWindow.h"
#include "widgets/CommandIds.h"

#include "compose/ComposePage.h"
#include "compose/MessageTextEdit.h"
#include "queue/QueuePage.h"
#include "queue/QueueTree.h"
#include "queue/SendWorker.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "shell/MainMenu.h"
#include "shell/MainStatusBar.h"
#include "shell/TrayIcon.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "widgets/UiText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace quillon;
using test::ScriptedMessageBox;
using test::TempDir;
using test::waitUntil;
using test::writeAll;
using Kind = QueueView::Item::Kind;

namespace {

// A program folder and a data folder over the gateway simulator, with a stored login.
class QueueMainWindowTest : public ::testing::Test
{
protected:
    // The simulator has to be started before the installation is written, since writeInstallation
    // takes its settings from the running simulator.
    void SetUp() override
    {
        sim.addAccount("mario", "segreta");
        ASSERT_TRUE(sim.start());
        test::writeInstallation(program, sim);
        writeAll(data.file("options.ini"), test::kQuietOptions);
    }

    // The login is stored before the window is built. The account's password is "segreta", so any
    // other value makes the gateway refuse the message later, not the window's start.
    std::unique_ptr<MainWindow> start(const std::string& password)
    {
        EXPECT_TRUE(Credentials(data.path()).SaveCredentials("Marrowby", "mario", password));
        auto window = std::make_unique<MainWindow>(test::startIn(program, data));
        EXPECT_TRUE(window->Initialize());
        window->show();
        // Waiting for the window to be on screen gives the later mouse click a laid-out button to
        // hit.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    static void queue(MainWindow& window, const QString& text)
    {
        ASSERT_TRUE(test::queueToFranco(window, text));
    }

    GatewaySim sim;
    TempDir program;
    TempDir data;
};

// The whole road of one message: written on the compose page, queued, sent by the queue page's button
// through the gateway simulator, and loaded back into the compose page from the sent folder.
TEST_F(QueueMainWindowTest, ComposedMessageIsSentAndCanBeEditedAgain)
{
    ScriptedMessageBox boxes;
    auto window = start("segreta");
    ComposePage* compose = window->composePage();
    queue(*window, QStringLiteral("A che ora è la cena?"));
    // F2 gives a visible sign that it worked.
    EXPECT_EQ(window->mainStatusBar()->currentMessage(), QStringLiteral("1 messaggio accodato"));

    window->SetActivePage(MainWindow::kQueuePage);
    QueuePage* page = window->queuePage();
    QueueTree* tree = page->tree();
    const QAbstractItemModel* rows = tree->model();
    const QModelIndex waitingFolder = tree->folderIndex(Kind::QueueFolder);
    ASSERT_EQ(rows->rowCount(waitingFolder), 1);
    EXPECT_EQ(rows->index(0, 0, waitingFolder).data().toString(), "Franco");
    EXPECT_TRUE(sim.messages().empty());

    QTest::mouseClick(page->findChild<QPushButton*>(ui::controlName(QueuePage::kSendNowButton)),
                      Qt::LeftButton);
    const QModelIndex sentFolder = tree->folderIndex(Kind::SentFolder);
    ASSERT_TRUE(waitUntil(
        [&] { return rows->rowCount(sentFolder) == 1 && rows->rowCount(waitingFolder) == 0; }, 20000));
    page->worker().Wait();
    ASSERT_EQ(sim.messages().size(), 1u);
    EXPECT_TRUE(sim.messages()[0].ticketValid);
    EXPECT_EQ(sim.messages()[0].field("rcpt"), "+393205550001");
    const QModelIndex sent = rows->index(0, 0, sentFolder);
    EXPECT_EQ(sent.data().toString(), "Franco");
    EXPECT_EQ(tree->pictureOf(sent), QueuePicture::Sent);
    tree->setExpanded(sent, true);
    EXPECT_EQ(rows->index(4, 0, sent).data().toString(), QStringLiteral("A che ora è la cena?"));

    // "&Modifica il messaggio" on it: the compose page comes to the front with its text.
    compose->textEdit()->ClearAll();
    tree->setCurrentIndex(sent);
    ASSERT_TRUE(window->RouteCommand(32825));
    EXPECT_EQ(window->ActivePage(), MainWindow::kComposePage);
    EXPECT_EQ(compose->textEdit()->PlainText(), QStringLiteral("A che ora è la cena?"));
    boxes.verify();
    window.reset();
    sim.stop();
}

// A refused login: the red cross, and the gateway's own words in the message's lines, its tooltip and
// the tray's notice.
TEST_F(QueueMainWindowTest, ARefusedMessageShowsWhyInItsLinesItsTooltipAndTheTray)
{
    ScriptedMessageBox boxes;
    auto window = start("sbagliata");
    queue(*window, QStringLiteral("Prova"));
    window->SetActivePage(MainWindow::kQueuePage);
    QueuePage* page = window->queuePage();
    QueueTree* tree = page->tree();
    const QAbstractItemModel* rows = tree->model();
    const QModelIndex waitingFolder = tree->folderIndex(Kind::QueueFolder);
    ASSERT_EQ(rows->rowCount(waitingFolder), 1);
    const QModelIndex message = rows->index(0, 0, waitingFolder);
    tree->setExpanded(message, true); // lines made before the failure get its reason too

    page->StartSending(true);
    // The index is fetched anew at every check and again after the wait, because a plain
    // QModelIndex must not be kept across changes to the model.
    ASSERT_TRUE(waitUntil(
        [&] { return tree->pictureOf(rows->index(0, 0, waitingFolder)) == QueuePicture::Failed; }, 20000));
    page->worker().Wait();
    // The tray's notice arrives by way of the event loop, possibly later than the failed picture,
    // so it gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return !window->trayIcon()->LastBalloon().isEmpty(); }));

    const QString why = QStringLiteral("Invio non riuscito: ERRORE: ticket non valido");
    {
        const auto positions = page->queue().Positions(SmsQueue::List::Queue);
        ASSERT_EQ(positions.size(), 1u);
        // The queue keeps the gateway's bare words; the "Invio non riuscito: " in front is added
        // only for display.
        EXPECT_EQ(page->queue().FailureReason(positions.front()), "ERRORE: ticket non valido");
    }
    const QModelIndex failed = rows->index(0, 0, waitingFolder);
    EXPECT_EQ(failed.data(Qt::ToolTipRole).toString(), why);
    const int lines = rows->rowCount(failed);
    ASSERT_GT(lines, 0);
    // The reason is the last of the message's lines, whatever their number.
    EXPECT_EQ(rows->index(lines - 1, 0, failed).data().toString(), why);
    EXPECT_TRUE(
        window->trayIcon()->LastBalloon().startsWith(QStringLiteral("1 messaggio non è stato spedito")));
    EXPECT_TRUE(boxes.shown().empty()) << "no new message boxes";

    window.reset();
    sim.stop();
}

} // namespace
