#include "shell/MainWindow.h"
#include "widgets/CommandIds.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "ScriptedPasswords.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "UnreadableFile.h"
#include "WidgetTest.h"
#include "common/Cp1252.h"
#include "common/IniFile.h"
#include "contact/Contact.h"
#include "message/SmsRecord.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "queue/QueuePage.h"
#include "queue/SendWorker.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "shell/MainMenu.h"
#include "shell/MainStatusBar.h"
#include "shell/MainWindowModel.h"
#include "shell/TrayIcon.h"
#include "widgets/UiText.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>

using namespace quillon;
using quillon::test::readAll;
using quillon::test::ScriptedMessageBox;
using quillon::test::TempDir;
using quillon::test::waitUntil;
using quillon::test::writeAll;

namespace {

using test::ScriptedPasswords;

// Each string followed by its zero byte.
QByteArray blockOf(std::initializer_list<const char*> strings)
{
    // append(const char*) stops at the zero byte and leaves it out, so the terminator is added by
    // hand after each string. {"39", "347"} gives 7 bytes: two characters, a zero, three
    // characters, a zero.
    QByteArray block;
    for (const char* s : strings) {
        block.append(s);
        block.append('\0');
    }
    return block;
}

// A program folder pointing at a gateway simulator, and a data folder with options that keep the
// sending and the news check still unless a test asks for them.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator has to run before the installation that points at it is written. If it
        // does not start, the fatal failure here keeps the test body from running.
        ASSERT_TRUE(m_sim.start());
        test::writeInstallation(m_program, m_sim);
        // Several tests rely on these defaults: the signature "-- Mario", the header "Avviso" and
        // the sender's number 7654321 come back in the template message and in messages built from
        // it. The quotes belong to the file's syntax and are not part of the values.
        writeAll(options(), "[General]\nUseTimer=0\nSendJustConnected=0\nPlayMode=0\nCheckForNewVersion=0\n"
                            "[Connection]\nUseDefault=0\nUseProxy=0\n"
                            "[Defaults]\nfirma=\"-- Mario\"\nargomento=\"Avviso\"\nmittente_nome=\"Mario\"\n"
                            "mittente_intpref=39\nmittente_oppref=333\nmittente_numero=7654321\n");
    }

    std::string options() const { return m_data.file("options.ini"); }

    // Leaves Initialize to the caller, for tests that expect it to fail or that must prepare
    // something between building the window and starting it.
    std::unique_ptr<MainWindow> makeWindow(bool startHidden = false)
    {
        MainWindowStart start = test::startIn(m_program, m_data);
        start.startHidden = startHidden;
        return std::make_unique<MainWindow>(std::move(start));
    }

    // EXPECT is used because an ASSERT needs a function that returns void. After a failed start
    // the test therefore still gets its window and goes on.
    std::unique_ptr<MainWindow> startWindow()
    {
        auto window = makeWindow();
        EXPECT_TRUE(window->Initialize());
        return window;
    }

    // Call this before the window starts, since the phonebook is read in Initialize. The 5 given
    // to Write is the protection kind that the window later reports from protectionKind(), and
    // Write answers 1 on success.
    void writeProtectedPhoneBook(const std::string& password)
    {
        PhoneBook book;
        Contact c;
        c.nome = "Anna";
        c.numero = "1112223";
        c.oppref = "347";
        book.AddContact(c);
        ASSERT_EQ(book.Write(m_data.file("Rubrica.qlx"), 5, password), 1);
    }

    // The windows are locals of the test bodies, so they are destroyed before the simulator and
    // the folders they work with. Among the members the folders go first and the simulator last.
    GatewaySim m_sim;
    TempDir m_program;
    TempDir m_data;
};

} // namespace

// The first scripted password is wrong and the second right, so exactly two questions and one
// error box are expected before the window comes up with the one contact.
TEST_F(MainWindowTest, StartupLoadsOptionsAndAsksAgainForAWrongPhoneBookPassword)
{
    writeProtectedPhoneBook("segreto");
    ScriptedPasswords passwords({std::string("sbagliata"), std::string("segreto")});
    ScriptedMessageBox boxes;
    // The box opens inside Initialize, so its text must be announced before startWindow is called.
    boxes.expect("La password inserita non è corretta");

    auto window = startWindow();
    boxes.verify();
    EXPECT_EQ(passwords.asked, 2);

    EXPECT_EQ(window->phoneBook().Count(), 1u);
    // The kind and the accepted password stay with the window after loading, and the menu's
    // protection item is ticked to match.
    EXPECT_EQ(window->protectionKind(), 5);
    EXPECT_EQ(window->password(), "segreto");
    EXPECT_TRUE(window->mainMenu()->action(CommandId::kProtect)->isChecked());

    // The options file was read: the template message takes its defaults.
    EXPECT_EQ(window->templateMessage().signature, "-- Mario");
    EXPECT_EQ(window->templateMessage().header, "Avviso");
    EXPECT_FALSE(window->options().useTimer);

    EXPECT_EQ(window->windowTitle(), "MarrowbyQuillon 1.6.2");
    QTabWidget* sheet = window->sheet();
    ASSERT_EQ(sheet->count(), 3);
    EXPECT_EQ(sheet->tabText(0), "Composizione messaggi");
    EXPECT_EQ(sheet->tabText(1), "Controllo messaggi");
    EXPECT_EQ(sheet->tabText(2), "Rubrica");
    EXPECT_EQ(window->ActivePage(), MainWindow::kComposePage);

    // Status bar: the counters with their 17 spaces (the limit is the provider's, set by the compose page)
    // and tooltips, the link to the maker's address.
    MainStatusBar* bar = window->mainStatusBar();
    EXPECT_EQ(bar->pane(1)->text(), "160                 ");
    EXPECT_EQ(bar->pane(3)->text(), "0                 ");
    EXPECT_EQ(bar->pane(1)->toolTip(), "Numero massimo di caratteri per messaggio");
    EXPECT_EQ(bar->pane(6)->toolTip(), "Numero di caratteri selezionati");
    // counters() gives access to the window's own counters; RefreshCounters carries the new value
    // to the status bar pane.
    window->counters().smsCount = 3;
    window->RefreshCounters();
    EXPECT_EQ(bar->pane(3)->text(), "3                 ");
}

TEST_F(MainWindowTest, CancelledPhoneBookPasswordEndsWithoutSavingAnything)
{
    writeProtectedPhoneBook("segreto");
    // Whole file contents are kept, so even a rewrite that changed a single byte would show in the
    // comparison below.
    const std::string bookBefore = readAll(m_data.file("Rubrica.qlx"));
    const std::string optionsBefore = readAll(options());
    // With no answers in the script the first question counts as cancelled, which is why one
    // question is expected and Initialize returns false.
    ScriptedPasswords passwords;
    ScriptedMessageBox boxes;

    auto window = makeWindow();
    EXPECT_FALSE(window->Initialize());
    // The window is destroyed before the files are compared, so that anything its destructor wrote
    // would be noticed too.
    window.reset();

    EXPECT_EQ(passwords.asked, 1);
    EXPECT_EQ(readAll(m_data.file("Rubrica.qlx")), bookBefore);
    EXPECT_EQ(readAll(options()), optionsBefore);
    EXPECT_FALSE(std::filesystem::exists(m_data.file("codaSMS.dat")));
}

TEST_F(MainWindowTest, TopMenusFollowTheActivePage)
{
    auto window = startWindow();
    // Reads the state of all seven top menus at once, in menu bar order, so that each page can be
    // compared with one complete row of flags.
    auto enabled = [&] {
        std::array<bool, 7> flags{};
        for (int i = 0; i < 7; ++i)
            flags[i] = window->mainMenu()->topMenu(i)->menuAction()->isEnabled();
        return flags;
    };
    // "&Principale", "&Modifica", "M&odelli", "&Rubrica", "C&oda messaggi", "&Configura", "&?"
    EXPECT_EQ(enabled(), (std::array<bool, 7>{true, true, true, true, false, true, true}));
    window->SetActivePage(MainWindow::kQueuePage);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(enabled(), (std::array<bool, 7>{true, false, false, false, true, true, true}));
    window->SetActivePage(MainWindow::kPhoneBookPage);
    EXPECT_EQ(enabled(), (std::array<bool, 7>{true, false, false, true, false, true, true}));
    window->SetActivePage(MainWindow::kComposePage);
    // Going back to the compose page must give the same row as at start-up, so nothing disabled by
    // the other pages stays disabled.
    EXPECT_EQ(enabled(), (std::array<bool, 7>{true, true, true, true, false, true, true}));

    // Every item of menu 145 carries its id.
    for (int id :
         {32836, 33007, 32808, 32806, 32807, 32812, 32811, 32851, 32847, 32848, 32849, 33011, 32797, 32799,
          32798, 32809, 32791, 33004, 33003, 33010, 32818, 32789, 32788, 32790, 32852, 33001, 33002, 32776,
          32777, 32778, 32822, 32835, 32823, 32838, 32900, 33006, 32820, 57670, 32773, 32816}) {
        QAction* action = window->mainMenu()->action(id);
        // Fatal, because the pointer is used on the next line; the id is printed to tell which
        // item was not found. The id must agree in three places: the lookup, the action's data and
        // the object name, for example "m32836" for 32836.
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->data().toInt(), id);
        EXPECT_EQ(action->objectName(), QStringLiteral("m%1").arg(id));
    }
    // Qt shows what follows the tab in the shortcut column of the menu, so F3 is part of the text
    // here.
    EXPECT_EQ(window->mainMenu()->action(32836)->text(), "&Invia ora i messaggi in attesa\tF3");
    EXPECT_EQ(window->mainMenu()->action(32773)->text(), "Info..");
}

TEST_F(MainWindowTest, ExitIsRefusedWhileTheOptionsDialogIsOpen)
{
    auto window = startWindow();
    window->show();
    // Counts over the whole test. The final count of 1 therefore also shows that none of the
    // refused attempts announced a closing.
    QSignalSpy closing(window.get(), &MainWindow::closing);
    ScriptedMessageBox boxes;

    // Only the flag is set and no dialog is opened; the flag alone is enough to block the exit.
    // Each of the three ways out is then tried with one expected box of its own.
    window->SetOptionsDialogOpen(true);
    boxes.expect("E' necessario chiudere la finestra di configurzione");
    window->RequestExit();
    boxes.expect("E' necessario chiudere la finestra di configurzione");
    window->RouteCommand(CommandId::kExit);
    // "Chiudi Quillon" from the tray says the same and asks nothing.
    boxes.expect("E' necessario chiudere la finestra di configurzione");
    window->RouteCommand(CommandId::kCloseProgram);
    boxes.verify();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closing.count(), 0);

    // Closed, the tray's "Chiudi Quillon" asks first.
    window->SetOptionsDialogOpen(false);
    // The answer No must leave the window on screen, so the same command can be repeated below
    // with Yes.
    boxes.expect("Sei sicuro di voler chiudere il programma?", MessageBox::Answer::No);
    window->RouteCommand(CommandId::kCloseProgram);
    boxes.verify();
    EXPECT_TRUE(window->isVisible());
    // back() is the box shown last, that is the question and not one of the three refusals before
    // it.
    ASSERT_EQ(boxes.shown().back().title, "Davvero vuoi chiudermi?");

    boxes.expect("Sei sicuro di voler chiudere il programma?", MessageBox::Answer::Yes);
    window->RouteCommand(CommandId::kCloseProgram);
    boxes.verify();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(MainWindowTest, SaveOnExitWritesThePlacementTheSentCountAndAChangedPhoneBook)
{
    {
        // The inner block destroys the window before the files are read, so the checks below see
        // what a finished run leaves on disk.
        auto window = startWindow();
        window->show();
        window->resize(720, 530);
        window->options().howMany = 7;
        Contact c;
        c.nome = "Bruno";
        c.numero = "5556667";
        // SetUp puts no phonebook in the data folder. Adding a contact changes the empty one in
        // memory, and that is what makes the exit write a file.
        window->phoneBook().AddContact(c);
        ASSERT_TRUE(window->close());
        EXPECT_FALSE(window->trayIcon()->IsAdded());
    }
    const std::string text = readAll(options());
    // The last argument is the value returned when the key is not found. With -1 a key that was
    // never written cannot pass for a saved one.
    EXPECT_EQ(IniFile::IntFrom(text, "General", "WindowXSize", -1), 720);
    EXPECT_EQ(IniFile::IntFrom(text, "General", "WindowYSize", -1), 530);
    EXPECT_EQ(IniFile::IntFrom(text, "General", "WindowState", -1), 1);
    EXPECT_EQ(IniFile::IntFrom(text, "Stats", "HowMany", -1), 7);

    PhoneBook saved;
    // Load answers 1 on success, and an empty password is enough for this book. The check is fatal
    // because front() below needs a contact to be there.
    ASSERT_EQ(saved.Load(m_data.file("Rubrica.qlx"), 1, "", false), 1);
    ASSERT_EQ(saved.Count(), 1u);
    EXPECT_EQ(saved.Contacts().front().nome, "Bruno");

    // The next start takes the saved size back.
    auto again = startWindow();
    // The size is already right after Initialize, before the window is shown.
    EXPECT_EQ(again->size(), QSize(720, 530));
}

// Data files that exist but cannot be read (folders in their places, which stops every user) are each
// named at start-up, the program starts with what it could load, and none of them is written over: the
// queue refuses the first message queued, the phonebook its save on exit.
TEST_F(MainWindowTest, UnreadableDataFilesAreNamedAtStartUpAndNeverWrittenOver)
{
    const std::vector<std::string> names = {"Rubrica.qlx", "codaSMS.dat", "sentSMS.dat"};
    // Each file gets a text containing its own name, so the last loop can tell an untouched file
    // from one that was overwritten or swapped with another.
    for (const std::string& name : names)
        test::writeUnreadable(m_data.file(name), "contenuto di " + name, test::Unreadable::FolderInPlace);
    {
        ScriptedPasswords passwords;
        ScriptedMessageBox boxes;
        // One box per file is expected, each with the full path, because a failure on one file
        // must not stop the others from being tried and reported.
        for (const std::string& name : names)
            boxes.expect("Impossibile leggere il file \"" + m_data.file(name) + "\"");
        auto window = startWindow();
        boxes.verify();
        // A phonebook that cannot be read is not taken for a protected one: no password is asked
        // and the program goes on with an empty book.
        EXPECT_EQ(passwords.asked, 0);
        EXPECT_EQ(window->phoneBook().Count(), 0u);

        // The text for a refused save differs from the one at start-up: it says that the file was
        // not read when the program started, which is the reason for not writing it.
        const auto refused = [this](const std::string& name) {
            return "Il file \"" + m_data.file(name) + "\" non è stato letto all'avvio";
        };
        boxes.expect(refused("codaSMS.dat"));
        // HandOver still answers true although the queue file is left alone; the refusal is
        // reported by the box and not by the return value.
        EXPECT_TRUE(window->HandOver(1, blockOf({"39", "347", "1234567", "Ci vediamo alle 8", "Marrowby"})));
        boxes.verify();
        Contact c;
        c.nome = "Bruno";
        c.numero = "5556667";
        // Without a change there would be nothing to save on exit, and the refusal for the
        // phonebook would not be put to the test.
        window->phoneBook().AddContact(c);
        boxes.expect(refused("Rubrica.qlx"));
        // A refused save does not keep the window open: close() succeeds once the box has been
        // answered.
        ASSERT_TRUE(window->close());
        boxes.verify();
    }
    for (const std::string& name : names)
        EXPECT_EQ(test::bytesOf(m_data.file(name), test::Unreadable::FolderInPlace), "contenuto di " + name)
            << name;
}

TEST_F(MainWindowTest, HandOverOfKindOneQueuesTheMessageFromTheTemplate)
{
    auto window = startWindow();
    // The compose page leaves its last recipient in the template; a handed-over number is not that person.
    window->templateMessage().recipient.nome = "Anna";
    // The five strings are, in order, the international prefix, the operator prefix, the number,
    // the text and the provider, as the checks below show.
    const QByteArray block = blockOf({"39", "347", "1234567", "Ci vediamo alle 8", "Marrowby"});
    EXPECT_TRUE(window->HandOver(1, block));

    // A second queue object reads the same folder, which proves that the message reached the disk
    // and is not just held by the window.
    SmsQueue stored(m_data.path());
    stored.Load();
    // Fatal, because front() on an empty list of positions would be undefined behaviour.
    ASSERT_EQ(stored.Count(SmsQueue::List::Queue), 1u);
    const SmsRecord sms =
        *stored.Copy(SmsQueue::List::Queue, stored.Positions(SmsQueue::List::Queue).front());
    EXPECT_EQ(sms.recipient.intpref, "39");
    EXPECT_EQ(sms.recipient.oppref, "347");
    EXPECT_EQ(sms.recipient.numero, "1234567");
    // The template's "Anna" must not come along, or the message would show her name beside
    // somebody else's number.
    EXPECT_EQ(sms.recipient.nome, "");
    EXPECT_EQ(sms.text, "Ci vediamo alle 8");
    EXPECT_EQ(sms.provider, "Marrowby");
    EXPECT_EQ(sms.state, SmsRecord::Waiting);
    // The block carries none of the fields from here on; they come from the template, which was
    // filled from the [Defaults] section written in SetUp.
    EXPECT_EQ(sms.header, "Avviso");
    EXPECT_EQ(sms.signature, "-- Mario");
    EXPECT_EQ(sms.sender.nome, "Mario");
    EXPECT_EQ(sms.sender.numero, "7654321");
}

TEST_F(MainWindowTest, HandOverOfAnotherKindOrAMalformedBlockAnswersZeroAndChangesNothing)
{
    auto window = startWindow();
    const QByteArray good = blockOf({"39", "347", "1234567", "testo", "Marrowby"});
    // The block is well formed here, so the refusal can come only from the kind, 2 instead of 1.
    EXPECT_FALSE(window->HandOver(2, good));
    // Four strings only; then a fifth without its terminator.
    EXPECT_FALSE(window->HandOver(1, blockOf({"39", "347", "1234567", "testo"})));
    // Dropping the last byte removes just the final zero. All five strings are still readable, yet
    // the block must be refused because the last one has no end.
    EXPECT_FALSE(window->HandOver(1, good.left(good.size() - 1)));
    EXPECT_FALSE(window->HandOver(1, QByteArray()));
    EXPECT_EQ(window->queuePage()->queue().Count(SmsQueue::List::Queue), 0u);
    // No queue file may appear either: a refused block must not even cause an empty queue to be
    // saved.
    EXPECT_FALSE(std::filesystem::exists(m_data.file("codaSMS.dat")));
}

TEST(TrayIcon, TooltipIsCutAt63CharactersAndTheStatesHaveTheirTexts)
{
    TrayIcon tray;
    EXPECT_EQ(tray.ToolTip(), "MarrowbyQuillon 1.6.2");
    tray.SetToolTip(std::string(100, 'x'));
    EXPECT_EQ(tray.ToolTip(), QString(63, 'x'));
    // Exactly 63 characters is the limit itself and passes whole; the 100 characters above lose
    // 37.
    tray.SetToolTip(std::string(63, 'y'));
    EXPECT_EQ(tray.ToolTip(), QString(63, 'y'));

    tray.SetState(TrayState::Sending);
    EXPECT_EQ(tray.ToolTip(), "Sto inviando un messaggio!");
    tray.SetState(TrayState::Failed);
    EXPECT_EQ(tray.ToolTip(), QString::fromUtf8("La spedizione di alcuni messaggi è fallita"));
    // Returning to Idle brings back the program's title, not the text last given to SetToolTip.
    tray.SetState(TrayState::Idle);
    EXPECT_EQ(tray.ToolTip(), "MarrowbyQuillon 1.6.2");
    // The cut is also checked at its source, one character over the limit: 64 go in and 63 come
    // out.
    EXPECT_EQ(MainWindowModel::CutTrayTip(std::string(64, 'z')).size(), 63u);
}

TEST(TrayIcon, ClicksAndMenuFollowTheWindowsVisibility)
{
    TrayIcon tray;
    QSignalSpy show(&tray, &TrayIcon::showRequested);
    QSignalSpy hide(&tray, &TrayIcon::hideRequested);
    QSignalSpy front(&tray, &TrayIcon::bringToFrontRequested);

    // The icon knows about the window only what it is told here, and it answers clicks with
    // signals. No window is needed: the test sets the flag and counts the signals.
    tray.SetWindowShown(false);
    tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(front.count(), 0); // a click on a hidden window's icon does nothing
    tray.OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(show.count(), 1);
    // The menu items are brought in line with the last SetWindowShown by PrepareMenu, so it is
    // called again after each change of the flag.
    tray.PrepareMenu();
    EXPECT_TRUE(tray.MenuAction(CommandId::kShowWindow)->isVisible());
    EXPECT_FALSE(tray.MenuAction(CommandId::kHideWindow)->isVisible());
    EXPECT_FALSE(tray.MenuAction(CommandId::kBringToFront)->isVisible());
    // The default item is the one that does the same as a double click: show while hidden, hide
    // while shown.
    EXPECT_EQ(tray.Menu()->defaultAction(), tray.MenuAction(CommandId::kShowWindow));

    tray.SetWindowShown(true);
    tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(front.count(), 1);
    tray.OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(hide.count(), 1);
    tray.PrepareMenu();
    EXPECT_FALSE(tray.MenuAction(CommandId::kShowWindow)->isVisible());
    EXPECT_TRUE(tray.MenuAction(CommandId::kHideWindow)->isVisible());
    EXPECT_TRUE(tray.MenuAction(CommandId::kBringToFront)->isVisible());
    EXPECT_EQ(tray.Menu()->defaultAction(), tray.MenuAction(CommandId::kHideWindow));
    EXPECT_TRUE(tray.MenuAction(CommandId::kCloseProgram)->isVisible());
}

TEST_F(MainWindowTest, SendNowKeyIsRoutedToTheQueuePageWhateverPageIsActive)
{
    m_sim.addAccount("mario", "pw");
    // The account name and password must be the ones just given to the simulator, since the window
    // takes its login from the credentials stored in the data folder.
    ASSERT_TRUE(Credentials(m_data.path()).SaveCredentials("Marrowby", "mario", "pw"));
    {
        // The message is saved by a queue object of its own, which is gone before the window
        // starts and loads the file.
        SmsQueue queue(m_data.path());
        SmsRecord sms;
        sms.recipient.oppref = "347";
        sms.recipient.numero = "1234567";
        sms.text = "ciao";
        sms.dueTime = sms.time = 1;
        queue.Add(sms);
        ASSERT_TRUE(queue.Save());
    }
    auto window = startWindow();
    // With the phonebook page in front, neither the compose page nor the queue page is active, so
    // F3 can reach the queue only through the window's routing.
    window->SetActivePage(MainWindow::kPhoneBookPage);
    // F2 belongs to the compose page only: nobody else takes it.
    EXPECT_FALSE(window->RouteCommand(CommandId::kQueueMessage));

    window->PostCommand(CommandId::kSendNow); // F3
    // The command goes through the event queue: nothing has happened yet.
    EXPECT_TRUE(m_sim.messages().empty());
    QueuePage* page = window->queuePage();
    // The posted command is delivered only while events are processed, which this wait does. The
    // message moving to the archive is the sign that it has been sent.
    ASSERT_TRUE(waitUntil([&] { return page->queue().Count(SmsQueue::List::Archive) == 1; }));
    // The worker is left to finish before the simulator's messages and the queue are examined, so
    // the checks do not run alongside it.
    page->worker().Wait();
    ASSERT_EQ(m_sim.messages().size(), 1u);
    EXPECT_TRUE(m_sim.messages().front().ticketValid);
    EXPECT_EQ(page->queue().Count(SmsQueue::List::Queue), 0u);
}

TEST_F(MainWindowTest, StatusBarLinkOpensWithHttpInFront)
{
    std::vector<QUrl> opened;
    // The opener is shared by all status bars, so the earlier one is kept and put back at the end;
    // otherwise later tests would call this one after its captured list is gone. Returning 0 means
    // the link was opened.
    auto previous = MainStatusBar::SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return 0u;
    });
    auto window = startWindow();
    MainStatusBar* bar = window->mainStatusBar();
    bar->SetLink("www.example.org/pagina");
    // Only the left button follows the link; the right one must leave the list empty.
    QTest::mouseClick(bar->pane(0), Qt::RightButton);
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(bar->pane(0), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "http://www.example.org/pagina");
    EXPECT_EQ(bar->Link(), "http://www.example.org/pagina");
    // The scheme is recognised in capitals too: nothing is put in front and the link keeps its
    // spelling.
    bar->SetLink("HTTP://Example.org/");
    QTest::mouseClick(bar->pane(0), Qt::LeftButton);
    EXPECT_EQ(bar->Link(), "HTTP://Example.org/");

    // The home page that cannot be opened says so, with the error code in hexadecimal.
    MainStatusBar::SetUrlOpener([](const QUrl&) { return 0x1fu; });
    ScriptedMessageBox boxes;
    boxes.expect("Impossibile collegarsi. Errore 1f");
    window->RouteCommand(CommandId::kHomePage);
    boxes.verify();
    MainStatusBar::SetUrlOpener(std::move(previous));
}

TEST_F(MainWindowTest, Screenshot)
{
    auto window = startWindow();
    window->counters().charsTyped = 42;
    window->counters().charsLeft = 78;
    window->RefreshCounters();
    window->show();
    // The picture is taken only once the window is really on screen, or it could be blank.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    quillon::test::saveScreenshot(window.get(), "main_window");

    // Puts one message in the queue, so the second picture shows a filled list.
    ASSERT_TRUE(window->HandOver(1, blockOf({"39", "347", "1234567", "Ci vediamo alle 8", "Marrowby"})));
    window->SetActivePage(MainWindow::kQueuePage);
    quillon::test::saveScreenshot(window.get(), "main_window_queue");
}

TEST(PasswordDialog, RefusesAnEmptyPasswordAndKeepsTheDialogOpen)
{
    PasswordDialog dialog;
    dialog.show();
    ScriptedMessageBox boxes;
    auto* ok = dialog.findChild<QPushButton*>(ui::controlName(PasswordDialog::kOkButton));
    ASSERT_NE(ok, nullptr);
    boxes.expect("La password non può essere vuota!");
    QTest::mouseClick(ok, Qt::LeftButton);
    boxes.verify();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.shown().back().title, "Attenzione");

    QTest::keyClicks(dialog.passwordEdit(), "citt");
    dialog.passwordEdit()->insert(QString::fromUtf8("à"));
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    quillon::test::saveScreenshot(&dialog, "password_dialog");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.password(), "citt\xE0");
}

// At start-up the window is not on screen yet: the question is centred on the screen, carries the
// program's icon and names the phonebook it opens.
TEST_F(MainWindowTest, TheStartUpPasswordQuestionIsCentredAndNamesThePhoneBook)
{
    writeProtectedPhoneBook("segreta");
    auto window = makeWindow();
    bool seen = false;
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint off = dialog->frameGeometry().center() - screen.center();
        EXPECT_LE(std::abs(off.x()), 2);
        EXPECT_LE(std::abs(off.y()), 2);
        EXPECT_FALSE(dialog->windowIcon().isNull());
        auto* which = dialog->findChild<QLabel*>("phoneBookName");
        ASSERT_NE(which, nullptr);
        EXPECT_TRUE(which->text().contains("Rubrica.qlx"));
        quillon::test::saveScreenshot(dialog, "password_dialog_startup");
        dialog->reject();
    });
    EXPECT_FALSE(window->Initialize());
    EXPECT_TRUE(seen);
}

TEST(MainWindowModel, PeriodicCheckDecisions)
{
    // Asking whether the machine is online is needed only for the news or "SendJustConnected".
    EXPECT_FALSE(MainWindowModel::TickNeedsConnection(false, false));
    EXPECT_TRUE(MainWindowModel::TickNeedsConnection(true, false));
    EXPECT_TRUE(MainWindowModel::TickNeedsConnection(false, true));

    struct Case
    {
        // The first four fields are what the check knows and the next three what it must decide;
        // the rows below are filled in this order.
        bool newsDue, sendJustConnected, useTimer, connected;
        bool startNews, startSending, knownOnline;
    };
    const Case cases[] = {
        {true, false, false, true, true, false, false},  // news once online
        {true, false, true, false, false, true, false},  // offline: no news, the schedule still sends
        {false, true, false, true, false, true, true},   // online: sends whatever "UseTimer" says
        {false, true, true, false, false, false, false}, // waits for a connection
        {false, false, true, false, false, true, false}, {false, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // In these rows the news starts when it is due and the machine is online. Sending follows
        // the connection when sendJustConnected is set and the timer otherwise: the fourth row has
        // the timer on but does not send, because it is offline.
        const auto d = MainWindowModel::DecideTick(c.newsDue, c.sendJustConnected, c.useTimer, c.connected);
        EXPECT_EQ(d.startNews, c.startNews);
        EXPECT_EQ(d.startSending, c.startSending);
        EXPECT_EQ(d.knownOnline, c.knownOnline);
    }
    // A true first argument outweighs the second: the result is 0, although the same 1 gives 3
    // when the first is false.
    EXPECT_EQ(MainWindowModel::AccessTypeFor(true, 1), 0);
    EXPECT_EQ(MainWindowModel::AccessTypeFor(false, 0), 1);
    EXPECT_EQ(MainWindowModel::AccessTypeFor(false, 1), 3);
}

TEST(MainWindowModel, QuickMessageComesFromTheTemplate)
{
    TempDir dir;
    MainWindowModel model(dir.path(), dir.path());
    model.templateMessage.header = "Avviso";
    model.templateMessage.sender.nome = "Mario";
    MobileNumber number;
    number.intpref = "39";
    number.oppref = "347";
    number.numero = "1234567";
    // The text, recipient, signature and time are passed in; the header and the sender are left to
    // the template. The single time 1000 fills both time fields, so the message is due from the
    // moment it is written.
    SmsRecord sms = model.BuildQuickMessage("testo", number, "firma", 1000);
    EXPECT_EQ(sms.text, "testo");
    EXPECT_EQ(sms.signature, "firma");
    EXPECT_EQ(sms.header, "Avviso");
    EXPECT_EQ(sms.sender.nome, "Mario");
    EXPECT_EQ(sms.recipient.GetFullNumber(), number.GetFullNumber());
    EXPECT_EQ(sms.time, 1000);
    EXPECT_EQ(sms.dueTime, 1000);
}

TEST(MainWindowModel, TheSavedSizeIsFittedInsideTheScreenAndCentred)
{
    const QSize smallest(640, 460);
    const struct
    {
        QSize wanted;
        QRect available;
        QRect expected;
    } cases[] = {
        {{720, 530}, {0, 0, 1280, 1024}, {280, 247, 720, 530}},        // fits: centred
        {{4000, 3000}, {0, 0, 1280, 1000}, {0, 0, 1280, 1000}},        // saved on a bigger screen
        {{4000, 500}, {1920, 24, 1280, 1000}, {1920, 274, 1280, 500}}, // a second monitor, a panel on top
        {{300, 200}, {0, 0, 1280, 1024}, {320, 282, 640, 460}},        // never below the smallest size
        {{800, 600}, {0, 0, 600, 400}, {0, 0, 600, 400}},              // a screen smaller than the smallest
    };
    // For the first case the margins are (1280 - 720) / 2 = 280 and (1024 - 530) / 2 = 247. On the
    // second monitor the screen's own origin is added: 24 + (1000 - 500) / 2 = 274. A size of
    // 300x200 is first raised to 640x460, but the screen has the last word, as the 600x400 case
    // shows.
    for (const auto& c : cases) {
        const QRect got = MainWindowModel::FitOnScreen(c.wanted, smallest, c.available);
        EXPECT_EQ(got, c.expected) << c.wanted.width() << "x" << c.wanted.height();
        EXPECT_TRUE(c.available.contains(got));
    }
}

// A size saved on a larger screen (or at another scale) opens with the whole window, title bar included,
// on the screen.
TEST_F(MainWindowTest, ASavedSizeLargerThanTheScreenOpensInsideIt)
{
    std::string text = readAll(options());
    // "[General]\n" is 10 characters long; it is replaced by itself plus the three window keys, so
    // the other options of the section stay below it. This must happen before the window starts
    // and reads the file.
    text.replace(text.find("[General]\n"), 10,
                 "[General]\nWindowXSize=5000\nWindowYSize=4000\nWindowState=1\n");
    writeAll(options(), text);
    auto window = startWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // frameGeometry includes the title bar and borders, unlike size(). It is read after the window
    // is exposed, because the frame's measures are not known earlier.
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in "
        << available.width() << "x" << available.height();
}
