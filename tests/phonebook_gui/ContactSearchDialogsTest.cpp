/*
 * Tests the contact search and the search for duplicate numbers, first as dialogs and then as
 * whole commands working on a list. The commands open their dialogs modally, so tests install a
 * runner that receives the dialog, operates its controls and returns in place of a user. What the
 * dialog then reports is applied to the selection or to the phonebook, and the tests compare the
 * contacts by name. Most command tests use a plain table over the phonebook's model; the last one
 * repeats both searches on the real contact list.
 */
#include "phonebook/ContactListView.h"
#include "phonebook/ContactSearchCommand.h"
#include "phonebook/DuplicateContactsDialog.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"
#include "phonebook/SearchContactsDialog.h"
#include "widgets/UiText.h"

#include "ScriptedMessageBox.h"
#include "WidgetTest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace quillon;
using quillon::test::saveScreenshot;
using quillon::test::ScriptedMessageBox;

namespace {

using Names = std::set<std::string>;

// Finds a control by the object name made from its id. A missing one is reported with that id, and
// the caller still receives the null pointer, since EXPECT doesn't stop the test.
template <typename W = QPushButton> W* child(QWidget* parent, int id)
{
    W* widget = parent->findChild<W*>(ui::controlName(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

QStringList items(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// On its circle: a radio button takes clicks on its circle and its text only.
void clickRadio(QWidget* parent, int id)
{
    auto* radio = child<QRadioButton>(parent, id);
    // The circle sits at the left and is about as wide as the button is high, so half the height
    // in both directions lands on it. The centre of a wide button could miss both circle and text.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->height() / 2, radio->height() / 2));
}

// Types over the text of an editable list and leaves it with Tab (the window must be active).
void typeInto(QComboBox* combo, const QString& text)
{
    combo->setFocus();
    combo->lineEdit()->selectAll();
    // Empties the field first, so the typed text stands alone and isn't appended to an old choice.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
}

// Year 0 gives a contact without a birth date. The name doubles as the number, so contacts with
// different names are never duplicates of each other.
Contact person(const std::string& nome, int year = 0, int month = 1, int day = 1)
{
    Contact c;
    c.nome = nome;
    c.cognome = "Cognome " + nome;
    c.intpref = "39";
    c.oppref = "340";
    c.numero = nome;
    c.dataNascita = year ? OleDate::fromParts(year, month, day) : OleDate{};
    return c;
}

// Leaves out the rest of the contact: two of these form a duplicate group when both oppref and
// numero agree, whatever their names.
Contact number(const std::string& nome, const std::string& oppref, const std::string& numero)
{
    Contact c;
    c.nome = nome;
    c.intpref = "39";
    c.oppref = oppref;
    c.numero = numero;
    return c;
}

// A runner installed for one scope.
template <typename Dialog> class RunnerScope
{
public:
    // SetRunner hands back the runner it replaces. Keeping it lets the destructor restore it, so
    // scopes can be nested and a test that stops early leaves nothing installed for the next.
    explicit RunnerScope(typename Dialog::Runner runner) : m_previous(Dialog::SetRunner(std::move(runner))) {}
    ~RunnerScope() { Dialog::SetRunner(std::move(m_previous)); }

private:
    typename Dialog::Runner m_previous;
};
using SearchRunner = RunnerScope<SearchContactsDialog>;
using SelectRunner = RunnerScope<DuplicateContactsDialog>;

// A phonebook shown in a plain multi-selection table over the phonebook's own model.
class ListFixture : public ::testing::Test
{
protected:
    // Whole rows and multiple selection are what the selection modes and the checks through
    // selectedRows() rely on.
    void SetUp() override
    {
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setModel(&model);
        view.resize(600, 300);
    }

    void add(const Contact& c) { book.AddContact(c); }

    // Looks the row up each time, because it changes with the sort order and with every rebuild. A
    // name that isn't there fails the test and gives -1.
    int rowOf(const std::string& nome) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.GetContactAt(row)->nome == nome)
                return row;
        }
        ADD_FAILURE() << nome << " not in the list";
        return -1;
    }

    // Replaces the selection. Rows are found by name, so the same case works in ascending and
    // descending order.
    void select(const Names& names)
    {
        view.clearSelection();
        for (const std::string& nome : names)
            view.selectionModel()->select(model.index(rowOf(nome), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // A set, so the comparison doesn't depend on the order of rows or of selection.
    Names selected() const
    {
        Names names;
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            names.insert(model.GetContactAt(index.row())->nome);
        return names;
    }

    // The contact that has the focus, which is separate from the selection; an empty string when
    // there is none.
    std::string current() const
    {
        const Contact* c = model.GetContactAt(view.currentIndex().row());
        return c ? c->nome : std::string();
    }

    // The order of declaration matters: the model refers to the book and the view to the model,
    // and members are destroyed in reverse.
    PhoneBook book;
    PhoneBookTableModel model{book};
    QTableView view;
};

// Fills dialog 239 through its controls and presses "Cerca".
struct Search
{
    int field;
    int condition;
    QString text;
    QDate date;
    int mode;

    // The steps follow the dialog's own dependencies. Choosing a field refills the conditions, so
    // the condition must come second; it also swaps the text for the date picker, so the dialog
    // must be shown for isVisible() to tell which one to fill. The mode is an offset from the
    // first radio button's id. The result is true only if the button with id 1 accepted the
    // dialog.
    bool operator()(SearchContactsDialog& dialog) const
    {
        dialog.show();
        dialog.fieldList()->setCurrentIndex(field);
        dialog.conditionList()->setCurrentIndex(condition);
        if (dialog.textEdit()->isVisible())
            QTest::keyClicks(dialog.textEdit(), text);
        else
            dialog.datePicker()->setDate(date);
        clickRadio(&dialog, SearchContactsDialog::kFirstMode + mode);
        QTest::mouseClick(child(&dialog, 1), Qt::LeftButton);
        return dialog.result() == QDialog::Accepted;
    }
};

} // namespace

TEST(SearchContactsDialogTest, FieldChoiceRefillsConditionsAndSwapsTextAndDate)
{
    SearchContactsDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Cerca i contatti...");
    QComboBox* field = dialog.fieldList();
    QComboBox* condition = dialog.conditionList();
    EXPECT_EQ(items(field), QStringList({"il nome", "il cognome", "la descrizione", "la data di nascita"}));
    EXPECT_EQ(field->currentIndex(), -1);
    EXPECT_EQ(field->currentText(), "");
    // Before a field is chosen the list holds one empty line, and search() still reports the
    // condition as -1.
    EXPECT_EQ(items(condition), QStringList({""}));
    EXPECT_TRUE(dialog.textEdit()->isVisible());
    EXPECT_FALSE(dialog.datePicker()->isVisible());
    EXPECT_EQ(dialog.datePicker()->date(), QDate::currentDate());
    EXPECT_TRUE(child<QRadioButton>(&dialog, 1198)->isChecked());
    ContactSearch initial = dialog.search();
    EXPECT_EQ(initial.field, -1);
    EXPECT_EQ(initial.condition, -1);
    EXPECT_EQ(initial.mode, ContactSearch::IgnoreSelection);

    const QStringList textConditions = {"sia uguale a",
                                        "sia maggiore di",
                                        "sia maggiore o uguale a",
                                        "sia minore di",
                                        "sia minore o uguale a",
                                        "sia diverso da",
                                        "contenga",
                                        "inizi per"};
    field->setCurrentIndex(3);
    // A date offers the first five conditions of the text list, without "diverso da", "contenga"
    // and "inizi per". As the shared ones come first, an index means the same in both lists.
    EXPECT_EQ(items(condition), textConditions.mid(0, 5));
    EXPECT_EQ(condition->currentIndex(), 0);
    EXPECT_FALSE(dialog.textEdit()->isVisible());
    EXPECT_TRUE(dialog.datePicker()->isVisible());
    saveScreenshot(&dialog, QStringLiteral("search_contacts_date"));

    // Leaves the fifth condition chosen before the field changes, to show that refilling starts
    // again at the first one.
    condition->setCurrentIndex(4);
    field->setCurrentIndex(1);
    EXPECT_EQ(items(condition), textConditions);
    EXPECT_EQ(condition->currentIndex(), 0);
    EXPECT_TRUE(dialog.textEdit()->isVisible());
    EXPECT_FALSE(dialog.datePicker()->isVisible());

    // The lists are editable: a typed field is taken by its name, ignoring case; a text that names no
    // field chooses the first one. A typed condition counts when it names one.
    typeInto(field, QStringLiteral("LA DATA DI NASCITA"));
    EXPECT_EQ(field->currentIndex(), 3);
    EXPECT_EQ(field->currentText(), "la data di nascita");
    EXPECT_EQ(condition->count(), 5);
    EXPECT_TRUE(dialog.datePicker()->isVisible());
    // An unknown field falls back to "il nome", and its eight text conditions come with it.
    typeInto(field, QStringLiteral("il telefono"));
    EXPECT_EQ(field->currentIndex(), 0);
    EXPECT_EQ(field->currentText(), "il nome");
    EXPECT_EQ(condition->count(), 8);
    typeInto(condition, QStringLiteral("CONTENGA"));
    EXPECT_EQ(dialog.search().condition, ContactSearch::Contains);
    // Unlike an unknown field, an unknown condition isn't replaced by a default: it is reported as
    // -1, and a search with -1 matches nothing.
    typeInto(condition, QStringLiteral("somigli a"));
    EXPECT_EQ(dialog.search().condition, -1);

    condition->setCurrentIndex(7);
    dialog.textEdit()->setText(QStringLiteral("Niccolò"));
    clickRadio(&dialog, 1200);
    // Set while the picker is hidden behind the text field. search() passes both on, and the field
    // decides which one counts.
    dialog.datePicker()->setDate(QDate(1970, 1, 1));
    const ContactSearch s = dialog.search();
    EXPECT_EQ(s.field, ContactSearch::Nome);
    EXPECT_EQ(s.condition, ContactSearch::BeginsWith);
    EXPECT_EQ(s.text, "Niccol\xF2");
    EXPECT_EQ(s.mode, ContactSearch::WithinSelection);
    EXPECT_EQ(s.date.format("%d-%m-%Y"), "01-01-1970");
    saveScreenshot(&dialog, QStringLiteral("search_contacts"));
}

TEST(SearchContactsDialogTest, AskGivesTheSearchOnCercaAndNothingOnCancella)
{
    {
        // The braces end this runner's life before the next one is installed.
        SearchRunner runner(Search{ContactSearch::Cognome, ContactSearch::Contains, "oss", {}, 1});
        const std::optional<ContactSearch> s = SearchContactsDialog::Ask(nullptr);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->field, ContactSearch::Cognome);
        EXPECT_EQ(s->condition, ContactSearch::Contains);
        EXPECT_EQ(s->text, "oss");
        EXPECT_EQ(s->mode, ContactSearch::AddToSelection);
    }
    SearchRunner runner([](SearchContactsDialog& dialog) {
        dialog.show();
        dialog.fieldList()->setCurrentIndex(0);
        // Id 2 is "Cancella". A field is already chosen by then, so the empty result comes from
        // the button and not from an empty form.
        QTest::mouseClick(child(&dialog, 2), Qt::LeftButton);
        return dialog.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(SearchContactsDialog::Ask(nullptr));
}

class ContactSearchFlowTest : public ListFixture
{
protected:
    // Tommaso is the one without a birth date. "Emma" and "Tommaso" contain "ma" but don't begin
    // with it, which tells the two conditions apart.
    void SetUp() override
    {
        ListFixture::SetUp();
        add(person("Mario", 1965, 3, 10));
        add(person("Manuela", 1980, 7, 1));
        add(person("Tommaso"));
        add(person("Emma", 1969, 12, 31));
        add(person("Luigi", 1970, 1, 1));
        add(person("Anna", 2001, 5, 5));
    }
};

TEST_F(ContactSearchFlowTest, ModesCombineWithTheSelection)
{
    // Luigi's birth date. "Less" must leave him out and take Emma, born one day earlier; Tommaso's
    // missing date counts as 0 and is therefore earlier too.
    const QDate y1970(1970, 1, 1);
    struct Case
    {
        const char* what;
        Names before;
        Search search;
        Names after;
    };
    const Case cases[] = {
        {"ignore: only the names beginning with ma",
         {"Luigi", "Anna"},
         {ContactSearch::Nome, ContactSearch::BeginsWith, "ma", {}, ContactSearch::IgnoreSelection},
         {"Mario", "Manuela"}},
        {"add: the rows already selected stay",
         {"Luigi"},
         {ContactSearch::Nome, ContactSearch::BeginsWith, "MA", {}, ContactSearch::AddToSelection},
         {"Luigi", "Mario", "Manuela"}},
        {"within: the selection narrows to the matches",
         {"Mario", "Luigi", "Tommaso"},
         {ContactSearch::Nome, ContactSearch::Contains, "ma", {}, ContactSearch::WithinSelection},
         {"Mario", "Tommaso"}},
        {"remove: only the selected rows that match lose their selection",
         {"Mario", "Luigi", "Emma"},
         {ContactSearch::Nome, ContactSearch::BeginsWith, "ma", {}, ContactSearch::RemoveFromSelection},
         {"Luigi", "Emma"}},
        {"before 1970, with the contact without a birth date",
         {"Anna"},
         {ContactSearch::DataNascita, ContactSearch::Less, {}, y1970, ContactSearch::IgnoreSelection},
         {"Mario", "Emma", "Tommaso"}},
        {"no condition chosen: nothing matches",
         {"Anna"},
         {ContactSearch::Nome, -1, "ma", {}, ContactSearch::IgnoreSelection},
         {}},
    };
    // Each case runs in both orders, since the rows of the same contacts differ while the selected
    // names must not.
    for (bool ascending : {true, false}) {
        model.SetSort(1, ascending);
        for (const Case& k : cases) {
            select(k.before);
            SearchRunner runner(k.search);
            // True means that a search was made, not that it found something: the case without a
            // condition returns true as well.
            EXPECT_TRUE(RunContactSearch(nullptr, model, view));
            EXPECT_EQ(selected(), k.after) << k.what << (ascending ? "" : " (descending)");
        }
    }
}

TEST_F(ContactSearchFlowTest, FocusGoesToTheLastRowFoundAndTheFirstIsShown)
{
    // The names run from "Zeno 1000" to "Zeno 1299", so "zeno 12" finds the hundred from 1200 to
    // 1299.
    for (int i = 0; i < 300; ++i)
        add(person("Zeno " + std::to_string(1000 + i)));
    view.show();
    // Too low for a hundred rows. The first row found and the focused last one can't both be in
    // view, so the check on the first one means something.
    view.resize(400, 200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Confirms the ascending order that the first half of the test assumes.
    ASSERT_EQ(rowOf("Anna"), 0);

    SearchRunner runner(Search{ContactSearch::Nome, ContactSearch::BeginsWith, "zeno 12", {}, 0});
    EXPECT_TRUE(RunContactSearch(nullptr, model, view));
    EXPECT_EQ(selected().size(), 100u);
    EXPECT_EQ(current(), "Zeno 1299");
    // The first row found is in view.
    const QRect first = view.visualRect(model.index(rowOf("Zeno 1200"), 0));
    EXPECT_TRUE(view.viewport()->rect().contains(first)) << first.y();

    // Searching in reverse order: position order decides the focus, so it lands on the same contact.
    model.SetSort(1, false);
    // The runner is still installed and fills in the same search. "Zeno 1299" is now the top row
    // of the matches, yet it gets the focus again.
    EXPECT_TRUE(RunContactSearch(nullptr, model, view));
    EXPECT_EQ(current(), "Zeno 1299");
    EXPECT_EQ(view.selectionModel()->selection().size(), 1) << "one range for the run of rows";
}

TEST_F(ContactSearchFlowTest, CancellaChangesNothing)
{
    select({"Luigi", "Anna"});
    SearchRunner runner([](SearchContactsDialog& dialog) {
        dialog.fieldList()->setCurrentIndex(0);
        dialog.reject();
        return false;
    });
    // False tells the caller that no search took place, and the selection made above must be
    // intact.
    EXPECT_FALSE(RunContactSearch(nullptr, model, view));
    EXPECT_EQ(selected(), (Names{"Luigi", "Anna"}));
}

TEST(SelectContactsDialogTest, ShowsTheGroupAndReportsTheChoice)
{
    Contact a = number("Mario", "347", "1234567");
    a.cognome = "Rossi";
    a.descrizione = "ufficio";
    a.email = "mario.rossi@example.org";
    Contact b = number("Maria", "347", "1234567");
    Contact c = number("Niccolò", "347", "1234567");
    c.nome = "Niccol\xF2";
    // Holds pointers, so the three contacts must outlive every dialog built from the group.
    const DuplicateFinder::Group group = {&a, &b, &c};

    struct Case
    {
        int button;
        std::vector<int> rows;
        DuplicateFinder::Choice choice;
    };
    const Case cases[] = {
        {DuplicateContactsDialog::kRemoveSelected, {0, 2}, DuplicateFinder::RemoveSelected},
        {DuplicateContactsDialog::kKeepSelected, {1}, DuplicateFinder::KeepSelected},
        {DuplicateContactsDialog::kKeepAll, {1}, DuplicateFinder::KeepAll},
    };
    for (const Case& k : cases) {
        // A new dialog for each case, because pressing a button ends the dialog and settles its
        // choice.
        DuplicateContactsDialog dialog(group);
        dialog.show();
        QTableWidget* list = child<QTableWidget>(&dialog, 1000);
        ASSERT_EQ(list, dialog.list());
        EXPECT_EQ(dialog.windowTitle(), "Seleziona i contatti...");
        QStringList titles;
        for (int column = 0; column < list->columnCount(); ++column)
            titles << list->horizontalHeaderItem(column)->text();
        EXPECT_EQ(titles, QStringList({"Nome", "Cognome", "Descrizione", "Int.", "Op.", "Numero", "Email"}));
        ASSERT_EQ(list->rowCount(), 3);
        EXPECT_EQ(list->item(0, 6)->text(), "mario.rossi@example.org");
        EXPECT_EQ(list->item(2, 0)->text(), QStringLiteral("Niccolò"));
        EXPECT_EQ(list->item(1, 5)->text(), "1234567");
        // Every column at least as wide as its title and its content.
        for (int column = 0; column < list->columnCount(); ++column)
            EXPECT_GE(list->columnWidth(column), list->horizontalHeader()->sectionSizeHint(column)) << column;
        EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());

        for (int row : k.rows) {
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            // Control adds the row to those already selected; a plain click would leave only the
            // last, and the case {0, 2} needs both.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
        if (k.button == DuplicateContactsDialog::kKeepSelected)
            saveScreenshot(&dialog, QStringLiteral("select_contacts"));
        QTest::mouseClick(child(&dialog, k.button), Qt::LeftButton);
        EXPECT_EQ(dialog.choice(), k.choice) << k.button;
        // One flag per row of the group: rows {0, 2} give 1, 0, 1. The flags report the selection
        // as it stands, even for "keep all", where the choice makes them irrelevant.
        std::vector<char> flags(3, 0);
        for (int row : k.rows)
            flags[static_cast<size_t>(row)] = 1;
        EXPECT_EQ(dialog.selectedFlags(), flags) << k.button;
    }

    // Closing the dialog keeps everything, whatever is selected.
    DuplicateContactsDialog dialog(group);
    // Selects everything so that a wrong default would show: only the buttons may lead to a
    // removal.
    dialog.list()->selectAll();
    dialog.reject();
    EXPECT_EQ(dialog.choice(), DuplicateFinder::KeepAll);
}

class DuplicateSearchTest : public ListFixture
{
protected:
    // What each dialog showed: the names of its rows.
    std::vector<std::vector<std::string>> shown;
};

TEST_F(DuplicateSearchTest, WalksEveryGroupAndRebuildsOnceAtTheEnd)
{
    for (const Contact& c :
         {number("a1", "347", "1234567"), number("b1", "333", "7654321"), number("solo", "340", "1"),
          number("a2", "347", "1234567"), number("b2", "333", "7654321"), number("a3", "347", "1234567")})
        add(c);
    view.show();
    // Taken before the search, since the model must keep both its count and its rows until the
    // last group is done.
    const int rebuilds = model.RebuildCount();
    const int rows = model.rowCount();

    SelectRunner runner([&](DuplicateContactsDialog& dialog) {
        // Adds the entry first, so the size of the list is the number of the dialog now open.
        shown.emplace_back();
        for (int row = 0; row < dialog.list()->rowCount(); ++row)
            shown.back().push_back(ui::fromQt(dialog.list()->item(row, 0)->text()));
        if (shown.size() == 1) {
            // "Mantieni i contatti selezionati" with nothing selected drops the whole group.
            QTest::mouseClick(child(&dialog, DuplicateContactsDialog::kKeepSelected), Qt::LeftButton);
            return;
        }
        // The first group is gone from the phonebook, the list not yet rebuilt: its rows read nothing,
        // and drawing the list reads nothing of them either.
        EXPECT_EQ(model.RebuildCount(), rebuilds);
        EXPECT_EQ(model.rowCount(), rows);
        int empty = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.GetContactAt(row))
                continue;
            ++empty;
            for (int column = 0; column < model.columnCount(); ++column) {
                EXPECT_FALSE(model.data(model.index(row, column)).isValid());
                EXPECT_FALSE(model.data(model.index(row, column), Qt::ToolTipRole).isValid());
            }
        }
        // The two are b1 and b2, dropped by the first dialog. The a group is still complete at
        // this point.
        EXPECT_EQ(empty, 2);
        // Paints the view while two of its rows have no contact behind them.
        EXPECT_FALSE(view.grab().isNull());
        dialog.list()->selectRow(1);
        QTest::mouseClick(child(&dialog, DuplicateContactsDialog::kRemoveSelected), Qt::LeftButton);
    });
    RunDuplicateSearch(nullptr, book, model, view);

    // Two dialogs in number order; the second is the group of the last contacts in number order.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(Names(shown[0].begin(), shown[0].end()), (Names{"b1", "b2"}));
    EXPECT_EQ(Names(shown[1].begin(), shown[1].end()), (Names{"a1", "a2", "a3"}));
    Names left;
    for (const Contact& c : book.Contacts())
        left.insert(c.nome);
    Names expected = {"solo", "a1", "a2", "a3"};
    // Row 1 of the second dialog was removed. Its name is read from what the dialog showed,
    // because the order within a group isn't fixed by this test.
    expected.erase(shown[1][1]);
    EXPECT_EQ(left, expected);
    // The phonebook's notifications are held back during the walk, which is how several removals
    // end in a single rebuild. They must be on again afterwards, or the list would miss later
    // changes.
    EXPECT_FALSE(book.NotificationsSuspended());
    EXPECT_EQ(model.RebuildCount(), rebuilds + 1);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(DuplicateSearchTest, KeepingEverythingRemovesNothing)
{
    add(number("x1", "347", "1"));
    add(number("x2", "347", "1"));
    // Nothing is removed, so the count has to stay exactly the same, without even a final rebuild.
    const int rebuilds = model.RebuildCount();
    SelectRunner runner([&](DuplicateContactsDialog& dialog) {
        dialog.list()->selectAll();
        dialog.reject();
    });
    RunDuplicateSearch(nullptr, book, model, view);
    EXPECT_EQ(book.Count(), 2u);
    EXPECT_EQ(model.RebuildCount(), rebuilds);
}

TEST_F(DuplicateSearchTest, NoRepeatedNumberSaysSo)
{
    // Near misses on both parts: x and y differ in the last digit of numero, x and z share numero
    // but not oppref. Neither pair may count as a duplicate.
    add(number("x", "347", "1234567"));
    add(number("y", "347", "1234568"));
    add(number("z", "333", "1234567"));
    // Here the runner is a trap: opening any group dialog fails the test.
    SelectRunner runner([&](DuplicateContactsDialog&) { ADD_FAILURE() << "no group expected"; });
    ScriptedMessageBox box;
    // The expected text is set before the command runs, and verify() checks afterwards that it was
    // really shown.
    box.expect("Nessun contatto duplicato trovato.");
    RunDuplicateSearch(nullptr, book, model, view);
    box.verify();
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].title, "Ricerca dei contatti duplicati");
    EXPECT_EQ(box.shown()[0].icon, MessageBox::Icon::Information);
    EXPECT_EQ(box.shown()[0].buttons, MessageBox::Buttons::Ok);
    EXPECT_EQ(book.Count(), 3u);
}

// The phonebook list itself: the search selects its rows, and while the group dialogs are up it draws
// and reads nothing of the contacts already removed.
TEST(PhoneBookListSearchTest, SearchAndDuplicatesThroughTheList)
{
    PhoneBook book;
    // Two pairs share a number: Manuela with Marta bis under 333, Emma with Zoe under 340. Mario
    // is alone.
    for (const Contact& c :
         {number("Mario", "347", "1"), number("Manuela", "333", "2"), number("Emma", "340", "3"),
          number("Marta bis", "333", "2"), number("Zoe", "340", "3")})
        book.AddContact(c);
    ContactListView list(book);
    list.resize(600, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    {
        SearchRunner runner(Search{ContactSearch::Nome, ContactSearch::BeginsWith, "ma", {}, 0});
        // The overload that takes the contact list itself instead of a model and a view.
        EXPECT_TRUE(RunContactSearch(nullptr, list));
    }
    Names found;
    for (const Contact* c : list.SelectedContacts())
        found.insert(c->nome);
    // Emma contains "ma" but doesn't begin with it, so she stays out.
    EXPECT_EQ(found, (Names{"Mario", "Manuela", "Marta bis"}));

    PhoneBookTableModel& model = list.model();
    const int rebuilds = model.RebuildCount();
    int dialogs = 0;
    SelectRunner runner([&](DuplicateContactsDialog& dialog) {
        // The first dialog removes one contact of its pair. The second presses no button and
        // leaves with the default choice, so its pair is kept and four of the five contacts
        // remain.
        if (++dialogs == 1) {
            dialog.list()->selectRow(0);
            QTest::mouseClick(child(&dialog, DuplicateContactsDialog::kRemoveSelected), Qt::LeftButton);
            return;
        }
        int gone = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (list.GetContactAt(row))
                continue;
            ++gone;
            for (int column = 0; column < model.columnCount(); ++column) {
                // The sort role is included because sorting reads through it. The casts bring the
                // values of different enum types to one type for the list.
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), PhoneBookTableModel::OrderRole})
                    EXPECT_FALSE(model.data(model.index(row, column), role).isValid());
            }
        }
        EXPECT_EQ(gone, 1);
        // repaint() draws at once and not on a later event, so the list is painted while the
        // removed contact's row is still there.
        list.repaint();
        EXPECT_FALSE(list.grab().isNull());
        EXPECT_EQ(model.RebuildCount(), rebuilds);
    });
    RunDuplicateSearch(nullptr, book, list);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(book.Count(), 4u);
    EXPECT_EQ(model.RebuildCount(), rebuilds + 1);
    EXPECT_EQ(model.rowCount(), 4);
}
