#include "strip/QuickSendStrip.h"

#include "TestRoute.h"
#include "compose/ComposePage.h"
#include "phonebook/PhoneBook.h"
#include "queue/QueuePage.h"
#include "queue/SendWorker.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowModel.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/OptionsForm.h"
#include "shell/options/OptionsPage.h"
#include "strip/QuickSendTextEdit.h"
#include "widgets/CommandIds.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

using namespace quillon;
using test::ScriptedMessageBox;
using test::TempDir;
using test::waitUntil;
using test::writeAll;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// A main window over the gateway simulator whose options show the strip, with a stored login and a
// small phonebook.
class QuickSendStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.addAccount("mario", "segreta");
        ASSERT_TRUE(sim.start());
        test::writeInstallation(program, sim);
    }

    void TearDown() override
    {
        window.reset();
        sim.stop();
    }

    void start()
    {
        writeAll(data.file("options.ini"), std::string(test::kQuietOptions) + "[DEDEravu]\nShowStrip=1\n");
        ASSERT_TRUE(Credentials(data.path()).SaveCredentials("Marrowby", "mario", "segreta"));
        window = std::make_unique<MainWindow>(test::startIn(program, data));
        ASSERT_TRUE(window->Initialize());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        addContact("Franco", "Rossi", "320", "5550001");
        addContact("Anna", "", "347", "5550002");
        strip = window->strip();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(strip));
    }

    void addContact(const std::string& nome, const std::string& cognome, const std::string& oppref,
                    const std::string& numero)
    {
        Contact c;
        c.nome = nome;
        c.cognome = cognome;
        c.oppref = oppref;
        c.numero = numero;
        window->phoneBook().AddContact(c);
    }

    void choose(const QString& shown)
    {
        const int row = strip->recipients()->findText(shown);
        ASSERT_GE(row, 0) << shown.toStdString();
        strip->recipients()->setCurrentIndex(row);
    }

    size_t queued() const { return window->queuePage()->queue().Count(SmsQueue::List::Queue); }

    // The strip's menu item of a command, or null when the menu does not offer it.
    QAction* menuItem(int id) const
    {
        for (QAction* action : strip->PrepareMenu()->actions()) {
            if (!action->isSeparator() && action->data().toInt() == id)
                return action;
        }
        return nullptr;
    }

    GatewaySim sim;
    TempDir program;
    TempDir data;
    std::unique_ptr<MainWindow> window;
    QuickSendStrip* strip = nullptr;
};

// Nothing is queued without a text or without a recipient, and what was typed stays to be completed.
TEST_F(QuickSendStripTest, SendingNeedsATextAndARecipient)
{
    ScriptedMessageBox boxes;
    start();
    boxes.expect("Non è stato impostato il testo del messaggio");
    QTest::mouseClick(strip->sendButton(), Qt::LeftButton);
    boxes.verify();

    QTest::keyClicks(strip->textEdit(), QStringLiteral("Ciao"));
    boxes.expect("Non è stato selezionato nessun destinatario");
    QTest::mouseClick(strip->sendButton(), Qt::LeftButton);
    boxes.verify();

    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.title, "Attenzione");
        EXPECT_EQ(box.icon, MessageBox::Icon::Information);
    }
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(strip->textEdit()->PlainText(), QStringLiteral("Ciao"));
}

// Enter sends from the text and from the recipient list alike; the text empties for the next message.
// Esc cancels nothing and closes nothing.
TEST_F(QuickSendStripTest, EnterSendsLikeTheButtonAndEscLeavesTheStripOpen)
{
    ScriptedMessageBox boxes;
    start();
    choose(QStringLiteral("Franco Rossi"));
    strip->textEdit()->setFocus();
    QTest::keyClicks(strip->textEdit(), QStringLiteral("Primo"));
    QTest::keyClick(strip->textEdit(), Qt::Key_Return);
    EXPECT_EQ(queued(), 1u);
    EXPECT_TRUE(strip->textEdit()->PlainText().isEmpty());
    EXPECT_EQ(strip->focusWidget(), strip->textEdit());

    QTest::keyClicks(strip->textEdit(), QStringLiteral("Secondo"));
    strip->recipients()->setFocus();
    QTest::keyClick(strip->recipients(), Qt::Key_Enter);
    EXPECT_EQ(queued(), 2u);

    QTest::keyClicks(strip->textEdit(), QStringLiteral("Terzo"));
    QTest::mouseClick(strip->sendButton(), Qt::LeftButton);
    ASSERT_EQ(queued(), 3u);
    std::vector<std::string> texts;
    window->queuePage()->queue().ForEach(SmsQueue::List::Queue, [&](SmsQueue::Position, const SmsRecord& r) {
        texts.push_back(r.text);
        EXPECT_EQ(r.recipient.numero, "5550001");
    });
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Primo", "Secondo", "Terzo"}));

    QTest::keyClicks(strip->textEdit(), QStringLiteral("Quarto"));
    QTest::keyClick(strip->textEdit(), Qt::Key_Escape);
    QTest::keyClick(strip->recipients(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(window->strip(), strip);
    EXPECT_EQ(strip->textEdit()->PlainText(), QStringLiteral("Quarto"));
    EXPECT_EQ(queued(), 3u);
    boxes.verify();
}

// The recipients are the phonebook's, at once after a change; the choice survives a change that keeps
// its contact, and the tooltip names it with its number.
TEST_F(QuickSendStripTest, TheRecipientsFollowThePhoneBookAndTheToolTipShowsTheNumber)
{
    start();
    QComboBox* list = strip->recipients();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Anna"));
    EXPECT_EQ(list->maxVisibleItems(), 10);
    // Screen readers name what Tab reaches.
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Destinatario"));
    EXPECT_EQ(strip->textEdit()->accessibleName(), QStringLiteral("Testo del messaggio"));
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_TRUE(list->toolTip().isEmpty());

    choose(QStringLiteral("Franco Rossi"));
    EXPECT_EQ(list->toolTip(), QStringLiteral("Franco Rossi, +39-320-5550001"));
    addContact("Bice", "", "333", "5550003");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1), QStringLiteral("Bice"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Franco Rossi"));
    EXPECT_EQ(strip->ChosenContact()->numero, "5550001");

    // Ten entries in view, the others behind the scroll bar.
    for (int i = 0; i < 12; ++i)
        addContact("Zeno", std::to_string(i), "333", std::to_string(5560000 + i));
    list->showPopup();
    QListView* rows = qobject_cast<QListView*>(list->view());
    ASSERT_TRUE(waitUntil([&] { return rows->isVisible(); }));
    const int rowHeight = rows->visualRect(list->model()->index(0, 0)).height();
    EXPECT_NEAR(rows->viewport()->height(), 10 * rowHeight, rowHeight / 2);
    EXPECT_TRUE(waitUntil([&] { return rows->verticalScrollBar()->isVisible(); }));
    test::saveScreenshot(rows->window(), QStringLiteral("strip-recipients-open"));
    list->hidePopup();
    EXPECT_EQ(list->currentText(), QStringLiteral("Franco Rossi"));

    PhoneBook& book = window->phoneBook();
    book.RemoveAt(book.FindNode(strip->ChosenContact()));
    EXPECT_EQ(list->count(), 14);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(strip->ChosenContact(), nullptr);
    EXPECT_TRUE(list->toolTip().isEmpty());
}

// A name longer than the list is as wide keeps its beginning and loses its end; accented names sort
// with their letter, as in an Italian index.
TEST_F(QuickSendStripTest, LongNamesLoseTheirEndAndAccentedNamesSortWithTheirLetter)
{
    start();
    addContact("\xC9lodie", "Martin", "347", "5550004");
    addContact("Niccol\xF2", "", "347", "5550005");
    Contact longest;
    longest.nome = "Bartolomeo Massimiliano";
    longest.cognome = "Della Gherardesca Buonarroti";
    longest.descrizione = "ufficio acquisti di Firenze";
    longest.oppref = "347";
    longest.numero = "5550006";
    window->phoneBook().AddContact(longest);
    QComboBox* list = strip->recipients();
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->itemText(row);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Anna"),
                                  QStringLiteral("Bartolomeo Massimiliano Della Gherardesca Buonarroti "
                                                 "(ufficio acquisti di Firenze)"),
                                  QString::fromUtf8("Élodie Martin"), QStringLiteral("Franco Rossi"),
                                  QString::fromUtf8("Niccolò")}));

    list->showPopup();
    QListView* rows = qobject_cast<QListView*>(list->view());
    ASSERT_TRUE(waitUntil([&] { return rows->isVisible(); }));
    EXPECT_EQ(rows->textElideMode(), Qt::ElideRight);
    test::saveScreenshot(rows->window(), QStringLiteral("strip-recipients-long-name"));
    list->hidePopup();
}

// With "DifferentColors" the text shows where it will be cut: the second part red, the first black;
// without it, all black. Colouring is no edit: the caret stays where it was.
TEST_F(QuickSendStripTest, ATextLongerThanOneMessageShowsItsSecondPartRed)
{
    for (const bool different : {true, false}) {
        SCOPED_TRACE(different);
        start();
        window->options().differentColors = different;
        choose(QStringLiteral("Anna"));
        QuickSendTextEdit* text = strip->textEdit();
        const QString typed = QString(300, QLatin1Char('x'));
        text->setFocus();
        QTest::keyClicks(text, typed);
        text->moveCursor(QTextCursor::Start);
        QTest::keyClicks(text, QStringLiteral("A"));
        EXPECT_EQ(text->CaretPosition(), 1);
        EXPECT_EQ(text->ColourAt(0), kBlack);
        EXPECT_EQ(text->ColourAt(250), different ? kRed : kBlack);
        if (different) {
            // Where the parts meet, in view.
            QTextCursor caret = text->textCursor();
            caret.setPosition(200);
            text->setTextCursor(caret);
            test::saveScreenshot(strip, QStringLiteral("strip-with-text"));
            EXPECT_EQ(strip->height(), strip->minimumHeight());
        }
        window.reset();
    }
}

// The parts are cut as the current route cuts them: a phone network route's second part starts at
// septet 154, the gateway's at character 161.
TEST_F(QuickSendStripTest, ThePartsFollowTheCurrentRoute)
{
    start();
    ASSERT_TRUE(window->model().AddRoute(std::make_unique<test::TestRoute>("Telefono")));
    window->options().differentColors = true;
    window->options().defaultMessage.provider = "Telefono";
    choose(QStringLiteral("Anna"));
    QuickSendTextEdit* text = strip->textEdit();
    text->setFocus();
    QTest::keyClicks(text, QString(200, QLatin1Char('x')));
    EXPECT_EQ(text->ColourAt(150), kBlack);
    EXPECT_EQ(text->ColourAt(155), kRed);

    window->options().defaultMessage.provider = "Marrowby";
    QTest::keyClicks(text, QStringLiteral("x"));
    EXPECT_EQ(text->ColourAt(155), kBlack);
    EXPECT_EQ(text->ColourAt(165), kRed);
}

// The menu offers "Mostra Quillon" or "Nascondi Quillon" as the window is hidden or shown, and its
// check marks follow the bar's state as the menu changes it.
TEST_F(QuickSendStripTest, TheMenuFollowsTheWindowAndTheBarsState)
{
    start();
    EXPECT_NE(menuItem(CommandId::kHideWindow), nullptr);
    EXPECT_EQ(menuItem(CommandId::kShowWindow), nullptr);
    QStringList texts;
    for (QAction* action : strip->PrepareMenu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Sempre in primo piano", "Nascondi automaticamente", "-", "Chiudi DEDEravu",
                                  "-", "Nascondi Quillon", "Chiudi Quillon"}));

    QMenu* menu = strip->PrepareMenu();
    menu->popup(strip->mapToGlobal(QPoint(20, 5)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    test::saveScreenshot(menu, QStringLiteral("strip-menu"));
    menu->hide();

    menuItem(CommandId::kHideWindow)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_NE(menuItem(CommandId::kShowWindow), nullptr);
    EXPECT_EQ(menuItem(CommandId::kHideWindow), nullptr);
    EXPECT_TRUE(strip->isVisible());
    menuItem(CommandId::kShowWindow)->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));

    EXPECT_TRUE(menuItem(CommandId::kStripAlwaysOnTop)->isChecked());
    EXPECT_FALSE(menuItem(CommandId::kStripAutoHide)->isChecked());
    menuItem(CommandId::kStripAlwaysOnTop)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !menuItem(CommandId::kStripAlwaysOnTop)->isChecked(); }));
    EXPECT_FALSE(window->options().alwaysOnTop);
    menuItem(CommandId::kStripAutoHide)->trigger();
    ASSERT_TRUE(waitUntil([&] { return menuItem(CommandId::kStripAutoHide)->isChecked(); }));
    EXPECT_TRUE(window->options().autoHide);
    EXPECT_FALSE(menuItem(CommandId::kStripAlwaysOnTop)->isChecked());
}

TEST_F(QuickSendStripTest, ClosingTheStripFromItsMenuTurnsShowStripOff)
{
    start();
    menuItem(CommandId::kCloseStrip)->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->strip() == nullptr; }));
    EXPECT_FALSE(window->options().showStrip);
    // Closed by its title bar where it could not dock, the same.
    window->options().showStrip = true;
    window->UpdateStrip();
    ASSERT_NE(window->strip(), nullptr);
    window->strip()->close();
    ASSERT_TRUE(waitUntil([&] { return window->strip() == nullptr; }));
    EXPECT_FALSE(window->options().showStrip);
    // The window still works without it, and brings it back when asked.
    window->options().showStrip = true;
    window->UpdateStrip();
    ASSERT_NE(window->strip(), nullptr);
    EXPECT_EQ(window->strip()->recipients()->count(), 2);
}

// Receives the addresses the desktop is asked to open, in place of the browser.
class OpenedAddresses : public QObject
{
    Q_OBJECT
public:
    OpenedAddresses()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~OpenedAddresses() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// The logo opens the program's web site, as installation.ini names it, without a word.
TEST_F(QuickSendStripTest, TheLogoOpensTheProgramsWebSite)
{
    writeAll(program.file("installation.ini"), test::readAll(program.file("installation.ini")) +
                                                   "ProgramAddress=http://quillon.example.org/sito/\n");
    ScriptedMessageBox boxes;
    OpenedAddresses addresses;
    start();
    EXPECT_EQ(strip->InformationAddress(), "http://quillon.example.org/sito/");
    QTest::mouseClick(strip->logo(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !addresses.opened.empty(); }));
    EXPECT_EQ(addresses.opened, QList<QUrl>{QUrl(QStringLiteral("http://quillon.example.org/sito/"))});
    EXPECT_TRUE(boxes.shown().empty());
}

// Dragged to the other edge, the strip stays there: the options know it at once, and so does the file
// the next start reads.
TEST_F(QuickSendStripTest, TheEdgeTheStripIsMovedToIsKept)
{
    start();
    EXPECT_EQ(window->options().defPos, AppBarEdge::kTop);
    strip->SetEdge(AppBarEdge::kBottom);
    EXPECT_EQ(window->options().defPos, AppBarEdge::kBottom);
    EXPECT_EQ(OptionsForm::From(window->options()).defPos, AppBarEdge::kBottom);
    Options saved;
    saved.SetFilePath(data.file("options.ini"));
    saved.LoadAll();
    EXPECT_EQ(saved.defPos, AppBarEdge::kBottom);
    // The rest of the file is as the user left it.
    EXPECT_TRUE(saved.showStrip);
    EXPECT_FALSE(saved.useTimer);

    // The next start docks it there.
    window.reset();
    window = std::make_unique<MainWindow>(test::startIn(program, data));
    ASSERT_TRUE(window->Initialize());
    ASSERT_NE(window->strip(), nullptr);
    EXPECT_EQ(window->strip()->State().edge, AppBarEdge::kBottom);
}

// The same text to the same number reaches the gateway in the same parts whether it was written on the
// compose page or in the strip.
TEST_F(QuickSendStripTest, AMessageFromTheStripReachesTheGatewayLikeOneFromTheComposePage)
{
    ScriptedMessageBox boxes;
    start();
    // The compose page queues a text longer than one message only when splitting is allowed.
    window->options().allowSplitting = true;
    const QString message = QStringLiteral("Ci vediamo alle otto davanti al cinema, è già tutto pronto: ") +
                            QString(120, QLatin1Char('z')) + QStringLiteral(" fine.");

    ComposePage* compose = window->composePage();
    compose->findChild<QCheckBox*>(QStringLiteral("c%1").arg(ComposePage::kTemporaryOn))->setChecked(true);
    const auto field = [&](int id) { return compose->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id)); };
    field(ComposePage::kTemporaryName)->setText(QStringLiteral("Franco"));
    field(ComposePage::kTemporaryIntpref)->setText(QStringLiteral("39"));
    field(ComposePage::kTemporaryOppref)->setText(QStringLiteral("320"));
    field(ComposePage::kTemporaryNumero)->setText(QStringLiteral("5550001"));
    compose->textEdit()->insertPlainText(message);
    ASSERT_TRUE(window->RouteCommand(CommandId::kQueueMessage));
    ASSERT_TRUE(window->RouteCommand(CommandId::kSendNow));
    ASSERT_TRUE(waitUntil([&] { return queued() == 0 && !sim.messages().empty(); }, 20000));
    window->queuePage()->worker().Wait();
    const size_t fromCompose = sim.messages().size();
    ASSERT_GE(fromCompose, 2u) << "the text is longer than one message";

    choose(QStringLiteral("Franco Rossi"));
    strip->textEdit()->insertPlainText(message);
    QTest::mouseClick(strip->sendButton(), Qt::LeftButton);
    ASSERT_EQ(queued(), 1u);
    ASSERT_TRUE(window->RouteCommand(CommandId::kSendNow));
    ASSERT_TRUE(waitUntil([&] { return sim.messages().size() == 2 * fromCompose; }, 20000));
    window->queuePage()->worker().Wait();

    const auto received = sim.messages();
    for (size_t i = 0; i < fromCompose; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(received[fromCompose + i].ticketValid);
        EXPECT_EQ(received[fromCompose + i].field("rcpt"), "+393205550001");
        EXPECT_EQ(received[fromCompose + i].field("data"), received[i].field("data"));
    }
    boxes.verify();
}

// Where the strip cannot dock (here: no X11 session) its options page says it opens as a normal window.
TEST_F(QuickSendStripTest, TheOptionsPageSaysWhenTheStripCannotDock)
{
    start();
    ASSERT_FALSE(AppBarWindow::CanDock());
    OptionsDialog dialog(OptionsForm::From(window->options()), program.path(), window->phoneBook(), {},
                         window.get());
    dialog.show();
    dialog.tabs()->setCurrentIndex(OptionsDialog::kStripPage);
    QWidget* page = dialog.page(OptionsDialog::kStripPage);
    auto* note = page->findChild<QLabel*>(QStringLiteral("stripDockNote"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }));
    EXPECT_TRUE(note->text().contains(QStringLiteral("X11")));
    test::saveScreenshot(&dialog, QStringLiteral("options-strip-page"));
}

} // namespace

#include "QuickSendStripTest.moc"
