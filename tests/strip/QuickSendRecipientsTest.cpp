/*
 * Checks the list model behind the recipient drop-down: its row texts, their order, and the link
 * between a row and its contact. Rebuild fills the list from a phonebook, and its rows point at
 * that book's own contacts. The tests therefore rebuild after each change to the book before they
 * read the list again. ToolTipFor needs no list and is checked on contacts alone first.
 */
#include "strip/QuickSendRecipients.h"

#include "phonebook/PhoneBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

Contact contact(const std::string& nome, const std::string& cognome, const std::string& descrizione,
                const std::string& numero)
{
    // The international prefix keeps its default, which shows up as +39 in the tooltip texts
    // below.
    Contact c;
    c.nome = nome;
    c.cognome = cognome;
    c.descrizione = descrizione;
    c.oppref = "347";
    c.numero = numero;
    return c;
}

std::vector<std::string> shown(const QuickSendRecipients& list)
{
    std::vector<std::string> rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows.push_back(list.index(row).data().toString().toStdString());
    return rows;
}

// The drop-down's order is that of the texts it shows, ignoring case: a name that is the start of a
// longer one comes first, and equal names and surnames are told apart by their description.
TEST(QuickSendRecipientsTest, ListsEveryContactByItsShortTextInOrderAndKnowsWhichContactARowIs)
{
    PhoneBook book;
    book.AddContact(contact("anna", "Verdi", "", "1000001"));
    book.AddContact(contact("Luca", "Bianchi", "casa", "1000004"));
    book.AddContact(contact("Annamaria", "", "", "1000003"));
    book.AddContact(contact("Luca", "Bianchi", "lavoro", "1000002"));
    book.AddContact(contact("Beppe", "", "bar", "1000005"));

    QuickSendRecipients list;
    list.Rebuild(book);
    EXPECT_EQ(shown(list), (std::vector<std::string>{"anna Verdi", "Annamaria", "Beppe (bar)",
                                                     "Luca Bianchi (casa)", "Luca Bianchi (lavoro)"}));
    for (int row = 0; row < list.rowCount(); ++row) {
        const Contact* c = list.ContactAt(row);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetShortText(), shown(list)[static_cast<size_t>(row)]);
        EXPECT_NE(book.FindNode(c), book.End()) << "a row points into the phonebook itself";
        EXPECT_EQ(list.RowOf(c), row);
    }
    EXPECT_EQ(list.ContactAt(-1), nullptr);
    // The row count is one past the last row, so it gives null just as -1 does.
    EXPECT_EQ(list.ContactAt(list.rowCount()), nullptr);
}

TEST(QuickSendRecipientsTest, ARebuildFollowsContactsAddedRemovedAndRenamed)
{
    PhoneBook book;
    book.AddContact(contact("Carla", "", "", "1"));
    const PhoneBook::Node dario = book.AddContact(contact("Dario", "", "", "2"));
    QuickSendRecipients list;
    list.Rebuild(book);
    const Contact* before = &*dario;
    ASSERT_EQ(list.RowOf(before), 1);

    // Dario held row 1. Once he is gone and Bruno is added, the rebuilt list puts Bruno before
    // Carla, which moves Carla to row 1.
    book.RemoveAt(dario);
    book.AddContact(contact("Bruno", "", "", "3"));
    list.Rebuild(book);
    EXPECT_EQ(shown(list), (std::vector<std::string>{"Bruno", "Carla"}));

    // A contact edited in place shows its new text, in its new place.
    book.SetContactEditor([](Contact& c) {
        // The editor stands in for a dialog: it changes the contact it is given and returns true
        // to accept the change.
        c.nome = "Aldo";
        return true;
    });
    // Row 1 is Carla, who becomes Aldo and so moves ahead of Bruno to row 0.
    ASSERT_TRUE(book.EditContact(book.FindNode(list.ContactAt(1))));
    list.Rebuild(book);
    EXPECT_EQ(shown(list), (std::vector<std::string>{"Aldo", "Bruno"}));
}

// The tooltip ends with the number, so a long name loses its start, never the number.
TEST(QuickSendRecipientsTest, TheToolTipIsTheFullTextWithNumberCutToItsLast80Characters)
{
    const Contact shortOne = contact("Anna", "Verdi", "casa", "1234567");
    EXPECT_EQ(QuickSendRecipients::ToolTipFor(&shortOne), "Anna Verdi (casa), +39-347-1234567");

    // The full text has 60 + 1 + 30 characters of name, 10 for the description with its space, and
    // 17 for the comma, space and number: 118 in all. The cut drops the first 38, so 22 of the N's
    // remain.
    const Contact longOne = contact(std::string(60, 'N'), std::string(30, 'C'), "ufficio", "7654321");
    const std::string full = longOne.GetDisplayText();
    ASSERT_GT(full.size(), 80u);
    const std::string tip = QuickSendRecipients::ToolTipFor(&longOne);
    EXPECT_EQ(tip.size(), 80u);
    EXPECT_EQ(tip, full.substr(full.size() - 80));
    EXPECT_TRUE(tip.ends_with("(ufficio), +39-347-7654321"));

    // With no contact there is nothing to show, and the tooltip is empty.
    EXPECT_EQ(QuickSendRecipients::ToolTipFor(nullptr), "");

    PhoneBook book;
    book.AddContact(longOne);
    QuickSendRecipients list;
    list.Rebuild(book);
    // The model hands out the same shortened text under the tooltip role, so a view needs no
    // cutting of its own.
    EXPECT_EQ(list.index(0).data(Qt::ToolTipRole).toString().toStdString(), tip);
}

} // namespace
