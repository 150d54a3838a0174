#pragma once

#include "widgets/CommandIds.h"
#include <QObject>

class QMenu;
class QPoint;
class QWidget;

namespace quillon {

class ContactListView;
class PhoneBook;

// The contact commands of a phonebook list (the "&Rubrica" menu, the list's context menu, the Delete key
// and the double click). The phonebook page and the compose page's recipient list both carry one, so the
// commands act on whichever list the user is looking at.
class PhoneBookListCommands : public QObject
{
    Q_OBJECT
public:
    // Connects the list's Delete key, double click and context menu; dialogs open over dialogParent.
    PhoneBookListCommands(PhoneBook& phoneBook, ContactListView& list, QWidget* dialogParent);

    // False for an id that is not a contact command.
    bool HandleCommand(int id);

    // The list's context menu; each action carries its command id (data and objectName "m<id>").
    QMenu* CreateContextMenu(QWidget* parent);

private:
    void AddContact();
    void EditContact();
    void DeleteSelected();
    void DeleteAll();
    void CopyNumber(bool full);
    void ShowInformation();
    void ShowContextMenu(const QPoint& pos);

    PhoneBook& m_phoneBook;
    ContactListView& m_list;
    QWidget* m_parent;
};

} // namespace quillon
