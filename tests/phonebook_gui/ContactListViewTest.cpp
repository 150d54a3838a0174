/*
 * Runs the phonebook list widget against a real phonebook and checks sorting, type-ahead,
 * selection, hidden columns and column widths. Tests fill the book, build a list over it, show it
 * where geometry matters, and then act through mouse and key events or the list's own methods.
 * Changes to the book reach the list through its model, whose rebuild counter shows when the rows
 * were read again. Columns are named by their logical index throughout, so a column keeps its
 * number when it is moved or hidden.
 */
#include "phonebook/ContactListView.h"
#include "WidgetTest.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

// The defaults give contacts the same number, for tests where only the name matters. SelectContact
// compares the number too, so person("rocco") finds the contact that was added by the same call.
Contact person(std::string nome, std::string cognome = {}, std::string numero = "1234567",
               std::string oppref = "347")
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = std::move(cognome);
    c.oppref = std::move(oppref);
    c.numero = std::move(numero);
    return c;
}

// Reads the displayed text from the model, top row first, so the result shows the sort order and
// doesn't depend on a column being visible or moved.
std::vector<std::string> column(const ContactListView& list, int col)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.model().rowCount(); ++row)
        out.push_back(list.model().index(row, col).data().toString().toStdString());
    return out;
}

// Names come in row order, not in the order in which the rows were selected.
std::vector<std::string> selectedNames(const ContactListView& list)
{
    std::vector<std::string> out;
    for (const Contact* c : list.SelectedContacts())
        out.push_back(c->nome);
    return out;
}

// Takes a logical column and asks the header where it lies now, so it still hits a column that was
// moved. The middle of the section is used because a press near an edge would grab the divider and
// resize instead of sorting. The list must be shown first, to have its sections laid out.
void clickHeader(ContactListView& list, int col)
{
    QHeaderView* header = list.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Sends one key event per letter, so "ro" reaches the list as "r" and then "o", each with its own
// search.
void type(ContactListView& list, const char* letters)
{
    QTest::keyClicks(&list, QString::fromLatin1(letters));
}

class ContactListViewTest : public ::testing::Test
{
protected:
    // Positions, viewport sizes and clicks are only meaningful once the window is exposed and laid
    // out.
    void show(ContactListView& list, int height = 300)
    {
        list.resize(700, height);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Belongs to the fixture and so outlives the lists, which are locals of the tests and refer to
    // it.
    PhoneBook m_book;
};

} // namespace

TEST_F(ContactListViewTest, NewContactLandsAtItsSortedPlaceAndHeaderClicksSortAndReverse)
{
    for (const Contact& c : {person("Mario", "Rossi", "3000"), person("anna", "Verdi", "1000"),
                             person("Zeno", "Bianchi", "2000")})
        m_book.AddContact(c);
    ContactListView list(m_book);
    show(list);
    EXPECT_EQ(list.objectName(), "c1024");
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"anna", "Mario", "Zeno"}));

    // Counts are compared with this starting value, so the test doesn't depend on how many
    // rebuilds the construction needs.
    const int rebuilds = list.model().RebuildCount();
    m_book.AddContact(person("Lucia", "Neri", "0500"));
    EXPECT_EQ(list.model().RebuildCount(), rebuilds + 1);
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"anna", "Lucia", "Mario", "Zeno"}));

    // By surname, then "Nome" twice: ascending, then Z to A.
    clickHeader(list, 2);
    EXPECT_EQ(column(list, 2), (std::vector<std::string>{"Bianchi", "Neri", "Rossi", "Verdi"}));
    clickHeader(list, 1);
    // Selects a row first, so that the check for an empty selection after the click has something
    // to lose.
    list.SelectRow(1);
    clickHeader(list, 1);
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"Zeno", "Mario", "Lucia", "anna"}));
    EXPECT_EQ(list.SelectedCount(), 0) << "a column click deselects every row";

    clickHeader(list, 6);
    EXPECT_EQ(column(list, 6), (std::vector<std::string>{"0500", "1000", "2000", "3000"}));
    EXPECT_TRUE(list.model().Ascending());
    EXPECT_EQ(list.model().RebuildCount(), rebuilds + 1) << "sorting does not rebuild from the phonebook";

    // A moved column still sorts by what it shows.
    list.horizontalHeader()->moveSection(6, 1);
    clickHeader(list, 6);
    EXPECT_EQ(column(list, 6), (std::vector<std::string>{"3000", "2000", "1000", "0500"}));
}

TEST_F(ContactListViewTest, HeaderArrowFollowsTheSortColumnAndOrder)
{
    for (const Contact& c : {person("Mario", "Rossi"), person("Anna", "Verdi")})
        m_book.AddContact(c);
    // The phonebook page's list shows every column, the compose page's only a few.
    for (const bool fewColumns : {false, true}) {
        SCOPED_TRACE(fewColumns ? "compose page's columns" : "every column");
        ContactListView list(m_book);
        if (fewColumns) {
            for (int col : {0, 4, 5, 6, 7, 8})
                list.HideColumn(col);
        }
        show(list);
        const QHeaderView* header = list.horizontalHeader();
        // Compares the header's arrow and the model's sort state with the same expectation, so
        // neither can drift from the other unnoticed.
        auto expectArrow = [&](int col, Qt::SortOrder order, const char* when) {
            EXPECT_TRUE(header->isSortIndicatorShown()) << when;
            EXPECT_EQ(header->sortIndicatorSection(), col) << when;
            EXPECT_EQ(header->sortIndicatorOrder(), order) << when;
            EXPECT_EQ(list.model().SortColumn(), col) << when;
            EXPECT_EQ(list.model().Ascending(), order == Qt::AscendingOrder) << when;
        };
        expectArrow(1, Qt::AscendingOrder, "at start");

        struct Click
        {
            int col;
            Qt::SortOrder order;
            const char* when;
        };
        // A click on a new column starts ascending and a click on the current one flips the order.
        // Going back to column 1 starts ascending again, whatever was clicked in between.
        for (const Click& click : {Click{2, Qt::AscendingOrder, "another column"},
                                   Click{2, Qt::DescendingOrder, "the same column"},
                                   Click{2, Qt::AscendingOrder, "the same column again"},
                                   Click{3, Qt::AscendingOrder, "a third column"},
                                   Click{1, Qt::AscendingOrder, "back to the first"},
                                   Click{1, Qt::DescendingOrder, "the first reversed"}}) {
            clickHeader(list, click.col);
            expectArrow(click.col, click.order, click.when);
        }
        // An order set without a click shows too.
        list.model().SetSort(2, false);
        expectArrow(2, Qt::DescendingOrder, "set by the program");
    }
}

TEST_F(ContactListViewTest, TypeAheadPicksNamesAndResets)
{
    for (const char* name : {"Anna", "Bruno", "Rita", "Roberto", "rocco", "Sara"})
        m_book.AddContact(person(name));
    ContactListView list(m_book);
    show(list);
    list.setFocus();

    // The rows are Anna 0, Bruno 1, Rita 2, Roberto 3, rocco 4, Sara 5. "r" stops at Rita; "ro" no
    // longer fits her, so the search moves on to Roberto.
    type(list, "r");
    EXPECT_EQ(selectedNames(list), std::vector<std::string>{"Rita"});
    type(list, "o");
    EXPECT_EQ(selectedNames(list), std::vector<std::string>{"Roberto"});
    EXPECT_EQ(list.typeAhead().Prefix(), "ro");
    EXPECT_EQ(list.currentIndex().row(), 3) << "the row found has the focus";

    // "rox" finds nothing and neither does "x" alone: the letters are forgotten and nothing stays selected.
    type(list, "x");
    EXPECT_EQ(list.typeAhead().Prefix(), "");
    EXPECT_EQ(list.SelectedCount(), 0);
    type(list, "b");
    EXPECT_EQ(selectedNames(list), std::vector<std::string>{"Bruno"});

    // Any other character forgets the letters too, and selects nothing by itself.
    type(list, "r");
    QTest::keyClick(&list, Qt::Key_1);
    EXPECT_EQ(list.typeAhead().Prefix(), "");
    type(list, "r");
    // Names match in either case, but only lower-case letters are taken as input: the capital
    // empties the prefix that "r" had begun.
    type(list, "R");
    EXPECT_EQ(list.typeAhead().Prefix(), "");

    // From the last "r", a further "r" goes round to the first one.
    list.SelectContact(person("rocco"));
    type(list, "r");
    EXPECT_EQ(selectedNames(list), std::vector<std::string>{"Rita"});
}

TEST_F(ContactListViewTest, TypeAheadFollowsTheDescendingOrder)
{
    for (const char* name : {"Anna", "Rita", "Roberto", "Sara"})
        m_book.AddContact(person(name));
    ContactListView list(m_book);
    show(list);
    clickHeader(list, 1); // Sara, Roberto, Rita, Anna
    list.setFocus();
    type(list, "ro");
    ASSERT_EQ(selectedNames(list), std::vector<std::string>{"Roberto"});
    // Row 1 is Roberto's place from Z to A; in ascending order he would be at row 2.
    EXPECT_EQ(list.NextSelectedRow(-1), 1);
}

TEST_F(ContactListViewTest, TypeAheadBringsAFarRowNearTheMiddle)
{
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // Gives b000 to b149, then m150, then t151 to t299. The only name with "m" is thus at row
        // 150, far outside the first screen.
        std::snprintf(name, sizeof name, "%c%03d", i < 150 ? 'b' : i == 150 ? 'm' : 't', i);
        m_book.AddContact(person(name));
    }
    ContactListView list(m_book);
    show(list, 300);
    list.setFocus();
    type(list, "m");
    ASSERT_EQ(selectedNames(list), std::vector<std::string>{"m150"});
    const int y = list.rowViewportPosition(150);
    const int height = list.viewport()->height();
    // The row must start below the top quarter and end no more than one row height past the lower
    // quarter line, which leaves room for rounding to whole rows.
    EXPECT_GT(y, height / 4);
    EXPECT_LT(y + list.rowHeight(150), height * 3 / 4 + list.rowHeight(150));

    // A rebuild keeps the scroll position.
    const int scrolled = list.verticalScrollBar()->value();
    // Without a real scroll offset the comparison after the rebuild would hold by itself.
    ASSERT_GT(scrolled, 0);
    // "a" sorts before b000, so every other row moves down by one while the scroll value stays.
    m_book.AddContact(person("a"));
    EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);

    // Going round from the bottom only makes the row visible.
    list.scrollToBottom();
    list.DeselectAll();
    // The added contact makes 301 rows, so 300 is the last. No "m" follows it, and the search
    // wraps to m150, now at row 151.
    list.SelectRow(300);
    type(list, "m");
    ASSERT_EQ(selectedNames(list), std::vector<std::string>{"m150"});
    const int found = list.currentIndex().row();
    EXPECT_GE(list.rowViewportPosition(found), 0);
    EXPECT_LE(list.rowViewportPosition(found) + list.rowHeight(found), height);
}

TEST_F(ContactListViewTest, SelectionReadersAndCurrentContact)
{
    ContactListView empty(m_book);
    // With no contacts at all the current contact is an empty one, while access by row gives null.
    EXPECT_EQ(empty.GetCurrentContact().nome, "");
    EXPECT_EQ(empty.GetContactAt(0), nullptr);

    for (const char* name : {"Anna", "Bruno", "Carla", "Dario"})
        m_book.AddContact(person(name, "", std::string(1, name[0])));
    ContactListView list(m_book);
    EXPECT_EQ(list.GetContactAt(-1), nullptr);
    EXPECT_EQ(list.GetContactAt(4), nullptr);
    EXPECT_EQ(list.GetContactAt(2)->nome, "Carla");

    // Without a selection: the first contact of the ascending view, whichever way it is shown.
    list.model().ColumnClicked(1);
    EXPECT_EQ(list.GetCurrentContact().nome, "Anna");
    list.model().ColumnClicked(1);

    // Selected out of order, and with row 2 taken away again, so that rows 1 and 3 remain as two
    // separate ranges. This shows that SelectRow adds to the selection and that the readers work
    // from top to bottom.
    list.SelectRow(3);
    list.SelectRow(1);
    list.SelectRow(2);
    list.selectionModel()->select(list.model().index(2, 0),
                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(list.SelectedCount(), 2);
    // The search starts after the given row: -1 begins at the top, each result is passed in to get
    // the next, and -1 comes back at the end.
    EXPECT_EQ(list.NextSelectedRow(-1), 1);
    EXPECT_EQ(list.NextSelectedRow(1), 3);
    EXPECT_EQ(list.NextSelectedRow(3), -1);
    EXPECT_EQ(selectedNames(list), (std::vector<std::string>{"Bruno", "Dario"}));
    EXPECT_EQ(list.GetCurrentContact().nome, "Bruno");

    // Same number byte for byte, name ignoring case.
    EXPECT_TRUE(list.SelectContact(person("CARLA", "", "C")));
    EXPECT_EQ(selectedNames(list), std::vector<std::string>{"Carla"});
    EXPECT_EQ(list.currentIndex().row(), 2);
    // The name matches but "c" is not "C". A failed search also clears the selection that the
    // previous one made.
    EXPECT_FALSE(list.SelectContact(person("Carla", "", "c")));
    EXPECT_EQ(list.SelectedCount(), 0);

    list.selectAll();
    EXPECT_EQ(list.SelectedCount(), 4);
    list.DeselectAll();
    EXPECT_EQ(list.NextSelectedRow(-1), -1);
}

TEST_F(ContactListViewTest, HiddenColumnsStayClosed)
{
    m_book.AddContact(person("Mario", "Rossi"));
    // The id ends up in the object name; the list built without one in the first test is "c1024".
    ContactListView list(m_book, 1033);
    EXPECT_EQ(list.objectName(), "c1033");
    for (int col : {0, 4, 5, 6, 7, 8})
        list.HideColumn(col);
    show(list);
    QHeaderView* header = list.horizontalHeader();
    for (int col = 0; col < PhoneBookTableModel::kColumns; ++col) {
        const bool visible = col >= 1 && col <= 3;
        EXPECT_EQ(list.IsColumnVisible(col), visible) << col;
        EXPECT_EQ(list.columnWidth(col) > 0, visible) << col;
    }

    // A direct resize must not reopen a hidden column either.
    header->resizeSection(4, 120);
    EXPECT_EQ(list.columnWidth(4), 0);

    // Dragging the divider after "Descrizione", where the hidden columns lie, widens "Descrizione" only.
    const int edge = header->sectionViewportPosition(3) + header->sectionSize(3) - 1;
    const int before = list.columnWidth(3);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, 5));
    QTest::mouseMove(header->viewport(), QPoint(edge + 60, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 60, 5));
    EXPECT_GT(list.columnWidth(3), before);
    for (int col : {0, 4, 5, 6, 7, 8})
        EXPECT_EQ(list.columnWidth(col), 0) << col;

    // The long name makes the rebuild fit the columns again, which must not give the hidden ones a
    // width.
    m_book.AddContact(person("Un nome ben piu lungo di tutti gli altri", "Verdi"));
    for (int col : {0, 4, 5, 6, 7, 8})
        EXPECT_EQ(list.columnWidth(col), 0) << "after a rebuild, column " << col;
}

namespace {

// Counts the cells whose size the view asks for.
class CountingDelegate : public QStyledItemDelegate
{
public:
    // Counts and then returns the normal size, so the measured widths stay the same as without the
    // counter. The method is const in the base class, hence the mutable counter.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++count;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int count = 0;
};

} // namespace

TEST_F(ContactListViewTest, ColumnWidthsFitTitlesAndContentWithoutMeasuringEveryRow)
{
    m_book.AddContact(person("Bartolomeo Maria Giovanni", "Rossi"));
    Contact c = person("Al", "Verdi");
    c.dataNascita = OleDate::fromParts(1970, 3, 5);
    m_book.AddContact(c);
    ContactListView list(m_book);
    show(list);
    QHeaderView* header = list.horizontalHeader();
    const QFontMetrics metrics(list.font());
    // The cell adds margins to the bare text width, so only a lower bound can be checked.
    EXPECT_GE(list.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("Bartolomeo Maria Giovanni")));
    for (int col = 0; col < PhoneBookTableModel::kColumns; ++col)
        EXPECT_GE(list.columnWidth(col), header->sectionSizeHint(col)) << col;

    // A big list: only a sample of the rows is measured.
    PhoneBook::ContactList many;
    for (int i = 0; i < 100000; ++i)
        many.push_back(person("Nome" + std::to_string(i), "Cognome", std::to_string(i)));
    // Set on column 3 only, so the count is cells of one column, that is, rows.
    CountingDelegate counting;
    list.setItemDelegateForColumn(3, &counting);
    m_book.AppendContacts(std::move(many));
    EXPECT_EQ(list.model().rowCount(), 100002);
    EXPECT_GT(counting.count, 0);
    // The limit depends on kMeasuredRows and not on the size of the book; measuring each row would
    // count at least 100002.
    EXPECT_LT(counting.count, 2 * ContactListView::kMeasuredRows);
    // The view doesn't own its delegates. The counter is declared after the list and destroyed
    // before it, so it is detached while both exist.
    list.setItemDelegateForColumn(3, nullptr);
}

namespace {

// When this sum equals the viewport's width, the columns fill the list exactly, with neither a gap
// nor a need to scroll sideways.
int visibleWidth(const ContactListView& list)
{
    int width = 0;
    for (int col = 0; col < PhoneBookTableModel::kColumns; ++col) {
        if (list.IsColumnVisible(col))
            width += list.columnWidth(col);
    }
    return width;
}

} // namespace

TEST_F(ContactListViewTest, LastVisibleColumnTakesTheFreeWidthButNeverLessThanItsContent)
{
    m_book.AddContact(person("Bartolomeo", "Rossi"));
    Contact c = person("Al", "Verdi");
    c.descrizione = "Un cliente di lunga data";
    m_book.AddContact(c);

    // The compose page's list: name, surname and description.
    ContactListView list(m_book, 1033);
    for (int col : {0, 4, 5, 6, 7, 8})
        list.HideColumn(col);
    show(list, 200);
    // At 120 pixels there is no free width to give away, so the widths read next are those of the
    // content alone. They are the reference for the rest of the test.
    list.resize(120, 200);
    const int fittedName = list.columnWidth(1);
    const int fittedSurname = list.columnWidth(2);
    const int fittedDescription = list.columnWidth(3);
    const QFontMetrics metrics(list.font());
    EXPECT_GE(fittedDescription, metrics.horizontalAdvance(QStringLiteral("Un cliente di lunga data")));
    EXPECT_GT(visibleWidth(list), list.viewport()->width()) << "a narrow list scrolls";

    // Goes down as well as up: at 450 the last column has to give back part of what it gained at
    // 700, and the other columns stay as fitted.
    for (int width : {700, 450, 900}) {
        list.resize(width, 200);
        EXPECT_EQ(visibleWidth(list), list.viewport()->width()) << width;
        EXPECT_GT(list.columnWidth(3), fittedDescription) << width;
        EXPECT_EQ(list.columnWidth(1), fittedName) << width;
    }
    list.resize(120, 200);
    EXPECT_EQ(list.columnWidth(3), fittedDescription);

    // Moved in front, the description gives its room back to the surname, now the last column.
    list.resize(700, 200);
    // The visual order becomes 3, 0, 1, 2, which makes the surname the last visible column and the
    // one that takes the free width.
    list.horizontalHeader()->moveSection(list.horizontalHeader()->visualIndex(3), 0);
    EXPECT_EQ(list.columnWidth(3), fittedDescription);
    EXPECT_EQ(visibleWidth(list), list.viewport()->width());
    list.horizontalHeader()->moveSection(0, 3);
    EXPECT_EQ(list.columnWidth(2), fittedSurname);

    // A rebuild fits the columns again and stretches the last one again.
    m_book.AddContact(person("Giovanni Battista", "Neri"));
    EXPECT_GT(list.columnWidth(1), fittedName);
    EXPECT_EQ(visibleWidth(list), list.viewport()->width());

    // The phonebook page's list: every column, "Data di Nascita" last.
    ContactListView all(m_book);
    show(all, 200);
    all.resize(300, 200);
    // None of these contacts has a birth date, so the title decides this width.
    const int fittedBirth = all.columnWidth(8);
    EXPECT_GE(fittedBirth, all.horizontalHeader()->sectionSizeHint(8));
    all.resize(1600, 200);
    EXPECT_EQ(visibleWidth(all), all.viewport()->width());
    EXPECT_GT(all.columnWidth(8), fittedBirth);
    test::saveScreenshot(&list, QStringLiteral("contact_list_compose_columns"));
}
