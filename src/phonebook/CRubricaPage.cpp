#include "phonebook/CRubricaPage.h"

#include "phonebook/CRubricaListCtrl.h"
#include "phonebook/ContactDlg.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookListCommands.h"

#include <QVBoxLayout>

namespace quillon {

CRubricaPage::CRubricaPage(PhoneBook& phoneBook, QWidget* parent)
    : QWidget(parent), m_phoneBook(phoneBook), m_list(new CRubricaListCtrl(phoneBook, 1024, this)),
      m_commands(new PhoneBookListCommands(phoneBook, *m_list, this))
{
    setObjectName(QStringLiteral("phoneBookPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    m_phoneBook.SetContactEditor([this](CContact& contact) {
        const std::optional<CContact> edited =
            ContactDlg::Ask(this, QStringLiteral("Modifica contatto"), contact);
        if (!edited)
            return false;
        contact = *edited;
        return true;
    });
}

CRubricaPage::~CRubricaPage()
{
    // The editor opens dialogs over this page.
    m_phoneBook.SetContactEditor({});
}

bool CRubricaPage::HandleCommand(int id)
{
    return m_commands->HandleCommand(id);
}

QMenu* CRubricaPage::CreateContextMenu(QWidget* parent)
{
    return m_commands->CreateContextMenu(parent);
}

} // namespace quillon
