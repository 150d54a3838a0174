#include "strip/QuickSendRecipients.h"

#include "common/QtText.h"
#include "phonebook/NameOrder.h"
#include "phonebook/PhoneBook.h"

#include <algorithm>

namespace quillon {

namespace {

// The phonebook's shared order by name and surname, whose column is kept for every list by name.
constexpr int kNameColumn = 1;

} // namespace

QuickSendRecipients::QuickSendRecipients(QObject* parent) : QAbstractListModel(parent) {}

void QuickSendRecipients::Rebuild(const PhoneBook& book)
{
    beginResetModel();
    m_rows.clear();
    // The order by name and surname is almost the order of the texts already, and shared with the other
    // lists; only ties and names that sort differently once joined need moving.
    const PhoneBook::SortedContacts sorted = book.SortedBy(kNameColumn);
    m_rows.reserve(sorted->size());
    for (const Contact* contact : *sorted)
        m_rows.push_back({contact, contact->GetShortText()});
    const auto before = [](const Row& a, const Row& b) { return NameOrder::Compare(a.text, b.text) < 0; };
    if (!std::is_sorted(m_rows.begin(), m_rows.end(), before))
        std::stable_sort(m_rows.begin(), m_rows.end(), before);
    endResetModel();
}

const Contact* QuickSendRecipients::ContactAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<size_t>(row)].contact;
}

int QuickSendRecipients::RowOf(const Contact* contact) const
{
    if (!contact)
        return -1;
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [contact](const Row& r) { return r.contact == contact; });
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

std::string QuickSendRecipients::ToolTipFor(const Contact* contact)
{
    if (!contact)
        return {};
    const std::string text = contact->GetDisplayText();
    return text.size() <= kToolTipLength ? text : text.substr(text.size() - kToolTipLength);
}

int QuickSendRecipients::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant QuickSendRecipients::data(const QModelIndex& index, int role) const
{
    const Contact* contact = ContactAt(index.row());
    if (!index.isValid() || !contact)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return toQString(m_rows[static_cast<size_t>(index.row())].text);
    case Qt::ToolTipRole:
        return toQString(ToolTipFor(contact));
    default:
        return {};
    }
}

} // namespace quillon
