#pragma once

#include <cstdint>

#include "contact/Contact.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {

class PhoneBookObserver;

// The program's one contact list, with its modified flag and change notification. Used on the
// user-interface thread only.
//
// A contact lives in its node until it is removed: its address and its Node stay valid while other
// contacts are added or removed, so views may keep pointers to contacts and find their nodes again in
// constant time (FindNode).
class PhoneBook
{
public:
    using ContactList = std::list<Contact>;
    using Node = ContactList::iterator;
    // Shows the contact dialog on a copy of the contact; true when the user confirmed the changes.
    using ContactEditor = std::function<bool(Contact&)>;

    // What Load keeps when the file turns out damaged after its magic and password were accepted.
    enum class OnDamage { KeepNothing, KeepReadContacts };

    PhoneBook() = default;
    PhoneBook(const PhoneBook&) = delete;
    PhoneBook& operator=(const PhoneBook&) = delete;

    const ContactList& Contacts() const { return m_contacts; }
    size_t Count() const { return m_contacts.size(); }
    // The node that stands for "none".
    Node End() { return m_contacts.end(); }

    // A copy goes to the head of the list.
    Node AddContact(const Contact& contact);
    // Appends the contacts at the tail in their order (the phone import); one notification.
    void AppendContacts(ContactList&& contacts);
    void SetContactEditor(ContactEditor editor) { m_editor = std::move(editor); }
    // Through the contact editor; false when cancelled, when no editor is set or for End().
    bool EditContact(Node node);
    // End() is ignored.
    void RemoveAt(Node node);
    void RemoveAll();
    // The node holding that very contact object, End() when it is not in this phonebook. The pointer is
    // only compared, never followed, so a pointer to a removed contact is safe to pass.
    Node FindNode(const Contact* contact);

    // While suspended, changes do not notify; resuming notifies once if anything changed meanwhile.
    // Counts the changes, so that a view built after a change can tell it already shows it.
    uint64_t Revision() const { return m_revision; }
    void SuspendNotifications();
    void ResumeNotifications();
    bool NotificationsSuspended() const { return m_suspended; }
    // Not owned; registering twice has no effect.
    void AddObserver(PhoneBookObserver* observer);
    void RemoveObserver(PhoneBookObserver* observer);

    // Every contact in the ascending order of a list column (ContactSort). Sorted once per change and
    // column: the lists that show the phonebook rebuild after the same change and share the order itself.
    using SortedContacts = std::shared_ptr<const std::vector<const Contact*>>;
    SortedContacts SortedBy(int column) const;

    // Set by every change; cleared by the successful save of the working copy.
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

    // File operations; results as in PhoneBookFile. Loads and imports change the list only when they
    // succeed (or, for Load with KeepReadContacts, when the damage came after the contacts it keeps).
    int Write(const std::string& path, int kind, const std::string& password) const;
    int Load(const std::string& path, int kind, const std::string& password, bool append,
             OnDamage onDamage = OnDamage::KeepNothing);
    int ImportOld(const std::string& path, bool append);
    int ExportOld(const std::string& path, const std::string& extension) const;

private:
    void Take(ContactList&& contacts, bool append);
    void Changed();
    void Notify();

    ContactList m_contacts;
    std::unordered_map<const Contact*, Node> m_index;
    std::vector<PhoneBookObserver*> m_observers;
    ContactEditor m_editor;
    bool m_suspended = false;
    bool m_changedWhileSuspended = false;
    uint64_t m_revision = 0;
    bool m_modified = false;

    struct SortedOrder
    {
        uint64_t revision = 0;
        int column = -1;
        SortedContacts contacts;
    };
    mutable SortedOrder m_sorted;
};

} // namespace quillon
