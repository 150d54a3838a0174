/*
 * Checks the phonebook's list operations and the promises its users rely on. Adding, appending,
 * editing and removing notify the registered observers, or wait until suspended notifications
 * resume and then notify once. Contacts keep their addresses while others change, so a pointer
 * kept by a view can be turned back into a node with FindNode() and passed on to editing or
 * removal.
 */
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookObserver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillon;

namespace {

Contact contact(const std::string& nome, const std::string& numero = "1234567")
{
    Contact c;
    c.nome = nome;
    c.oppref = "347";
    c.numero = numero;
    return c;
}

std::vector<std::string> names(const PhoneBook& book)
{
    std::vector<std::string> out;
    for (const Contact& c : book.Contacts())
        out.push_back(c.nome);
    return out;
}

// Counts the notifications, so a test can tell one call from none or several.
class CountingObserver : public PhoneBookObserver
{
public:
    void OnPhoneBookChanged() override { ++calls; }
    int calls = 0;
};

} // namespace

// Five changes give five calls: two additions, one edit, one removal and RemoveAll. Observer a is
// registered twice and must still be called once for each; otherwise it would count 10.
TEST(PhoneBook, EveryChangeNotifiesEachObserverOnceAndSetsModified)
{
    PhoneBook book;
    CountingObserver a, b;
    book.AddObserver(&a);
    book.AddObserver(&a); // no duplicate
    book.AddObserver(&b);
    book.SetContactEditor([](Contact& c) {
        c.nome = "Edited";
        return true;
    });

    const PhoneBook::Node first = book.AddContact(contact("Anna"));
    book.AddContact(contact("Bruno"));
    EXPECT_EQ(names(book), (std::vector<std::string>{"Bruno", "Anna"})); // head insertion
    EXPECT_TRUE(book.IsModified());
    EXPECT_TRUE(book.EditContact(first));
    // Goes from the contact's address back to its node, the way a view that holds just a pointer
    // does.
    book.RemoveAt(book.FindNode(&*first));
    book.RemoveAll();
    EXPECT_EQ(a.calls, 5);
    EXPECT_EQ(b.calls, 5);

    book.RemoveObserver(&a);
    book.AddContact(contact("Carla"));
    EXPECT_EQ(a.calls, 5);
    EXPECT_EQ(b.calls, 6);
}

// The editor's changes count only if it returns true. After a false return the name is still
// "Anna", although the editor has already overwritten it in the contact it was given.
TEST(PhoneBook, EditorCancelOrNoEditorLeavesTheContactAndTheFlagsAlone)
{
    PhoneBook book;
    const PhoneBook::Node node = book.AddContact(contact("Anna"));
    book.SetModified(false);
    CountingObserver observer;
    book.AddObserver(&observer);

    EXPECT_FALSE(book.EditContact(node)); // no editor set
    book.SetContactEditor([](Contact& c) {
        c.nome = "Changed in the dialog";
        return false; // Cancel
    });
    EXPECT_FALSE(book.EditContact(node));
    EXPECT_FALSE(book.EditContact(book.End()));
    EXPECT_EQ(node->nome, "Anna");
    EXPECT_FALSE(book.IsModified());
    EXPECT_EQ(observer.calls, 0);

    // An accepted edit must keep the address, since views hold pointers to contacts.
    const Contact* address = &*node;
    book.SetContactEditor([](Contact& c) {
        c.nome = "Anna Maria";
        c.ordine = 0;
        return true;
    });
    EXPECT_TRUE(book.EditContact(node));
    EXPECT_EQ(&book.Contacts().front(), address); // same contact object, edited in place
    EXPECT_EQ(address->nome, "Anna Maria");
    EXPECT_EQ(address->ordine, 0u);
}

TEST(PhoneBook, SuspendedChangesNotifyOnceAtResumeAndOnlyIfSomethingChanged)
{
    PhoneBook book;
    CountingObserver observer;
    book.AddObserver(&observer);

    book.SuspendNotifications();
    book.ResumeNotifications();
    EXPECT_EQ(observer.calls, 0);

    book.SuspendNotifications();
    for (int i = 0; i < 10; ++i)
        book.AddContact(contact("C" + std::to_string(i)));
    // Contacts are added at the head, so this removes C9. The ten additions and this removal give
    // one call together.
    book.RemoveAt(book.FindNode(&book.Contacts().front()));
    EXPECT_EQ(observer.calls, 0);
    book.ResumeNotifications();
    EXPECT_EQ(observer.calls, 1);
    // A resume without a matching suspend has no effect: it does not notify, and the next change
    // is still reported at once.
    book.ResumeNotifications();
    EXPECT_EQ(observer.calls, 1);
    book.AddContact(contact("After"));
    EXPECT_EQ(observer.calls, 2);
}

TEST(PhoneBook, NodesAndAddressesStayValidWhileOthersAreRemoved)
{
    PhoneBook book;
    std::vector<const Contact*> rows; // what a view keeps
    for (int i = 0; i < 100; ++i)
        rows.push_back(&*book.AddContact(contact("C" + std::to_string(i))));

    // Remove every other row through its pointer, as a multiple selection is deleted.
    book.SuspendNotifications();
    // Removes the 50 even entries, 0 to 98, and leaves the odd ones.
    for (size_t i = 0; i < rows.size(); i += 2)
        book.RemoveAt(book.FindNode(rows[i]));
    book.ResumeNotifications();
    ASSERT_EQ(book.Count(), 50u);
    for (size_t i = 1; i < rows.size(); i += 2) {
        const PhoneBook::Node node = book.FindNode(rows[i]);
        ASSERT_NE(node, book.End());
        EXPECT_EQ(node->nome, "C" + std::to_string(i));
    }
    // A removed contact, a foreign one and null are not found, and removing End() does nothing.
    const Contact foreign = contact("X");
    // rows[0] points to a deleted contact, so FindNode may compare the address but must not read
    // through it.
    EXPECT_EQ(book.FindNode(rows[0]), book.End());
    EXPECT_EQ(book.FindNode(&foreign), book.End());
    EXPECT_EQ(book.FindNode(nullptr), book.End());
    book.RemoveAt(book.End());
    EXPECT_EQ(book.Count(), 50u);

    book.RemoveAll();
    // RemoveAll must also empty whatever FindNode searches.
    EXPECT_EQ(book.FindNode(rows[1]), book.End());
}

TEST(PhoneBook, AppendGoesToTheTailInOrderWithOneNotification)
{
    PhoneBook book;
    book.AddContact(contact("Existing"));
    CountingObserver observer;
    book.AddObserver(&observer);
    PhoneBook::ContactList imported{contact("P1"), contact("P2")};
    book.AppendContacts(std::move(imported));
    EXPECT_EQ(names(book), (std::vector<std::string>{"Existing", "P1", "P2"}));
    EXPECT_EQ(observer.calls, 1);
    // Appended contacts must be found by address just like those added one by one.
    EXPECT_NE(book.FindNode(&book.Contacts().back()), book.End());
}

// The first observer removes the second while the phonebook is still going through its observers.
// The second must then not be called in that same round, because an observer may be destroyed
// right after it unregisters.
TEST(PhoneBook, AnObserverMayUnregisterAnotherDuringTheNotification)
{
    PhoneBook book;
    CountingObserver second;
    struct Remover : PhoneBookObserver
    {
        PhoneBook* book = nullptr;
        PhoneBookObserver* victim = nullptr;
        void OnPhoneBookChanged() override { book->RemoveObserver(victim); }
    } first;
    first.book = &book;
    first.victim = &second;
    book.AddObserver(&first);
    book.AddObserver(&second);
    // The victim is registered after its remover, so it has not had its turn when it is removed.
    book.AddContact(contact("Anna"));
    EXPECT_EQ(second.calls, 0);
}
