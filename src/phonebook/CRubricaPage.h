#pragma once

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
    static constexpr int kAddContact = 32797;
    static constexpr int kEditContact = 32799;
    static constexpr int kDeleteContacts = 32798;
    static constexpr int kCopyNumber = 32814;
    static constexpr int kCopyFullNumber = 32815;
    static constexpr int kSelectAll = 32809;
    static constexpr int kDeleteAll = 32791;
    static constexpr int kSearch = 33004;
    static constexpr int kDuplicates = 33003;
    static constexpr int kInformation = 33010;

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
    void AddContact();
    void EditContact();
    void DeleteSelected();
    void DeleteAll();
    void CopyNumber(bool full);
    void ShowInformation();
    void ShowContextMenu(const QPoint& pos);

    PhoneBook& m_phoneBook;
    CRubricaListCtrl* m_list;
};

} // namespace quillon
