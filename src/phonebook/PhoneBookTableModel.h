#pragma once

#include <cstdint>

#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookObserver.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace quillon {

class Contact;

// The phonebook list's rows: pointers to the phonebook's contacts, sorted by one column. The rows are
// rebuilt once per change notification; descending order shows the ascending order backwards.
class PhoneBookTableModel : public QAbstractTableModel, public PhoneBookObserver
{
public:
    static constexpr int kColumns = 9;
    // The "Ordine" value of a row (0 or 1), for the delegate that draws its picture.
    static constexpr int OrderRole = Qt::UserRole + 1;
    static constexpr size_t kTooltipLength = 80;

    // Registers itself as an observer of the phonebook and builds the rows.
    explicit PhoneBookTableModel(PhoneBook& phoneBook, QObject* parent = nullptr);
    ~PhoneBookTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorting asked for by a view goes through the same path as a column click.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void OnPhoneBookChanged() override;

    // A click on a column header: another column sorts ascending by it; the same column flips the order.
    void ColumnClicked(int column);
    void SetSort(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; }
    bool Ascending() const { return m_ascending; }

    // The contact shown in a row; nullptr for a row outside the list or a contact removed since the
    // last rebuild (while notifications are suspended).
    const Contact* GetContactAt(int row) const;
    // Row <-> position in the ascending view.
    int RowOfPosition(int position) const;
    int PositionOfRow(int row) const { return RowOfPosition(row); }
    const std::vector<const Contact*>& View() const { return *m_view; }
    // How many times the rows were rebuilt from the phonebook.
    int RebuildCount() const { return m_rebuilds; }

    // The cell text as shown (Windows-1252), and the tooltip text of a row.
    static std::string CellText(const Contact& contact, int column);
    static std::string TooltipText(const Contact& contact);

private:
    void Rebuild();
    void Resort();

    PhoneBook& m_phoneBook;
    PhoneBook::SortedContacts m_view = std::make_shared<const std::vector<const Contact*>>();
    int m_sortColumn = 1;
    bool m_ascending = true;
    int m_rebuilds = 0;
    uint64_t m_builtRevision = 0;
};

} // namespace quillon
