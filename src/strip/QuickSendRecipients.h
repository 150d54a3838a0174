#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace quillon {

class Contact;
class PhoneBook;

// The quick-send strip's recipients: one row per phonebook contact, showing its short text, in the
// order of those texts (ignoring case). Each row refers to its contact, which stays valid until the
// phonebook's next change, when the list is rebuilt.
class QuickSendRecipients : public QAbstractListModel
{
public:
    // The longest tooltip: its last characters are kept, where the number is.
    static constexpr size_t kToolTipLength = 80;

    explicit QuickSendRecipients(QObject* parent = nullptr);

    // Takes the phonebook's contacts afresh.
    void Rebuild(const PhoneBook& book);

    const Contact* ContactAt(int row) const;
    // -1 when the contact is not listed.
    int RowOf(const Contact* contact) const;

    // The full text with the number, cut to its last 80 characters; empty without a contact.
    static std::string ToolTipFor(const Contact* contact);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        const Contact* contact = nullptr;
        std::string text;
    };
    std::vector<Row> m_rows;
};

} // namespace quillon
