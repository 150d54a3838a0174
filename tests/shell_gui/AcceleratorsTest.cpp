// Alt and a letter reach one thing in a window: no accelerator letter is used twice among the menu bar's
// titles and the controls a person sees at one time (the main window with each of its pages, the
// dialogs with each of their tabs).
#include "shell/MainWindow.h"

#include "GatewaySim.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "compose/SaveTemplateDialog.h"
#include "compose/TemplateStore.h"
#include "phonebook/ChangePasswordDialog.h"
#include "phonebook/ContactDialog.h"
#include "phonebook/DuplicateContactsDialog.h"
#include "phonebook/DuplicateFinder.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneImportDialog.h"
#include "phonebook/SearchContactsDialog.h"
#include "queue/DeleteOlderDialog.h"
#include "queue/QueuePage.h"
#include "shell/AboutBox.h"
#include "shell/FolderPickerDialog.h"
#include "shell/LoginDialog.h"
#include "shell/ProfileEditDialog.h"
#include "shell/UserProfile.h"
#include "shell/options/OptionsDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

// The accelerator of a text, in lower case ("&&" is a plain ampersand); none when it has none.
std::optional<QChar> acceleratorOf(const QString& text)
{
    // Stops one short of the end, so a single & as the last character has no letter after it and
    // yields none, as does an empty text.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            // Steps over the second & of the pair. Without this, "Sale && &Pepe" would read that &
            // together with the blank after it and report a blank as the accelerator.
            ++i;
            continue;
        }
        // The first real marker decides. Lower case makes "&Configura" and "&c" meet under one
        // key, since Alt takes no notice of case.
        return text[i + 1].toLower();
    }
    return std::nullopt;
}

// Every accelerator a person can use in the window as it stands, with the texts that carry it: the
// enabled titles of its menu bar, and the visible buttons, labels, group titles and tabs.
std::map<QChar, QStringList> accelerators(QWidget& window)
{
    // A text is added once for each control that carries it, so two buttons with the same caption
    // give a list of two and count as a clash.
    std::map<QChar, QStringList> found;
    const auto add = [&](const QString& text) {
        if (const auto key = acceleratorOf(text))
            found[*key].append(text);
    };
    for (QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        // Only the titles on the bar itself. The entries inside a menu are left out, as their
        // letters work only while that menu is open.
        for (QAction* title : bar->actions())
            if (title->isVisible() && title->isEnabled())
                add(title->text());
    }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Controls on a tab or page that is not in front are not visible, so the result depends on
        // what the caller has brought forward. Unlike menu titles, disabled controls are still
        // counted.
        if (!w->isVisible())
            continue;
        // Labels are included because a label's letter moves the focus to its buddy. For a tab bar
        // every title counts, whichever tab is in front, since each can be reached from there.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        else if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
    }
    return found;
}

void expectUnique(QWidget& window, const std::string& where)
{
    for (const auto& [key, texts] : accelerators(window)) {
        // EXPECT and not ASSERT, so that one run reports all clashes in the window, each with the
        // texts that share the letter.
        EXPECT_EQ(texts.size(), 1) << where << ": Alt+" << QString(key).toStdString() << " is taken by \""
                                   << texts.join(QStringLiteral("\", \"")).toStdString() << "\"";
    }
}

// Each tab of the window's tab widgets in turn; a picture of each for a person to look at.
void expectUniqueOnEveryTab(QWidget& window, const std::string& where, const QString& picture)
{
    const QList<QTabWidget*> tabWidgets = window.findChildren<QTabWidget*>();
    // A window without tabs is checked once, as it stands, and its picture gets no number at the
    // end.
    if (tabWidgets.isEmpty()) {
        expectUnique(window, where);
        test::saveScreenshot(&window, picture);
        return;
    }
    for (QTabWidget* tabs : tabWidgets) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Lets the change of tab take effect before visibility is read and the picture is
            // taken.
            QApplication::processEvents();
            expectUnique(window, where + " > " + tabs->tabText(i).toStdString());
            test::saveScreenshot(&window, picture + QStringLiteral("-%1").arg(i));
        }
    }
}

// GoogleTest builds a new fixture for every test, so each one has its own gateway simulator,
// program folder and data folder.
class AcceleratorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator has to be running before writeInstallation is given it. If it does not
        // start, the test body is not run.
        ASSERT_TRUE(m_sim.start());
        test::writeInstallation(m_program, m_sim);
        writeAll(m_data.file("options.ini"), test::kQuietOptions);
    }

    GatewaySim m_sim;
    TempDir m_program;
    TempDir m_data;
};

} // namespace

TEST(AcceleratorOf, ReadsTheLetterAfterTheAmpersand)
{
    EXPECT_EQ(acceleratorOf(QStringLiteral("&Configura")), QChar(u'c'));
    EXPECT_EQ(acceleratorOf(QStringLiteral("Invia/&accoda")), QChar(u'a'));
    EXPECT_EQ(acceleratorOf(QStringLiteral("Sale && &Pepe")), QChar(u'p'));
    EXPECT_EQ(acceleratorOf(QStringLiteral("Stop!")), std::nullopt);
    EXPECT_EQ(acceleratorOf(QStringLiteral("R&&S")), std::nullopt);
}

// The main window with each page in front: the menu titles enabled for that page and the page's controls.
TEST_F(AcceleratorsTest, EachPageOfTheMainWindowUsesEveryLetterOnce)
{
    MainWindow window(test::startIn(m_program, m_data));
    ASSERT_TRUE(window.Initialize());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int page : {MainWindow::kComposePage, MainWindow::kQueuePage, MainWindow::kPhoneBookPage}) {
        // Changing the page alters both the visible controls and the menu titles that are enabled,
        // so the letters are collected anew for each page.
        window.SetActivePage(page);
        QApplication::processEvents();
        expectUnique(window, "main window, page " + std::to_string(page));
        test::saveScreenshot(&window, QStringLiteral("main-window-page-%1").arg(page));
    }
    // Lets the queue page's worker finish before the window and the fixture's folders go away. The
    // test allows for a window that has no queue page.
    if (window.queuePage())
        window.queuePage()->worker().Wait();
}

TEST_F(AcceleratorsTest, EachDialogUsesEveryLetterOnce)
{
    PhoneBook book;
    Contact anna;
    anna.nome = "Anna";
    anna.oppref = "347";
    anna.numero = "1111111";
    // Copied before the surname is set: the two contacts share name and number and differ only in
    // surname, which gives the duplicates dialog something to show.
    Contact anna2 = anna;
    anna2.cognome = "Bianchi";
    book.AddContact(anna);
    UserProfile profile;
    profile.name = "Mario";
    profile.dataFolder = m_data.path();
    // The group holds pointers to the two local contacts, so they must outlive the dialog made
    // from it.
    const DuplicateFinder::Group group{&anna, &anna2};

    // The list holds functions that make the dialogs, not the dialogs themselves, so only one
    // exists at a time. They capture the locals above by reference and must run before this test
    // returns.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {"Configurazione",
         [&] { return std::make_unique<OptionsDialog>(OptionsForm{}, m_program.path(), book, Contact{}); }},
        {"Login e Password", [] { return std::make_unique<LoginDialog>(); }},
        {"Contatto", [] { return std::make_unique<ContactDialog>(); }},
        {"Cerca contatti", [] { return std::make_unique<SearchContactsDialog>(); }},
        {"Numeri duplicati", [&] { return std::make_unique<DuplicateContactsDialog>(group); }},
        {"Password", [] { return std::make_unique<PasswordDialog>(); }},
        {"Cambia password", [] { return std::make_unique<ChangePasswordDialog>("segreto"); }},
        {"Importa da cellulare",
         [] { return std::make_unique<PhoneImportDialog>(std::vector<std::string>{}); }},
        {"Elimina messaggi precedenti", [] { return std::make_unique<DeleteOlderDialog>(); }},
        {"Salva modello", [] { return std::make_unique<SaveTemplateDialog>(MessageTemplate{}); }},
        {"Profilo", [&] { return std::make_unique<ProfileEditDialog>(profile); }},
        {"Cartella",
         [&] {
             return std::make_unique<FolderPickerDialog>(QStringLiteral("Cartella"), QStringLiteral("Scegli"),
                                                         QString::fromStdString(m_data.path()));
         }},
        {"Informazioni",
         [] { return std::make_unique<AboutBox>("https://example.org", "https://example.org", 0); }},
    };
    int number = 0;
    for (const auto& [name, make] : dialogs) {
        // The pointer belongs to this turn of the loop: the dialog is destroyed before the next
        // one is made and cannot cover it or take its focus.
        std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << name;
        // Pictures are numbered by position in the list, from 1, so moving an entry renames them.
        // A dialog with tabs adds the tab's index, as in "accelerators-dialog-1-0".
        expectUniqueOnEveryTab(*dialog, name, QStringLiteral("accelerators-dialog-%1").arg(++number));
    }
}
