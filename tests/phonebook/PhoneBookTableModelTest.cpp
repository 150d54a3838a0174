/*
 * Checks how the table model turns the phonebook's contacts into sorted rows and keeps them in
 * step with changes. Each test puts a PhoneBookTableModel on the fixture's phonebook, changes the
 * sort or the contacts, and reads the cells back through the Qt model interface. RebuildCount()
 * shows when a model sorts anew: on a change at once, or a single time after suspended
 * notifications resume. Rows refer to contacts by pointer, so removed contacts must be recognised
 * until the next rebuild.
 */
#include "phonebook/PhoneBookTableModel.h"

#include "phonebook/PhoneBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

Contact contact(std::string nome, std::string cognome, std::string numero = "1234567")
{
    Contact c;
    c.nome = std::move(nome);
    c.cognome = std::move(cognome);
    c.oppref = "347";
    c.numero = std::move(numero);
    return c;
}

class PhoneBookTableModelTest : public ::testing::Test
{
protected:
    // The values are mixed so that sorting by name, surname or number gives three different
    // orders. Lower-case "anna" comes before "Mario" only if case is ignored, since 'a' has a
    // higher code than 'M'.
    void SetUp() override
    {
        m_book.AddContact(contact("Mario", "Rossi", "3"));
        m_book.AddContact(contact("anna", "Verdi", "1"));
        m_book.AddContact(contact("Zeno", "Bianchi", "2"));
    }

    // Reads one column from top to bottom through data(), so the tests see what a view would show.
    std::vector<std::string> column(const PhoneBookTableModel& model, int col) const
    {
        std::vector<std::string> out;
        for (int r = 0; r < model.rowCount(); ++r)
            out.push_back(model.data(model.index(r, col)).toString().toStdString());
        return out;
    }

    PhoneBook m_book;
};

} // namespace

// A new model sorts by column 1, ascending. The added contact causes one rebuild, and the model
// needs no call from the test to show it in place.
TEST_F(PhoneBookTableModelTest, SortsByNameAndPlacesNewContactsAtTheirSortedPlace)
{
    PhoneBookTableModel model(m_book);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 9);
    EXPECT_EQ(column(model, 1), (std::vector<std::string>{"anna", "Mario", "Zeno"}));
    const int before = model.RebuildCount();
    m_book.AddContact(contact("Lucia", "Neri"));
    EXPECT_EQ(model.RebuildCount(), before + 1);
    EXPECT_EQ(column(model, 1), (std::vector<std::string>{"anna", "Lucia", "Mario", "Zeno"}));
}

// Clicking the current sort column reverses it; clicking another one sorts by that column and
// starts ascending again, even after a descending sort.
TEST_F(PhoneBookTableModelTest, ColumnClicksFlipOrSwitchColumns)
{
    PhoneBookTableModel model(m_book);
    model.ColumnClicked(1);
    EXPECT_FALSE(model.Ascending());
    EXPECT_EQ(column(model, 1), (std::vector<std::string>{"Zeno", "Mario", "anna"}));
    EXPECT_EQ(model.GetContactAt(0)->nome, "Zeno");
    // Row 3 is one past the end; like -1 it gives null.
    EXPECT_EQ(model.GetContactAt(3), nullptr);
    EXPECT_EQ(model.GetContactAt(-1), nullptr);
    model.ColumnClicked(6);
    EXPECT_TRUE(model.Ascending());
    EXPECT_EQ(column(model, 6), (std::vector<std::string>{"1", "2", "3"}));
}

// Four contacts share the number "0". A stable sort with the comparison turned round would leave
// these ties in their old order, so the test compares pointers: with seven rows, descending row 0
// must be ascending row 6, and so on through the ties.
TEST_F(PhoneBookTableModelTest, DescendingIsTheExactReverseWithTies)
{
    for (const char* name : {"a", "b", "c", "d"})
        m_book.AddContact(contact(name, "Same", "0"));
    PhoneBookTableModel model(m_book);
    model.SetSort(6, true);
    std::vector<const Contact*> ascending;
    for (int r = 0; r < model.rowCount(); ++r)
        ascending.push_back(model.GetContactAt(r));
    model.ColumnClicked(6);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.GetContactAt(r), ascending[ascending.size() - 1 - static_cast<size_t>(r)]);
}

TEST_F(PhoneBookTableModelTest, HeadersAlignmentTooltipsAndDates)
{
    Contact c = contact(std::string(60, 'n'), std::string(30, 'c'));
    // The literal is split because 'c' is a hex digit: written together, \xECc would be read as
    // one escape.
    c.descrizione = "uff\xEC"
                    "cio";
    m_book.AddContact(c);
    Contact born = contact("Bea", "Neri");
    born.dataNascita = OleDate::fromParts(1965, 3, 5);
    m_book.AddContact(born);
    PhoneBookTableModel model(m_book);
    EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString(), "Data di Nascita");
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "Int.");
    // The mask drops the vertical part of the alignment.
    EXPECT_EQ(model.data(model.index(0, 8), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);

    // Sorted by name the rows are anna, Bea, Mario, the long name and Zeno, so Bea is row 1 and
    // the long name row 3. Contacts without a birth date show an empty cell.
    EXPECT_EQ(column(model, 8), (std::vector<std::string>{"", "05-03-1965", "", "", ""}));
    const QString tip = model.data(model.index(3, 5), Qt::ToolTipRole).toString();
    // 60 letters, a space and 30 letters already make 91 characters, so the tooltip is cut to 80.
    EXPECT_EQ(tip.size(), 80);
    EXPECT_TRUE(tip.startsWith(QString(60, 'n')));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::ToolTipRole).toString(), "Bea Neri, +39-347-1234567");
    EXPECT_EQ(model.data(model.index(3, 0), PhoneBookTableModel::OrderRole).toInt(), 1);
}

TEST_F(PhoneBookTableModelTest, SuspendedChangesRebuildOnceAndRemovedRowsAreNotRead)
{
    PhoneBookTableModel model(m_book);
    const int before = model.RebuildCount();
    m_book.SuspendNotifications();
    const Contact* first = model.GetContactAt(0);
    m_book.RemoveAt(m_book.FindNode(first));
    // Rows do not move while notifications are suspended: row 1 is still Mario although row 0 has
    // been removed.
    m_book.RemoveAt(m_book.FindNode(model.GetContactAt(1)));
    EXPECT_EQ(model.RebuildCount(), before);
    EXPECT_EQ(model.rowCount(), 3);
    // The stale row must be recognised without reading the deleted contact, and its cells must be
    // invalid.
    EXPECT_EQ(model.GetContactAt(0), nullptr);
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    EXPECT_NE(model.GetContactAt(2), nullptr);
    m_book.ResumeNotifications();
    EXPECT_EQ(model.RebuildCount(), before + 1);
    EXPECT_EQ(column(model, 1), (std::vector<std::string>{"Zeno"}));
}

// The start-up builds the lists while the phonebook loads with notifications suspended: a list made
// after the load does not sort 100,000 contacts a second time when they resume, one made before does.
TEST_F(PhoneBookTableModelTest, AListMadeAfterTheChangesIsNotRebuiltWhenNotificationsResume)
{
    PhoneBookTableModel before(m_book);
    m_book.SuspendNotifications();
    m_book.AddContact(contact("Bruno", "Neri"));
    PhoneBookTableModel after(m_book);
    // Counted while still suspended: the first model has not seen Bruno yet, the second has sorted
    // him in from the start.
    const int beforeCount = before.RebuildCount();
    const int afterCount = after.RebuildCount();
    m_book.ResumeNotifications();
    EXPECT_EQ(before.RebuildCount(), beforeCount + 1);
    EXPECT_EQ(after.RebuildCount(), afterCount);
    EXPECT_EQ(column(after, 1), column(before, 1));
    // Skipping that one rebuild must not cut the second model off from later changes.
    m_book.AddContact(contact("Carla", "Blu"));
    EXPECT_EQ(after.RebuildCount(), afterCount + 1);
}

// The lists share one sorted order per change and column: each must still show its own column's order
// after every kind of change, an edit that moves a contact included.
TEST_F(PhoneBookTableModelTest, ListsSharingTheSortedOrderFollowEveryChange)
{
    PhoneBookTableModel byName(m_book);
    PhoneBookTableModel bySurname(m_book);
    bySurname.SetSort(2, true);
    PhoneBookTableModel alsoByName(m_book);
    EXPECT_EQ(column(bySurname, 2), (std::vector<std::string>{"Bianchi", "Rossi", "Verdi"}));

    // The edit turns Zeno Bianchi into Aldo Zanna, who moves from last to first by name and from
    // first to last by surname, so an order left over from before the edit would show in both
    // columns.
    m_book.SetContactEditor([](Contact& c) {
        c.nome = "Aldo";
        c.cognome = "Zanna";
        return true;
    });
    const Contact* zeno = byName.GetContactAt(2);
    ASSERT_TRUE(m_book.EditContact(m_book.FindNode(zeno)));
    for (const PhoneBookTableModel* model : {&byName, &alsoByName})
        EXPECT_EQ(column(*model, 1), (std::vector<std::string>{"Aldo", "anna", "Mario"}));
    EXPECT_EQ(column(bySurname, 2), (std::vector<std::string>{"Rossi", "Verdi", "Zanna"}));

    m_book.RemoveAt(m_book.FindNode(byName.GetContactAt(1)));
    EXPECT_EQ(column(alsoByName, 1), (std::vector<std::string>{"Aldo", "Mario"}));
    EXPECT_EQ(column(bySurname, 2), (std::vector<std::string>{"Rossi", "Zanna"}));
    // Changing the column must switch to the order of the other lists, not re-use the surname
    // order.
    bySurname.SetSort(1, true);
    EXPECT_EQ(column(bySurname, 1), column(byName, 1));
}
