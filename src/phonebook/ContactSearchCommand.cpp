#include "phonebook/ContactSearchCommand.h"

#include "common/MessageBox.h"
#include "phonebook/ContactListView.h"
#include "phonebook/ContactSearch.h"
#include "phonebook/DuplicateContactsDialog.h"
#include "phonebook/DuplicateFinder.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"
#include "phonebook/PhoneBookTexts.h"
#include "phonebook/SearchContactsDialog.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <optional>
#include <vector>

namespace quillon {

namespace {

std::vector<char> selectedRows(const QItemSelectionModel& selection, int rowCount)
{
    std::vector<char> flags(static_cast<size_t>(rowCount), 0);
    for (const QItemSelectionRange& range : selection.selection()) {
        const int last = std::min(range.bottom(), rowCount - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row)
            flags[static_cast<size_t>(row)] = 1;
    }
    return flags;
}

// One range per run of selected rows, set in one call: selecting row by row costs a signal and a
// merge per row, far too slow for a large phonebook. Clearing first keeps Qt from comparing the old
// ranges with the new ones.
void selectRows(QItemSelectionModel& selection, const QAbstractItemModel& model,
                const std::vector<char>& flags)
{
    const int rows = static_cast<int>(flags.size());
    const int lastColumn = model.columnCount() - 1;
    QItemSelection ranges;
    for (int row = 0; row < rows;) {
        if (!flags[static_cast<size_t>(row)]) {
            ++row;
            continue;
        }
        const int top = row;
        while (row < rows && flags[static_cast<size_t>(row)])
            ++row;
        ranges.append(QItemSelectionRange(model.index(top, 0), model.index(row - 1, lastColumn)));
    }
    selection.clearSelection();
    if (!ranges.isEmpty())
        selection.select(ranges, QItemSelectionModel::Select);
}

int firstSelected(const std::vector<char>& flags)
{
    for (size_t row = 0; row < flags.size(); ++row) {
        if (flags[row])
            return static_cast<int>(row);
    }
    return -1;
}

// The column at the left edge of the list, so that showing a row does not scroll sideways.
int leftColumn(const QTableView& view)
{
    const int column = view.horizontalHeader()->logicalIndexAt(0);
    return column >= 0 ? column : 0;
}

// Notifications stay off for the whole walk, whatever happens inside it.
class NotificationPause
{
public:
    explicit NotificationPause(PhoneBook& phoneBook)
        : m_phoneBook(phoneBook), m_owner(!phoneBook.NotificationsSuspended())
    {
        if (m_owner)
            m_phoneBook.SuspendNotifications();
    }
    ~NotificationPause()
    {
        if (m_owner)
            m_phoneBook.ResumeNotifications();
    }
    NotificationPause(const NotificationPause&) = delete;
    NotificationPause& operator=(const NotificationPause&) = delete;

private:
    PhoneBook& m_phoneBook;
    bool m_owner;
};

} // namespace

bool RunContactSearch(QWidget* parent, PhoneBookTableModel& model, QTableView& view)
{
    const std::optional<ContactSearch> search = SearchContactsDialog::Ask(parent);
    if (!search)
        return false;
    QItemSelectionModel* selection = view.selectionModel();
    if (!selection)
        return true;

    const int rows = model.rowCount();
    std::vector<char> flags = selectedRows(*selection, rows);
    const int found = search->Apply(model.View(), model.Ascending(), flags);
    selectRows(*selection, model, flags);

    const int first = firstSelected(flags);
    const int column = leftColumn(view);
    // The focus goes to the last row found; when the search found none and the focused row is no longer
    // selected, to the first selected row.
    int focus = found;
    const QModelIndex current = selection->currentIndex();
    if (focus < 0 && first >= 0 && (!current.isValid() || !flags[static_cast<size_t>(current.row())]))
        focus = first;
    if (focus >= 0)
        selection->setCurrentIndex(model.index(focus, column), QItemSelectionModel::NoUpdate);
    if (first >= 0)
        view.scrollTo(model.index(first, column));
    return true;
}

void RunDuplicateSearch(QWidget* parent, PhoneBook& phoneBook, PhoneBookTableModel& model, QTableView& view)
{
    const std::vector<DuplicateFinder::Group> groups = DuplicateFinder::Find(model.View());
    NotificationPause pause(phoneBook);
    for (const DuplicateFinder::Group& group : groups) {
        const DuplicateContactsDialog::Result result = DuplicateContactsDialog::Ask(parent, group);
        // The rows of removed contacts draw empty until the one rebuild at the end.
        if (DuplicateFinder::Resolve(phoneBook, group, result.choice, result.selected) > 0)
            view.viewport()->update();
    }
    if (groups.empty())
        MessageBox::ask(PhoneBookTexts::kNoDuplicates, PhoneBookTexts::kCaptionDuplicates,
                        MessageBox::Icon::Information, MessageBox::Buttons::Ok);
}

bool RunContactSearch(QWidget* parent, ContactListView& list)
{
    return RunContactSearch(parent, list.model(), list);
}

void RunDuplicateSearch(QWidget* parent, PhoneBook& phoneBook, ContactListView& list)
{
    RunDuplicateSearch(parent, phoneBook, list.model(), list);
}

} // namespace quillon
