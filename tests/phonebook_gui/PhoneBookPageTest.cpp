/*
 * Drives a PhoneBookPage over a PhoneBook of five contacts with commands, a key press and mouse
 * clicks, then checks the book, the list view and the clipboard. The fixture fills m_book before a
 * test builds its page on it. The contact dialog is replaced by a runner that reads its answer
 * from m_script and records there what it was opened with, so a test sets the script, sends the
 * command and then inspects both. Message boxes are answered by a ScriptedMessageBox that lives in
 * the scope of the command it serves.
 */
#include "phonebook/PhoneBookPage.h"
#include "ScriptedMessageBox.h"
#include "WidgetTest.h"
#include "phonebook/ContactDialog.h"
#include "phonebook/ContactListView.h"
#include "phonebook/PhoneBook.h"
#include "widgets/CommandIds.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;
using Answer = MessageBox::Answer;

namespace {

// Fields not set here keep Contact's defaults. The copy test relies on that for the country
// prefix: "39", "347" and "1111111" make up "+393471111111".
Contact person(std::string nome, std::string cognome, std::string numero, uint32_t ordine = 1)
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = std::move(cognome);
    c.oppref = "347";
    c.numero = std::move(numero);
    c.ordine = ordine;
    return c;
}

// The contact dialog as a test answers it: records what it was opened with, returns a fixed answer.
struct DialogScript
{
    // Returned as it stands when surname is not set. Left empty it means a cancelled dialog, which
    // is the state at the start of a test.
    std::optional<Contact> answer;
    // When set, OK with the contact given and this surname, parts from the last to the first.
    std::optional<std::string> surname;
    QString title;
    Contact initial;
    // Counts cancelled runs too, so a zero proves that the dialog never came up.
    int opened = 0;
};

class PhoneBookPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests address contacts by row and expect this order until a column is clicked: row 0 is
        // Anna, row 1 Bruno, row 2 Carla. Reordering or inserting names here shifts what they
        // select.
        for (const Contact& c : {person("Anna", "Verdi", "1111111"), person("Bruno", "Neri", "2222222"),
                                 person("Carla", "Bianchi", "3333333"), person("Dario", "Rossi", "1234567"),
                                 person("Elena", "Gialli", "5555555")})
            m_book.AddContact(c);
        // Cleared after the additions, so a test that later finds the flag set knows the page's
        // command set it.
        m_book.SetModified(false);
        // The lambda captures this fixture, so it must not stay installed after the test. TearDown
        // puts back the runner kept here.
        m_previousRunner =
            ContactDialog::SetRunner([this](QWidget*, const QString& title, const Contact& initial) {
                ++m_script.opened;
                m_script.title = title;
                m_script.initial = initial;
                if (!m_script.surname)
                    return m_script.answer;
                // Starting from the contact received keeps its other fields, so the stored result
                // shows which contact the page passed in.
                Contact edited = initial;
                edited.cognome = *m_script.surname;
                // person() gives 1 by default, so a 0 found in the book shows that this field was
                // stored along with the surname.
                edited.ordine = 0;
                return std::optional<Contact>(edited);
            });
    }
    void TearDown() override { ContactDialog::SetRunner(std::move(m_previousRunner)); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Contact& c : m_book.Contacts())
            out.push_back(c.nome);
        // Sorted so that comparisons do not depend on the order in which the book keeps its
        // contacts.
        std::sort(out.begin(), out.end());
        return out;
    }

    PhoneBook m_book;
    DialogScript m_script;
    ContactDialog::Runner m_previousRunner;
};

} // namespace

// The two rounds share one selection. After the No, the three rows must still be selected, or the
// second question would not count 3 contacts.
TEST_F(PhoneBookPageTest, DeletingSelectedContactsAsksWithTheCountAndRebuildsOnce)
{
    PhoneBookPage page(m_book);
    ContactListView& list = page.list();
    ASSERT_EQ(list.objectName(), "c1024");
    for (int row : {0, 2, 4})
        list.SelectRow(row);
    // Taken after selecting and before the first command, so the final check allows one rebuild
    // for three removals and none for the refused question.
    const int rebuilds = list.model().RebuildCount();
    {
        test::ScriptedMessageBox box;
        box.expect("Sei sicuro di voler eliminare 3 contatti?", Answer::No);
        EXPECT_TRUE(page.HandleCommand(CommandId::kDeleteContacts));
        box.verify();
        EXPECT_EQ(box.shown().at(0).title, "Attenzione");
        EXPECT_EQ(box.shown().at(0).buttons, MessageBox::Buttons::YesNo);
    }
    EXPECT_EQ(m_book.Count(), 5u);
    {
        test::ScriptedMessageBox box;
        box.expect("eliminare 3 contatti", Answer::Yes);
        // The key goes to the list, not to HandleCommand, and must still lead to the page's
        // question and deletion.
        QTest::keyClick(&list, Qt::Key_Delete);
        box.verify();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Bruno", "Dario"}));
    EXPECT_EQ(list.model().RebuildCount(), rebuilds + 1);
    EXPECT_EQ(list.SelectedCount(), 0);
    EXPECT_TRUE(m_book.IsModified());
}

// HandleCommand returns true even with nothing to act on: the command counts as handled, and the
// user gets an error box.
TEST_F(PhoneBookPageTest, CommandsWithoutSelectionSayNoContactIsSelected)
{
    PhoneBookPage page(m_book);
    // Gives the clipboard a known text, so that finding it empty afterwards proves a copy command
    // cleared it.
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    for (int command : {CommandId::kEditContact, CommandId::kDeleteContacts, CommandId::kCopyNumber,
                        CommandId::kCopyFullNumber}) {
        // A fresh box for each command makes at(0) that command's own message.
        test::ScriptedMessageBox box;
        box.expect("Non è stato selezionato nessun contatto dalla rubrica");
        EXPECT_TRUE(page.HandleCommand(command));
        box.verify();
        EXPECT_EQ(box.shown().at(0).title, "Errore") << command;
        EXPECT_EQ(box.shown().at(0).icon, MessageBox::Icon::Error) << command;
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "") << "the copy commands empty the clipboard first";
    EXPECT_EQ(m_script.opened, 0);
    EXPECT_EQ(m_book.Count(), 5u);
}

TEST_F(PhoneBookPageTest, CopiesTheNumberOrTheFullNumber)
{
    PhoneBookPage page(m_book);
    // The stored contact is Dario Rossi, while the one given has no surname, so the match must not
    // depend on the surname.
    ASSERT_TRUE(page.list().SelectContact(person("Dario", "", "1234567")));
    // Adds row 0 to the selection after row 3. Anna's number is then copied, so position in the
    // list decides, not the order of selecting.
    page.list().SelectRow(0);
    EXPECT_TRUE(page.HandleCommand(CommandId::kCopyFullNumber));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "+393471111111") << "the first selected row counts";
    // Has to replace the selection: if row 0 stayed selected, Anna's number would be copied again.
    page.list().SelectContact(person("Dario", "", "1234567"));
    EXPECT_TRUE(page.HandleCommand(CommandId::kCopyFullNumber));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "+393471234567");
    EXPECT_TRUE(page.HandleCommand(CommandId::kCopyNumber));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1234567");
}

TEST_F(PhoneBookPageTest, AddsAContactThroughTheDialog)
{
    PhoneBookPage page(m_book);
    page.list().model().ColumnClicked(2); // by surname
    // The script has no answer yet, so this run is a cancel and must leave both the count and the
    // modified flag alone.
    EXPECT_TRUE(page.HandleCommand(CommandId::kAddContact));
    EXPECT_EQ(m_script.title, "Aggiungi un contatto");
    EXPECT_EQ(m_script.initial.intpref, "39");
    EXPECT_EQ(m_script.initial.ordine, 1u);
    EXPECT_EQ(m_script.initial.dataNascita.value, 0.0) << "no birth date until one is given";
    EXPECT_EQ(m_book.Count(), 5u) << "cancelled";
    EXPECT_FALSE(m_book.IsModified());

    m_script.answer = person("Franco", "Conti", "6666666");
    EXPECT_TRUE(page.HandleCommand(CommandId::kAddContact));
    EXPECT_EQ(m_book.Count(), 6u);
    // By surname the list now reads Bianchi, Conti, Gialli, Neri, Rossi, Verdi, which puts the new
    // contact at row 1.
    EXPECT_EQ(page.list().GetContactAt(1)->cognome, "Conti") << "shown at its sorted place";
}

TEST_F(PhoneBookPageTest, EditsTheFirstSelectedContact)
{
    PhoneBookPage page(m_book);
    page.resize(600, 300);
    page.show();
    // The double click further down needs cell positions from a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ContactListView& list = page.list();
    // Row 3 is selected before row 1, so getting Bruno shows that the topmost selected row is
    // edited.
    list.SelectRow(3);
    list.SelectRow(1);
    EXPECT_TRUE(page.HandleCommand(CommandId::kEditContact));
    EXPECT_EQ(m_script.title, "Modifica contatto");
    EXPECT_EQ(m_script.initial.nome, "Bruno");
    EXPECT_FALSE(m_book.IsModified()) << "cancelled";

    // From here on the runner accepts each edit, for the command and for the double click alike.
    m_script.surname = "Neretti";
    EXPECT_TRUE(page.HandleCommand(CommandId::kEditContact));
    EXPECT_TRUE(m_book.IsModified());
    // A double click edits the row clicked.
    const QRect cell = list.visualRect(list.model().index(2, 1));
    // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to the
    // list itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(m_script.initial.nome, "Carla");
    // One cancelled command, one accepted command and the double click make three; the single
    // click opened nothing.
    EXPECT_EQ(m_script.opened, 3);

    std::vector<std::string> edited;
    for (const Contact& c : m_book.Contacts()) {
        if (c.cognome == "Neretti" && c.ordine == 0)
            edited.push_back(c.nome);
    }
    std::sort(edited.begin(), edited.end());
    // Bruno was changed by the command and Carla by the double click. With the count still 5, an
    // edit replaces the contact and does not add a second one.
    EXPECT_EQ(edited, (std::vector<std::string>{"Bruno", "Carla"}));
    EXPECT_EQ(m_book.Count(), 5u);
}

TEST_F(PhoneBookPageTest, SelectAllDeleteAllAndInformation)
{
    PhoneBookPage page(m_book);
    EXPECT_TRUE(page.HandleCommand(CommandId::kSelectAllContacts));
    EXPECT_EQ(page.list().SelectedCount(), 5);
    {
        test::ScriptedMessageBox box;
        box.expect("La rubrica contiene 5 contatti");
        EXPECT_TRUE(page.HandleCommand(CommandId::kPhoneBookInformation));
        box.verify();
        EXPECT_EQ(box.shown().at(0).title, "Informazioni sulla rubrica");
        EXPECT_EQ(box.shown().at(0).icon, MessageBox::Icon::Information);
    }
    {
        test::ScriptedMessageBox box;
        // The answers are used in order: the first command is refused and leaves all 5 contacts,
        // the second empties the book.
        box.expect("Sei sicuro di voler eliminare 5 contatti?", Answer::No);
        box.expect("Sei sicuro di voler eliminare 5 contatti?", Answer::Yes);
        EXPECT_TRUE(page.HandleCommand(CommandId::kEmptyPhoneBook));
        EXPECT_EQ(m_book.Count(), 5u);
        EXPECT_TRUE(page.HandleCommand(CommandId::kEmptyPhoneBook));
        box.verify();
        EXPECT_EQ(box.shown().at(1).icon, MessageBox::Icon::Warning);
    }
    EXPECT_EQ(m_book.Count(), 0u);
    EXPECT_EQ(page.list().model().rowCount(), 0);
    EXPECT_FALSE(page.HandleCommand(32788)) << "the phonebook file commands belong to the main window";
}

TEST_F(PhoneBookPageTest, DuplicateSearchRunsOnThePagesList)
{
    PhoneBookPage page(m_book);
    test::ScriptedMessageBox box;
    // The fixture's contacts differ in name and number, so the search has nothing to report.
    box.expect("Nessun contatto duplicato trovato.");
    EXPECT_TRUE(page.HandleCommand(CommandId::kFindDuplicates));
    box.verify();
}

TEST_F(PhoneBookPageTest, ContextMenuOffersTheListCommands)
{
    PhoneBookPage page(m_book);
    // The test owns the menu. Declared after the page, it is destroyed before it, so a parent link
    // to the page cannot lead to a second delete.
    std::unique_ptr<QMenu> menu(page.CreateContextMenu(&page));
    QStringList items;
    // Turning each action into "text=name" and each separator into "-" lets one comparison cover
    // order, wording and ids.
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text() + "=" + action->objectName());
    EXPECT_EQ(items,
              (QStringList{"Aggiungi contatto=m32797", "Modifica contatto=m32799", "Elimina contatto=m32798",
                           "-", "Copia numero=m32814", "Copia prefisso e numero=m32815", "-",
                           "Seleziona tutti i contatti=m32809", "Svuota la rubrica=m32791"}));
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // The object name must carry the same number as the action's data, for example m32797
            // with 32797.
            EXPECT_EQ(action->objectName(), QStringLiteral("m%1").arg(action->data().toInt()));
        }
    }
}

TEST_F(PhoneBookPageTest, Screenshots)
{
    m_book.RemoveAll();
    const char* const nomi[] = {"Mario",  "Luca",    "Giulia",  "Francesca", "Paolo",      "Chiara", "Andrea",
                                "Sara",   "Marco",   "Elena",   "Roberto",   "Silvia",     "Davide", "Anna",
                                "Matteo", "Alessia", "Stefano", "Valentina", "Niccol\xF2", "Laura"};
    const char* const cognomi[] = {"Rossi",    "Bianchi", "Romano",   "Colombo", "Ricci",
                                   "Marino",   "Greco",   "Bruno",    "Gallo",   "Conti",
                                   "De Luca",  "Costa",   "Giordano", "Mancini", "Rizzo",
                                   "Lombardi", "Moretti", "Barbieri", "Fontana", "Santoro"};
    for (int i = 0; i < 20; ++i) {
        // The numbers run from 1000000 to 1000000 + 19 * 7919 = 1150461, so they all have seven
        // digits and none repeats.
        Contact c = person(nomi[i], cognomi[i], std::to_string(1000000 + i * 7919), i % 3 == 0 ? 0 : 1);
        c.oppref = i % 4 == 0 ? "02" : "34" + std::to_string(i % 10);
        // i = 2, 7, 12 and 17 get no birth date. The others stay valid because the day never
        // passes 20: i = 19 gives 20 August 1988.
        if (i % 5 != 2)
            c.dataNascita = OleDate::fromParts(1950 + i * 2, 1 + i % 12, 1 + i);
        if (i % 4 == 1)
            c.descrizione = "ufficio";
        if (i % 3 == 1)
            c.email = std::string(nomi[i]) + "@example.org";
        m_book.AddContact(c);
    }
    PhoneBookPage page(m_book);
    page.resize(820, 440);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.list().model().ColumnClicked(2);
    // Selected after sorting, so rows 3 and 4 are counted in surname order.
    page.list().SelectRow(3);
    page.list().SelectRow(4);
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("phonebook_page"));

    std::unique_ptr<QMenu> menu(page.CreateContextMenu(&page));
    // popup() returns at once, where exec() would block until the menu closed and no picture could
    // be taken.
    menu->popup(page.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    test::saveScreenshot(menu.get(), QStringLiteral("phonebook_context_menu"));
    menu->close();
}
