#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace quillon {

class Contact;
class PhoneBook;

// The entries of the default-recipient list: one per phonebook contact, by its display text, kept in
// the order of those texts (case folded, as the phonebook list sorts), and the entry to start from. A
// list model, so that a phonebook of 100,000 contacts makes no item objects.
class DefaultRecipientChoices : public QAbstractListModel
{
public:
    struct Entry
    {
        std::string text; // Windows-1252
        const Contact* contact = nullptr;
    };

    DefaultRecipientChoices(const PhoneBook& phoneBook, const Contact& defaultRecipient,
                            QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The contact of an entry; nullptr for -1 or a row outside the list.
    const Contact* ContactAt(int row) const;

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The entry of the contact that is the default recipient (the last such contact of the phonebook
    // when several are); -1 when no contact is.
    int Initial() const { return m_initial; }

private:
    std::vector<Entry> m_entries;
    int m_initial = -1;
};

} // namespace quillon
