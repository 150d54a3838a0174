/*
 * Keeps the contacts in a linked list, with a hash index from each contact's address to its node.
 * Every operation that adds or removes contacts updates both, then calls Changed, which marks the
 * list modified, raises the revision and notifies the observers or puts that off while suspended.
 * Load and ImportOld decode into a separate list and pass it to Take only when the result allows
 * it. SortedBy caches one sorted order and uses the revision to tell when it is out of date.
 */
#include "phonebook/PhoneBook.h"

#include "common/FileIo.h"
#include "phonebook/ContactSort.h"
#include "phonebook/PhoneBookFile.h"
#include "phonebook/PhoneBookObserver.h"

#include <algorithm>

namespace quillon {

PhoneBook::Node PhoneBook::AddContact(const Contact& contact)
{
    m_contacts.push_front(contact);
    const Node node = m_contacts.begin();
    // The key is the address of the stored copy, not of the argument.
    m_index.emplace(&*node, node);
    Changed();
    return node;
}

void PhoneBook::AppendContacts(ContactList&& contacts)
{
    // Always appends, and counts as a change even when the list passed in is empty.
    Take(std::move(contacts), true);
    Changed();
}

bool PhoneBook::EditContact(Node node)
{
    if (node == m_contacts.end() || !m_editor)
        return false;
    // The dialog works on a copy, so Cancel leaves the contact as it was.
    Contact edited = *node;
    if (!m_editor(edited))
        return false;
    *node = std::move(edited);
    Changed();
    return true;
}

void PhoneBook::RemoveAt(Node node)
{
    if (node == m_contacts.end())
        return;
    // Goes first: the address used as key can be taken only while the node exists.
    m_index.erase(&*node);
    m_contacts.erase(node);
    Changed();
}

void PhoneBook::RemoveAll()
{
    m_index.clear();
    m_contacts.clear();
    Changed();
}

PhoneBook::Node PhoneBook::FindNode(const Contact* contact)
{
    const auto it = m_index.find(contact);
    return it == m_index.end() ? m_contacts.end() : it->second;
}

void PhoneBook::SuspendNotifications()
{
    // A flag, not a count: one resume ends any number of suspends.
    m_suspended = true;
}

void PhoneBook::ResumeNotifications()
{
    m_suspended = false;
    if (m_changedWhileSuspended) {
        // Cleared before notifying, so that an observer that suspends and changes the list again
        // starts from a clean flag.
        m_changedWhileSuspended = false;
        Notify();
    }
}

void PhoneBook::AddObserver(PhoneBookObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void PhoneBook::RemoveObserver(PhoneBookObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

int PhoneBook::Write(const std::string& path, int kind, const std::string& password) const
{
    return PhoneBookFile::Write(path, m_contacts, kind, password);
}

int PhoneBook::Load(const std::string& path, int kind, const std::string& password, bool append,
                    OnDamage onDamage)
{
    if (kind != PhoneBookFile::Plain && kind != PhoneBookFile::Protected)
        return PhoneBookFile::kBadKind;
    // The magic first, so that a large file of another kind is never read whole.
    const int found = PhoneBookFile::DetectKindOfFile(path);
    // A positive value is a kind; anything else is handed back as the result.
    if (found <= 0)
        return found;
    if (found != kind)
        return PhoneBookFile::kOtherKind;
    std::string data;
    if (!FileIo::readFile(path, data))
        return PhoneBookFile::kCannotOpen;
    // Read aside first: a file that fails leaves the list as it was.
    ContactList read;
    const int result = PhoneBookFile::Decode(data, kind, password, read);
    // A damaged file is kept only on request, with whatever Decode had put in `read`. Unless
    // appending, those contacts replace the present list.
    const bool keep = result == PhoneBookFile::kOk ||
                      (result == PhoneBookFile::kDamaged && onDamage == OnDamage::KeepReadContacts);
    if (keep) {
        Take(std::move(read), append);
        Changed();
    }
    return result;
}

int PhoneBook::ImportOld(const std::string& path, bool append)
{
    std::string data;
    if (!FileIo::readFile(path, data))
        return PhoneBookFile::kCannotOpen;
    ContactList read;
    const int result = PhoneBookFile::DecodeOld(data, read);
    // Unlike Load, there is no way to keep part of a file that fails.
    if (result == PhoneBookFile::kOk) {
        Take(std::move(read), append);
        Changed();
    }
    return result;
}

int PhoneBook::ExportOld(const std::string& path, const std::string& extension) const
{
    return PhoneBookFile::ExportOld(path, m_contacts, extension);
}

void PhoneBook::Take(ContactList&& contacts, bool append)
{
    // Both go together: an index entry left behind would point to a destroyed node.
    if (!append) {
        m_index.clear();
        m_contacts.clear();
    }
    m_index.reserve(m_index.size() + contacts.size());
    // Splicing keeps the contacts where they are in memory, so their addresses index them at once.
    for (Node it = contacts.begin(); it != contacts.end(); ++it)
        m_index.emplace(&*it, it);
    // Comes after the loop because it empties `contacts`. The iterators just indexed stay valid
    // and now belong to m_contacts.
    m_contacts.splice(m_contacts.end(), contacts);
}

void PhoneBook::Changed()
{
    m_modified = true;
    // Raised even while notifications are suspended, so SortedBy never returns an order from
    // before the change.
    ++m_revision;
    if (m_suspended)
        m_changedWhileSuspended = true;
    else
        Notify();
}

PhoneBook::SortedContacts PhoneBook::SortedBy(int column) const
{
    // An order by column 2 made at revision 7 is shared until the revision reaches 8 or another
    // column is asked for; only one column is cached at a time.
    if (!m_sorted.contacts || m_sorted.column != column || m_sorted.revision != m_revision) {
        auto contacts = std::make_shared<std::vector<const Contact*>>();
        contacts->reserve(m_contacts.size());
        for (const Contact& contact : m_contacts)
            contacts->push_back(&contact);
        ContactSort::Sort(*contacts, column);
        // Replaces the cached pointer, not the vector, so a caller holding the earlier order can
        // still walk it. Its pointers to contacts removed since then must not be followed.
        m_sorted = {m_revision, column, std::move(contacts)};
    }
    return m_sorted.contacts;
}

void PhoneBook::Notify()
{
    // An observer may unregister itself or another one while it is called: a removed observer is
    // skipped.
    const std::vector<PhoneBookObserver*> observers = m_observers;
    // Walks the copy but checks the live list. An observer added during the round waits for the
    // next change.
    for (PhoneBookObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnPhoneBookChanged();
    }
}

} // namespace quillon
