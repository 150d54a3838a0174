// What a screen reader announces: every control the user reaches with Tab in the main window and in the
// dialogs has a name, and the status bar's counters say what they count.
#include "shell/MainWindow.h"

#include "GatewaySim.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"
#include "compose/ComposePage.h"
#include "compose/SaveTemplateDialog.h"
#include "compose/TemplateStore.h"
#include "contact/Contact.h"
#include "phonebook/ChangePasswordDialog.h"
#include "phonebook/ContactDialog.h"
#include "phonebook/DuplicateContactsDialog.h"
#include "phonebook/PasswordDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/SearchContactsDialog.h"
#include "queue/DeleteOlderDialog.h"
#include "queue/QueuePage.h"
#include "queue/SendWorker.h"
#include "settings/Options.h"
#include "shell/AboutBox.h"
#include "shell/FolderPickerDialog.h"
#include "shell/LoginDialog.h"
#include "shell/MainStatusBar.h"
#include "shell/MarkupLabel.h"
#include "shell/ProfileEditDialog.h"
#include "shell/ProfileSelectDialog.h"
#include "shell/UserList.h"
#include "shell/options/OptionsDialog.h"
#include "shell/options/OptionsForm.h"
#include "widgets/UiText.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::writeAll;

namespace {

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Shown with its window, or would be: a page behind another of a tab widget counts, and so does a
// control that is only disabled.
bool reachable(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// The controls of the window that Tab reaches and that have no name, each as its class and object name.
QStringList unnamedControls(QWidget& window)
{
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A control's inner parts hand the focus on to it; popups are windows of their own.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || widget->window() != &window ||
            !reachable(widget, &window))
            continue;
        if (accessibleName(widget).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
    }
    return unnamed;
}

Contact person(std::string nome, std::string numero)
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = "Rossi";
    c.oppref = "347";
    c.numero = std::move(numero);
    return c;
}

class AccessibleNamesTest : public test::QuietMainWindowTest
{
};

// A window of the program, made the way its command makes it. A new window joins the list here.
struct WindowCase
{
    const char* name;
    std::function<std::unique_ptr<QWidget>(MainWindow&, const TempDir&)> make;
};

const std::vector<const Contact*>& twins()
{
    static const Contact anna = person("Anna", "1111111");
    static const Contact bruno = person("Bruno", "1111111");
    static const std::vector<const Contact*> group{&anna, &bruno};
    return group;
}

const WindowCase kWindows[] = {
    {"contatto", [](MainWindow& w, const TempDir&) { return std::make_unique<ContactDialog>(&w); }},
    {"ricerca", [](MainWindow& w, const TempDir&) { return std::make_unique<SearchContactsDialog>(&w); }},
    {"doppioni",
     [](MainWindow& w, const TempDir&) { return std::make_unique<DuplicateContactsDialog>(twins(), &w); }},
    {"cancella vecchi",
     [](MainWindow& w, const TempDir&) { return std::make_unique<DeleteOlderDialog>(&w); }},
    {"accesso", [](MainWindow& w, const TempDir&) { return std::make_unique<LoginDialog>(&w); }},
    {"password", [](MainWindow& w, const TempDir&) { return std::make_unique<PasswordDialog>(&w); }},
    {"cambio password",
     [](MainWindow& w, const TempDir&) { return std::make_unique<ChangePasswordDialog>("vecchia", &w); }},
    {"profilo",
     [](MainWindow& w, const TempDir& program) {
         static UserList list{program.path()};
         return std::make_unique<ProfileEditDialog>(list.NewProfile(), &w);
     }},
    {"profili",
     [](MainWindow& w, const TempDir& program) {
         static UserList list{program.path()};
         return std::make_unique<ProfileSelectDialog>(list, ProfileSelection::Mode::Manage,
                                                      std::vector<std::string>{"default", "Mario"},
                                                      program.path(), &w);
     }},
    {"cartella",
     [](MainWindow& w, const TempDir& program) {
         return std::make_unique<FolderPickerDialog>(QStringLiteral("Cartella"), QStringLiteral("Scegli"),
                                                     QString::fromStdString(program.path()), &w);
     }},
    {"opzioni",
     [](MainWindow& w, const TempDir& program) {
         return std::make_unique<OptionsDialog>(OptionsForm::From(w.options()), program.path(), w.phoneBook(),
                                                Contact(), &w);
     }},
    {"salva modello",
     [](MainWindow& w, const TempDir&) {
         return std::make_unique<SaveTemplateDialog>(MessageTemplate{"Ciao", "Testo", "Mario"}, &w);
     }},
    {"info", [](MainWindow& w, const TempDir&) { return std::make_unique<AboutBox>("a", "b", 3, &w); }},
};

} // namespace

TEST_F(AccessibleNamesTest, EveryControlTabReachesHasAName)
{
    EXPECT_EQ(unnamedControls(*m_window).join(QStringLiteral(", ")).toStdString(), "") << "main window";
    for (const WindowCase& c : kWindows) {
        std::unique_ptr<QWidget> window = c.make(*m_window, m_program);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.name;
        EXPECT_EQ(unnamedControls(*window).join(QStringLiteral(", ")).toStdString(), "") << c.name;
    }
}

// Fields that share one label are told apart by their own names: the compose page's "Numero: +" names
// none of the three fields of the number.
TEST_F(AccessibleNamesTest, FieldsSharingALabelHaveTheirOwnNames)
{
    const std::pair<int, const char*> composeFields[] = {
        {ComposePage::kTemporaryIntpref, "Prefisso internazionale"},
        {ComposePage::kTemporaryOppref, "Prefisso operatore"},
        {ComposePage::kTemporaryNumero, "Numero"},
    };
    for (const auto& [id, name] : composeFields)
        EXPECT_EQ(accessibleName(test::control<QWidget>(*m_window, id)), QString::fromUtf8(name)) << id;
}

// The counters show bare numbers; their names are what their tooltips say they count.
TEST_F(AccessibleNamesTest, StatusBarCountersSayWhatTheyCount)
{
    MainStatusBar* bar = m_window->mainStatusBar();
    for (int pane = 1; pane < MainStatusBar::kPaneCount; ++pane) {
        auto* label = bar->findChild<QLabel*>(QStringLiteral("pane%1").arg(pane));
        ASSERT_NE(label, nullptr) << pane;
        EXPECT_EQ(accessibleName(label), ui::text(MainStatusBar::kFirstCounterTip + pane - 1)) << pane;
    }
}

// The about box paints its text: a screen reader reads it from the label's name.
TEST_F(AccessibleNamesTest, TheAboutBoxTextIsReadable)
{
    AboutBox box("http://esempio.it", "http://quillon.it", 1234, m_window.get());
    const QString text = box.markupLabel()->document().plainText().simplified();
    ASSERT_TRUE(text.contains(QStringLiteral("1234"))) << text.toStdString();
    EXPECT_EQ(accessibleName(box.markupLabel()), text);
}

// An editable combo box is still called by its label once it holds text: assistive tools read its
// label, then what it holds, never the text in place of the label.
TEST_F(AccessibleNamesTest, EditableComboBoxesKeepTheirLabelOnceTyped)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<QWidget*> all{m_window.get()};
    for (const WindowCase& c : kWindows) {
        windows.push_back(c.make(*m_window, m_program));
        windows.back()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.back().get())) << c.name;
        all.push_back(windows.back().get());
    }
    int seen = 0;
    for (QWidget* window : all) {
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            if (!combo->isEditable())
                continue;
            ++seen;
            const QString before = accessibleName(combo);
            SCOPED_TRACE(QStringLiteral("%1 %2 \"%3\"")
                             .arg(window->objectName(), combo->objectName(), before)
                             .toStdString());
            EXPECT_FALSE(before.trimmed().isEmpty());
            combo->lineEdit()->setText(QStringLiteral("Testo scritto"));
            EXPECT_EQ(accessibleName(combo), before);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo);
            EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Testo scritto"));
        }
    }
    EXPECT_GT(seen, 0) << "no editable combo box found";
}
