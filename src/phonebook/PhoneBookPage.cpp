/*
 * Shows the contact list as the page's only content and passes command ids and context menu
 * requests on to the list's commands object. It also lends the phonebook a callback for editing a
 * contact, which the destructor takes back.
 */
#include "phonebook/PhoneBookPage.h"

#include "phonebook/ContactDialog.h"
#include "phonebook/ContactListView.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookListCommands.h"

#include <QVBoxLayout>

namespace quillon {

PhoneBookPage::PhoneBookPage(PhoneBook& phoneBook, QWidget* parent)
    : QWidget(parent), m_phoneBook(phoneBook), m_list(new ContactListView(phoneBook, 1024, this)),
      m_commands(new PhoneBookListCommands(phoneBook, *m_list, this))
{
    setObjectName(QStringLiteral("phoneBookPage"));
    m_list->setAccessibleName(QStringLiteral("Rubrica"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    // The contact is assigned only after the dialog has returned a result; a cancel answers false
    // without that assignment.
    m_phoneBook.SetContactEditor([this](Contact& contact) {
        const std::optional<Contact> edited =
            ContactDialog::Ask(this, QStringLiteral("Modifica contatto"), contact);
        if (!edited)
            return false;
        contact = *edited;
        return true;
    });
}

PhoneBookPage::~PhoneBookPage()
{
    // The editor opens dialogs over this page.
    m_phoneBook.SetContactEditor({});
}

bool PhoneBookPage::HandleCommand(int id)
{
    return m_commands->HandleCommand(id);
}

QMenu* PhoneBookPage::CreateContextMenu(QWidget* parent)
{
    return m_commands->CreateContextMenu(parent);
}

} // namespace quillon
