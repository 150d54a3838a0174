#pragma once

#include "phonebook/PhoneBookListCommands.h"
#include "widgets/CommandIds.h"
#include "widgets/CommandTarget.h"

#include <QWidget>

class QMenu;

namespace quillon {

class ContactListView;
class PhoneBook;

// The third page of the main window, "Rubrica": the phonebook list and its commands.
class PhoneBookPage : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    // The list shows that phonebook and follows its changes; edits of its contacts open the contact
    // dialog over this page.
    explicit PhoneBookPage(PhoneBook& phoneBook, QWidget* parent = nullptr);
    ~PhoneBookPage() override;

    PhoneBook& phoneBook() const { return m_phoneBook; }
    ContactListView& list() const { return *m_list; }
    bool HandleCommand(int id) override;

    // The list's context menu; each action carries its command id (data and objectName "m<id>").
    QMenu* CreateContextMenu(QWidget* parent);

private:
    PhoneBook& m_phoneBook;
    ContactListView* m_list;
    PhoneBookListCommands* m_commands;
};

} // namespace quillon
