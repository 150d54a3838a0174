#include "phonebook/ContactListView.h"

#include "phonebook/OrderColumnDelegate.h"
#include "phonebook/PhoneBookTableModel.h"
#include "widgets/PlainFrame.h"
#include "widgets/UiText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

constexpr int kColumns = PhoneBookTableModel::kColumns;
// Room left after the longest text of a column, so that it does not touch the grid line.
constexpr int kTextPadding = 6;

// The selected rows as sorted, non-overlapping intervals [first, last]. A selection may hold ranges
// that touch or overlap (selections made with Ctrl and Shift), and only rows matter here.
std::vector<std::pair<int, int>> selectedIntervals(const QItemSelection& selection)
{
    std::vector<std::pair<int, int>> intervals;
    intervals.reserve(static_cast<size_t>(selection.size()));
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid())
            intervals.emplace_back(range.top(), range.bottom());
    }
    std::sort(intervals.begin(), intervals.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& interval : intervals) {
        if (!merged.empty() && interval.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    return merged;
}

} // namespace

ContactListView::ContactListView(PhoneBook& phoneBook, int controlId, QWidget* parent)
    : QTableView(parent), m_model(new PhoneBookTableModel(phoneBook, this)),
      m_orderDelegate(new OrderColumnDelegate(this)), m_columnVisible(kColumns, true),
      m_wantedWidth(kColumns, 0)
{
    ui::setControlId(this, controlId);
    UsePlainFrame(this);
    QTableView::setModel(m_model);
    setItemDelegateForColumn(0, m_orderDelegate);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);

    // Every row has the same height, so the view never asks the rows for their sizes and paints only
    // the rows on screen.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(OrderColumnDelegate::kPictureSize + 2);
    rows->setDefaultSectionSize(std::max(fontMetrics().height() + 4, OrderColumnDelegate::kPictureSize + 4));

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // Not the header's own stretch: it would narrow the last column below its content in a narrow
    // window and keep the user from widening it.
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(
        std::min(header->minimumSectionSize(),
                 m_orderDelegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).width()));
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        DeselectAll();
        m_model->ColumnClicked(column);
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_sizing || !IsColumnVisible(column))
            return;
        m_wantedWidth[static_cast<size_t>(column)] = size;
        StretchLastColumn();
    });
    connect(header, &QHeaderView::sectionMoved, this, &ContactListView::StretchLastColumn);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ContactListView::OnModelReset);
    OnModelReset();
}

ContactListView::~ContactListView() = default;

void ContactListView::OnModelReset()
{
    ShowSortOrder();
    // A reset also follows a column click; the widths are fitted only after the rows were rebuilt.
    if (m_model->RebuildCount() == m_fittedRebuild)
        return;
    m_fittedRebuild = m_model->RebuildCount();
    FitColumns();
}

void ContactListView::ShowSortOrder()
{
    horizontalHeader()->setSortIndicator(m_model->SortColumn(),
                                         m_model->Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ContactListView::HideColumn(int column)
{
    if (column < 0 || column >= kColumns)
        return;
    m_columnVisible[static_cast<size_t>(column)] = false;
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->setSectionHidden(column, true);
    StretchLastColumn();
}

void ContactListView::StretchLastColumn()
{
    if (m_sizing)
        return;
    const QScopedValueRollback<bool> sizing(m_sizing, true);
    QHeaderView* header = horizontalHeader();
    int last = -1;
    for (int visual = kColumns - 1; visual >= 0 && last < 0; --visual) {
        if (IsColumnVisible(header->logicalIndex(visual)))
            last = header->logicalIndex(visual);
    }
    if (m_stretchedColumn >= 0 && m_stretchedColumn != last && IsColumnVisible(m_stretchedColumn))
        header->resizeSection(m_stretchedColumn, m_wantedWidth[static_cast<size_t>(m_stretchedColumn)]);
    m_stretchedColumn = last;
    if (last < 0)
        return;
    int others = 0;
    for (int column = 0; column < kColumns; ++column) {
        if (column != last && IsColumnVisible(column))
            others += header->sectionSize(column);
    }
    const int width = std::max(m_wantedWidth[static_cast<size_t>(last)], viewport()->width() - others);
    if (header->sectionSize(last) != width)
        header->resizeSection(last, width);
}

bool ContactListView::IsColumnVisible(int column) const
{
    return column >= 0 && column < kColumns && m_columnVisible[static_cast<size_t>(column)];
}

const Contact* ContactListView::GetContactAt(int row) const
{
    return m_model->GetContactAt(row);
}

Contact ContactListView::GetCurrentContact() const
{
    const int selected = NextSelectedRow(-1);
    const int row = selected >= 0 ? selected : (m_model->rowCount() > 0 ? m_model->RowOfPosition(0) : -1);
    if (const Contact* contact = GetContactAt(row))
        return *contact;
    return Contact();
}

bool ContactListView::SelectContact(const Contact& contact)
{
    DeselectAll();
    const int count = m_model->rowCount();
    for (int row = 0; row < count; ++row) {
        const Contact* shown = GetContactAt(row);
        if (shown && shown->IsSameContact(contact)) {
            FocusRow(row);
            return true;
        }
    }
    return false;
}

void ContactListView::DeselectAll()
{
    selectionModel()->clearSelection();
}

void ContactListView::SelectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    selectionModel()->select(IndexOfRow(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int ContactListView::SelectedCount() const
{
    int count = 0;
    for (const auto& [first, last] : selectedIntervals(selectionModel()->selection()))
        count += last - first + 1;
    return count;
}

int ContactListView::NextSelectedRow(int after) const
{
    for (const auto& [first, last] : selectedIntervals(selectionModel()->selection())) {
        if (last > after)
            return std::max(first, after + 1);
    }
    return -1;
}

std::vector<int> ContactListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const auto& [first, last] : selectedIntervals(selectionModel()->selection())) {
        for (int row = first; row <= last; ++row)
            rows.push_back(row);
    }
    return rows;
}

std::vector<const Contact*> ContactListView::SelectedContacts() const
{
    std::vector<const Contact*> contacts;
    for (int row : SelectedRows()) {
        if (const Contact* contact = GetContactAt(row))
            contacts.push_back(contact);
    }
    return contacts;
}

QModelIndex ContactListView::IndexOfRow(int row) const
{
    int column = columnAt(0);
    if (column < 0 || !m_columnVisible[static_cast<size_t>(column)]) {
        column = 0;
        for (int visual = 0; visual < kColumns; ++visual) {
            const int logical = horizontalHeader()->logicalIndex(visual);
            if (IsColumnVisible(logical)) {
                column = logical;
                break;
            }
        }
    }
    return m_model->index(row, column);
}

void ContactListView::FocusRow(int row)
{
    const QModelIndex index = IndexOfRow(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

int ContactListView::LastFullyVisibleRow() const
{
    const int height = viewport()->height();
    int row = rowAt(height - 1);
    if (row < 0)
        return m_model->rowCount() - 1;
    if (rowViewportPosition(row) + rowHeight(row) > height)
        --row;
    return row;
}

void ContactListView::keyPressEvent(QKeyEvent* event)
{
    // The Delete key types no character, so it leaves the letters typed as they are.
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        emit deletePressed();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty()) {
        const QChar ch = text.at(0);
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) {
            event->accept();
            TypeLetter(static_cast<char>(ch.unicode()));
            return;
        }
        m_typeAhead.Reset();
    }
    QTableView::keyPressEvent(event);
}

void ContactListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    StretchLastColumn();
}

void ContactListView::keyboardSearch(const QString&)
{
    // Other characters find nothing: the list has no text search of its own.
}

void ContactListView::TypeLetter(char letter)
{
    const int firstSelected = NextSelectedRow(-1);
    const int selectedPosition = firstSelected < 0 ? -1 : m_model->PositionOfRow(firstSelected);
    const TypeAhead::Result result = m_typeAhead.Type(letter, m_model->View(), selectedPosition);
    DeselectAll();
    if (result.position < 0)
        return;
    const int row = m_model->RowOfPosition(result.position);
    if (!result.wrapped) {
        const int lastVisible = LastFullyVisibleRow();
        if (row > lastVisible) {
            // Scroll half a page beyond the row first, so that it ends up near the middle.
            const int page = std::max(1, lastVisible - std::max(rowAt(0), 0) + 1);
            const int further = std::min(row + page / 2, m_model->rowCount() - 1);
            scrollTo(IndexOfRow(further), QAbstractItemView::EnsureVisible);
        }
    }
    FocusRow(row);
}

std::vector<int> ContactListView::RowsToMeasure() const
{
    const int count = m_model->rowCount();
    std::vector<int> rows;
    if (count <= kMeasuredRows) {
        rows.resize(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row)
            rows[static_cast<size_t>(row)] = row;
        return rows;
    }
    // The rows on screen, then an even sample of the whole list.
    const int top = std::max(rowAt(0), 0);
    int bottom = rowAt(viewport()->height() - 1);
    if (bottom < 0)
        bottom = std::min(count - 1, top + kMeasuredRows / 4);
    for (int row = top; row <= bottom; ++row)
        rows.push_back(row);
    for (int i = 0; i < kMeasuredRows; ++i)
        rows.push_back(static_cast<int>(static_cast<long long>(i) * count / kMeasuredRows));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ContactListView::ContentWidth(int column, const std::vector<int>& rows) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QAbstractItemDelegate* delegate = itemDelegateForColumn(column);
    if (!delegate)
        delegate = itemDelegate();
    int width = 0;
    for (int row : rows) {
        const QModelIndex index = m_model->index(row, column);
        width = std::max(width, delegate->sizeHint(option, index).width());
    }
    return width + kTextPadding + (showGrid() ? 1 : 0);
}

void ContactListView::FitColumns()
{
    const std::vector<int> rows = RowsToMeasure();
    QHeaderView* header = horizontalHeader();
    {
        const QScopedValueRollback<bool> sizing(m_sizing, true);
        for (int column = 0; column < kColumns; ++column) {
            if (!m_columnVisible[static_cast<size_t>(column)])
                continue;
            int width = 0;
            if (column == 0) {
                // The pictures all have one size; the title stays readable above them.
                QStyleOptionViewItem option;
                initViewItemOption(&option);
                width =
                    std::max(m_orderDelegate->sizeHint(option, QModelIndex()).width() + (showGrid() ? 1 : 0),
                             header->sectionSizeHint(column));
            } else {
                width = std::max(ContentWidth(column, rows), header->sectionSizeHint(column));
            }
            m_wantedWidth[static_cast<size_t>(column)] = width;
            header->resizeSection(column, width);
        }
    }
    m_stretchedColumn = -1;
    StretchLastColumn();
}

} // namespace quillon
