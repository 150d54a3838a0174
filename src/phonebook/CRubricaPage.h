#pragma once

#include "phonebook/PhoneBookListCommands.h"
#include "shell/CommandTarget.h"

#include <QWidget>

class QMenu;

namespace quillon {

class CRubricaListCtrl;
class PhoneBook;

// The third page of the main window, "Rubrica": the phonebook list and its commands.
class CRubricaPage : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    static constexpr int kAddContact = PhoneBookListCommands::kAddContact;
    static constexpr int kEditContact = PhoneBookListCommands::kEditContact;
    static constexpr int kDeleteContacts = PhoneBookListCommands::kDeleteContacts;
    static constexpr int kCopyNumber = PhoneBookListCommands::kCopyNumber;
    static constexpr int kCopyFullNumber = PhoneBookListCommands::kCopyFullNumber;
    static constexpr int kSelectAll = PhoneBookListCommands::kSelectAll;
    static constexpr int kDeleteAll = PhoneBookListCommands::kDeleteAll;
    static constexpr int kSearch = PhoneBookListCommands::kSearch;
    static constexpr int kDuplicates = PhoneBookListCommands::kDuplicates;
    static constexpr int kInformation = PhoneBookListCommands::kInformation;

    // The list shows that phonebook and follows its changes; edits of its contacts open the contact
    // dialog over this page.
    explicit CRubricaPage(PhoneBook& phoneBook, QWidget* parent = nullptr);
    ~CRubricaPage() override;

    PhoneBook& phoneBook() const { return m_phoneBook; }
    CRubricaListCtrl& list() const { return *m_list; }
    bool HandleCommand(int id) override;

    // The list's context menu; each action carries its command id (data and objectName "m<id>").
    QMenu* CreateContextMenu(QWidget* parent);

private:
    PhoneBook& m_phoneBook;
    CRubricaListCtrl* m_list;
    PhoneBookListCommands* m_commands;
};

} // namespace quillon
