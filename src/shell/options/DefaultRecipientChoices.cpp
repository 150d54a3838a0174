#include "shell/options/DefaultRecipientChoices.h"

#include "common/QtText.h"
#include "phonebook/NameOrder.h"
#include "phonebook/PhoneBook.h"

#include <algorithm>

namespace quillon {

DefaultRecipientChoices::DefaultRecipientChoices(const PhoneBook& phoneBook, const Contact& defaultRecipient,
                                                 QObject* parent)
    : QAbstractListModel(parent)
{
    const Contact* chosen = nullptr;
    m_entries.reserve(phoneBook.Count());
    for (const Contact& contact : phoneBook.Contacts()) {
        m_entries.push_back({contact.GetDisplayText(), &contact});
        if (contact.IsSameContact(defaultRecipient))
            chosen = &contact;
    }
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return NameOrder::Compare(a.text, b.text) < 0;
    });
    if (chosen) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [chosen](const Entry& e) { return e.contact == chosen; });
        m_initial = static_cast<int>(it - m_entries.begin());
    }
}

int DefaultRecipientChoices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant DefaultRecipientChoices::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return toQString(m_entries[static_cast<size_t>(index.row())].text);
}

const Contact* DefaultRecipientChoices::ContactAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_entries[static_cast<size_t>(row)].contact : nullptr;
}

} // namespace quillon
