#pragma once

#include "contact/Contact.h"
#include "phonebook/PhoneBookTableModel.h"
#include "phonebook/TypeAhead.h"

#include <QTableView>

#include <vector>

namespace quillon {

class OrderColumnDelegate;
class PhoneBook;

// The phonebook list (the phonebook page's list and the compose page's recipient list): a view over a
// PhoneBookTableModel, which points at the phonebook's contacts and rebuilds once per change
// notification. Several rows may be selected; a click on a column header sorts by that column or
// reverses the order; lower-case letters typed pick the next contact whose name begins with them.
class ContactListView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kPageControlId = 1024;
    // Rows whose cells are measured for the column widths; a longer list measures the visible rows and
    // an even sample of the others.
    static constexpr int kMeasuredRows = 400;

    explicit ContactListView(PhoneBook& phoneBook, int controlId = kPageControlId, QWidget* parent = nullptr);
    ~ContactListView() override;

    PhoneBookTableModel& model() const { return *m_model; }

    // Hides a column for good: it has no width and cannot be dragged open.
    void HideColumn(int column);
    bool IsColumnVisible(int column) const;

    // nullptr for a row outside the list.
    const Contact* GetContactAt(int row) const;
    // A copy of the first selected row's contact; without a selection the first contact of the list;
    // an empty contact for an empty list.
    Contact GetCurrentContact() const;
    // Selects, focuses and shows the first row showing that contact (IsSameContact); false when none.
    bool SelectContact(const Contact& contact);
    void DeselectAll();
    void SelectRow(int row);

    // The selection in row order.
    int SelectedCount() const;
    // The first selected row after `after` (-1 starts from the top); -1 when there is none.
    int NextSelectedRow(int after) const;
    std::vector<int> SelectedRows() const;
    std::vector<const Contact*> SelectedContacts() const;

    // Sets the widths: every column to the larger of its title and its content, hidden columns to
    // nothing; the last visible column also takes the width left free. Done after every rebuild.
    void FitColumns();

    const TypeAhead& typeAhead() const { return m_typeAhead; }

signals:
    void deletePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The list's own search by letters; lower-case letters are taken by the type-ahead above.
    void keyboardSearch(const QString& search) override;

private:
    void OnModelReset();
    // The header's arrow shows the model's column and order.
    void ShowSortOrder();
    // Widens the last visible column (in the order shown) into the width the others leave free, never
    // below the width it wants; the column stretched before goes back to its own width.
    void StretchLastColumn();
    void TypeLetter(char letter);
    // The index used to focus or show a row: its cell in the leftmost visible column.
    QModelIndex IndexOfRow(int row) const;
    void FocusRow(int row);
    int LastFullyVisibleRow() const;
    int ContentWidth(int column, const std::vector<int>& rows) const;
    std::vector<int> RowsToMeasure() const;

    PhoneBookTableModel* m_model;
    OrderColumnDelegate* m_orderDelegate;
    TypeAhead m_typeAhead;
    std::vector<bool> m_columnVisible;
    // Per column: the fitted width, or the width the user dragged it to since.
    std::vector<int> m_wantedWidth;
    int m_stretchedColumn = -1;
    bool m_sizing = false;
    int m_fittedRebuild = -1;
};

} // namespace quillon
