#include "phonebook/CRubricaPage.h"

namespace quillon {

CRubricaPage::CRubricaPage(PhoneBook& phoneBook, QWidget* parent) : QWidget(parent), m_phoneBook(phoneBook)
{
    setObjectName(QStringLiteral("phoneBookPage"));
}

bool CRubricaPage::HandleCommand(int)
{
    return false;
}

} // namespace quillon
