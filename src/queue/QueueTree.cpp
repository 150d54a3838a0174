/*
 * Displays the queue and the archive as a tree of folders, messages and detail lines, with
 * selection rules of its own for mouse and keyboard. Changes to the messages are passed on to the
 * model, while the view keeps two things itself: m_open, the expanded folders and messages by kind
 * and position, and m_anchor, the row a Shift range starts from. Rebuild() carries the open rows
 * over by those keys and clears the anchor. Mouse presses, Shift ranges and key moves all end by
 * setting the current row and, where a new range should start there, the anchor. Double clicks on
 * messages, the Delete key and menu requests leave as signals.
 */
#include "queue/QueueTree.h"

#include "queue/QueuePictureDelegate.h"
#include "queue/QueueTreeModel.h"
#include "widgets/PlainFrame.h"
#include "widgets/UiText.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <tuple>

namespace quillon {

namespace {

using Kind = QueueView::Item::Kind;

constexpr auto kRows = QItemSelectionModel::Rows;

uint64_t key(SmsQueue::Position pos)
{
    return static_cast<uint64_t>(pos);
}

// Display order of a row: folder, message, detail line (-1 where the row is the level above).
std::array<int, 3> displayKey(const QModelIndex& index)
{
    // The third message of the second folder gives {1, 2, -1} and its first detail line {1, 2, 0}.
    // Since -1 is below every row number, a parent sorts directly before its children.
    const QModelIndex parent = index.parent();
    if (!parent.isValid())
        return {index.row(), -1, -1};
    const QModelIndex grandParent = parent.parent();
    if (!grandParent.isValid())
        return {parent.row(), index.row(), -1};
    return {grandParent.row(), parent.row(), index.row()};
}

} // namespace

QueueTree::QueueTree(const SmsQueue& queue, QWidget* parent)
    : QTreeView(parent), m_model(new QueueTreeModel(queue, this))
{
    ui::setControlId(this, kControlId);
    UsePlainFrame(this);
    setModel(m_model);
    setItemDelegate(new QueuePictureDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Every row is one line of text beside a picture: the view need not measure a long archive row by row.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(kPictureSize, kPictureSize));
    // Double clicks and the expansion arrows are handled here, by their own rules.
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model may hold back the children of a row until it is opened, so they are fetched here.
    // Expanding by code comes through here as well, which is how Rebuild() fills m_open again.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (m_model->canFetchMore(index))
            m_model->fetchMore(index);
        remember(index, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { remember(index, false); });
    // Comes last: it needs the model set and the two connections made, or the folders it opens
    // would not be remembered.
    Rebuild();
}

const char* QueueTree::pictureResource(QueuePicture picture)
{
    return QueuePictureDelegate::resource(picture);
}

QIcon QueueTree::pictureIcon(QueuePicture picture)
{
    return QueuePictureDelegate::icon(picture);
}

// --- Changes ---

void QueueTree::remember(const QModelIndex& index, bool open)
{
    const Item item = itemOf(index);
    if (!item.IsFolder() && !item.IsMessage())
        return;
    // Rebuild() looks the folders up with position 0, so a folder's item must carry that position
    // to be found again.
    const OpenKey k{static_cast<int>(item.kind), key(item.position)};
    if (open)
        m_open.insert(k);
    else
        m_open.erase(k);
}

void QueueTree::Rebuild()
{
    // What the user opened stays open; both folders start open.
    const auto wasOpen = [&](Kind kind) { return !m_built || m_open.count({static_cast<int>(kind), 0}) > 0; };
    // Both answers have to be taken before m_open is emptied below.
    const bool waitingOpen = wasOpen(Kind::QueueFolder);
    const bool sentOpen = wasOpen(Kind::SentFolder);
    // Expanding rows below writes to m_open through remember(), so the old keys are moved out and
    // walked separately. Messages that no longer have a row are not expanded and so drop out of
    // the set.
    const std::set<OpenKey> open = std::move(m_open);
    m_open.clear();
    m_anchor = QPersistentModelIndex();
    m_model->Rebuild();
    // Until this is set, wasOpen() answers true for both folders, although m_open is still empty
    // on the first build.
    m_built = true;

    setExpanded(folderIndex(Kind::QueueFolder), waitingOpen);
    setExpanded(folderIndex(Kind::SentFolder), sentOpen);
    for (const auto& [kind, pos] : open) {
        const Item item{static_cast<Kind>(kind), static_cast<SmsQueue::Position>(pos)};
        // Folder keys are in the set too, but the folders have been dealt with above.
        if (item.IsMessage()) {
            const QModelIndex index = messageIndex(item.list(), item.position);
            if (index.isValid())
                setExpanded(index, true);
        }
    }
}

void QueueTree::ShowQueued(SmsQueue::Position pos)
{
    ShowQueued(std::vector<SmsQueue::Position>{pos});
}

void QueueTree::ShowQueued(const std::vector<SmsQueue::Position>& positions)
{
    m_model->ShowQueued(positions);
}

void QueueTree::ShowSent(SmsQueue::Position archivePos)
{
    m_model->ShowSent(archivePos);
}

void QueueTree::ShowPicture(SmsQueue::List list, SmsQueue::Position pos, QueuePicture picture)
{
    m_model->ShowPicture(list, pos, picture);
}

void QueueTree::RemoveMessage(SmsQueue::List list, SmsQueue::Position pos)
{
    const Kind kind = list == SmsQueue::List::Archive ? Kind::SentMessage : Kind::QueueMessage;
    // Forgets the open state as well, so that a later Rebuild() does not expand another message
    // found at this position.
    m_open.erase({static_cast<int>(kind), key(pos)});
    m_model->RemoveMessage(list, pos);
}

void QueueTree::RemoveMessages(SmsQueue::List list, const std::vector<SmsQueue::Position>& positions)
{
    const Kind kind = list == SmsQueue::List::Archive ? Kind::SentMessage : Kind::QueueMessage;
    for (SmsQueue::Position pos : positions)
        m_open.erase({static_cast<int>(kind), key(pos)});
    m_model->RemoveMessages(list, positions);
}

// --- Reading ---

QModelIndex QueueTree::folderIndex(Kind folder) const
{
    return m_model->folderIndex(folder);
}

QModelIndex QueueTree::messageIndex(SmsQueue::List list, SmsQueue::Position pos) const
{
    return m_model->messageIndex(list, pos);
}

QModelIndex QueueTree::indexOf(const Item& item) const
{
    switch (item.kind) {
    case Kind::QueueFolder:
    case Kind::SentFolder:
        return folderIndex(item.kind);
    case Kind::QueueMessage:
    case Kind::SentMessage:
        return messageIndex(item.list(), item.position);
    // A detail line leads to the message it belongs to, not to its own row, so making such an item
    // current selects the message.
    case Kind::DetailLine: {
        // Positions are never shared by the two lists.
        const QModelIndex queued = messageIndex(SmsQueue::List::Queue, item.position);
        return queued.isValid() ? queued : messageIndex(SmsQueue::List::Archive, item.position);
    }
    case Kind::None:
        break;
    }
    return {};
}

QueueView::Item QueueTree::itemOf(const QModelIndex& index) const
{
    return m_model->itemAt(index);
}

std::optional<QueuePicture> QueueTree::pictureOf(const QModelIndex& index) const
{
    return m_model->pictureAt(index);
}

// The selection model promises no display order, so the rows are sorted by displayKey(). Messages
// picked as {1, 0, -1}, {0, 2, -1}, {0, 1, -1} come out as the second and third of the first
// folder, then the first of the second folder.
std::vector<QueueView::Item> QueueTree::SelectedItems() const
{
    QModelIndexList selected = selectionModel()->selectedRows();
    std::vector<std::pair<std::array<int, 3>, QModelIndex>> keyed;
    keyed.reserve(selected.size());
    for (const QModelIndex& index : selected)
        keyed.emplace_back(displayKey(index), index);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Item> out;
    out.reserve(keyed.size());
    for (const auto& [order, index] : keyed)
        out.push_back(itemOf(index));
    return out;
}

QueueView::Item QueueTree::CurrentItem() const
{
    return itemOf(currentIndex());
}

// The result holds kinds and positions instead of model indexes, so a caller can go on using the
// list after rows have moved or gone.
std::vector<QueueView::Item> QueueTree::FolderMessages(Kind folder) const
{
    std::vector<Item> out;
    const QModelIndex parent = folderIndex(folder);
    if (!parent.isValid())
        return out;
    const int count = m_model->rowCount(parent);
    out.reserve(count);
    for (int row = 0; row < count; ++row)
        out.push_back(itemOf(m_model->index(row, 0, parent)));
    return out;
}

// For a message in row 3 this asks for row 4 of the same folder. Anything that is not a message,
// or has no row in the tree, gives an empty item; after the last message there is no row to find.
QueueView::Item QueueTree::NextInFolder(const Item& message) const
{
    if (!message.IsMessage())
        return {};
    const QModelIndex index = messageIndex(message.list(), message.position);
    if (!index.isValid())
        return {};
    return itemOf(m_model->index(index.row() + 1, 0, index.parent()));
}

void QueueTree::ClearSelection()
{
    // The current row and the anchor stay, so a Shift click can still start from there.
    clearSelection();
}

void QueueTree::SetCurrentItem(const Item& item)
{
    const QModelIndex target = indexOf(item);
    if (target.isValid()) {
        // Select without Clear adds the row to what is already selected; a caller that wants it
        // alone clears the selection first. An item without a row changes nothing.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::Select | kRows);
        m_anchor = currentIndex();
    }
}

void QueueTree::ClearCurrentItem()
{
    // NoUpdate leaves the selected rows selected; only the current row and the anchor go.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_anchor = QPersistentModelIndex();
}

// --- Mouse and keyboard ---

bool QueueTree::isMessage(const QModelIndex& index) const
{
    return index.isValid() && itemOf(index).IsMessage();
}

bool QueueTree::isOnPictureOrText(const QModelIndex& index, const QPoint& pos) const
{
    if (!index.isValid())
        return false;
    const QRect row = visualRect(index);
    if (pos.y() < row.top() || pos.y() > row.bottom())
        return false;
    // A row's rectangle can reach well past its text, so the right edge is worked out from the
    // text width. With the row starting at 40, a picture of 16 and a text of 100, positions 40 to
    // 172 count as a hit.
    const QRect text = fontMetrics().boundingRect(QRect(), Qt::AlignLeft, index.data().toString());
    // The picture, the gaps the style leaves around it and the text.
    const int right = row.left() + iconSize().width() + text.width() + 16;
    return pos.x() >= row.left() && pos.x() <= right;
}

bool QueueTree::toggleExpansionAt(const QModelIndex& index, const QPoint& pos)
{
    // The arrow sits in the last step of indentation before the row.
    const QRect row = visualRect(index);
    // With a row starting at 40 and an indentation of 20, only 20 to 39 hit the arrow. Further
    // left lie the steps of the levels above, and rows without children have nothing to turn.
    if (!m_model->hasChildren(index) || pos.x() >= row.left() || pos.x() < row.left() - indentation())
        return false;
    setExpanded(index, !isExpanded(index));
    return true;
}

void QueueTree::makeCurrent(const QModelIndex& index)
{
    // NoUpdate moves the current row without touching the selection, which selectRange() has just
    // set and rightClick() wants to keep.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void QueueTree::selectOnly(const QModelIndex& index)
{
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | kRows);
}

// Both rows must have the same parent, which the callers check. They may come in either order:
// rows 5 and 2 select 2 to 5. The target becomes current and the anchor is left alone, so the next
// step moves the far end of the range.
void QueueTree::selectRange(const QModelIndex& from, const QModelIndex& to)
{
    const QModelIndex parent = to.parent();
    const int first = std::min(from.row(), to.row());
    const int last = std::max(from.row(), to.row());
    const QItemSelection range(m_model->index(first, 0, parent), m_model->index(last, 0, parent));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect | kRows);
    makeCurrent(to);
}

void QueueTree::leftClick(const QModelIndex& index, Qt::KeyboardModifiers modifiers)
{
    const Kind kind = itemOf(index).kind;
    // Tested before Shift, so a click with both keys held counts as a Ctrl click.
    if (modifiers & Qt::ControlModifier) {
        // A detail line cannot join a selection: the click starts a new one.
        if (kind == Kind::DetailLine) {
            selectOnly(index);
            m_anchor = currentIndex();
            return;
        }
        const QModelIndex previous = currentIndex();
        // Differs also when the current row is a folder or a detail line, not just a message of
        // the other folder. In each case the old selection is dropped before the click counts.
        const bool otherFolder = previous.isValid() && previous.parent() != index.parent();
        if (kind == Kind::QueueFolder || kind == Kind::SentFolder || otherFolder)
            clearSelection();
        // Read after the clearing: a row that was part of a dropped selection is selected again,
        // not switched off.
        const bool wasSelected = selectionModel()->isSelected(index);
        selectionModel()->setCurrentIndex(
            index, (wasSelected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) | kRows);
        m_anchor = currentIndex();
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        // The anchor is lost after Rebuild(), after ClearCurrentItem() or when its row goes; the
        // current row then takes its place.
        if (!m_anchor.isValid())
            m_anchor = currentIndex();
        const QModelIndex anchor = m_anchor;
        if (isMessage(anchor) && isMessage(index) && anchor.parent() == index.parent()) {
            // The anchor does not move, so repeated Shift clicks measure from the same row: with
            // the anchor in row 2, clicks on 6 and then 4 select 2 to 6 and then 2 to 4.
            selectRange(anchor, index);
        } else {
            selectOnly(index);
            m_anchor = currentIndex();
        }
        return;
    }
    selectOnly(index);
    m_anchor = currentIndex();
}

void QueueTree::rightClick(const QModelIndex& index)
{
    // A selected message keeps the selection; anything else becomes the only selected row.
    if (isMessage(index) && selectionModel()->isSelected(index))
        makeCurrent(index);
    else
        selectOnly(index);
    m_anchor = currentIndex();
}

void QueueTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Accepted before the row is looked up, so a press on empty space ends here and leaves the
    // selection and the current row as they were.
    event->accept();
    if (!index.isValid())
        return;
    if (event->button() == Qt::LeftButton) {
        // Left of the row lies the indentation with the arrow. A press there may turn the row but
        // does not select it, even when it misses the arrow.
        if (pos.x() < visualRect(index).left()) {
            toggleExpansionAt(index, pos);
            return;
        }
        leftClick(index, event->modifiers());
    } else if (isOnPictureOrText(index, pos)) {
        // Uses the same hit test as contextMenuEvent(), so the selection changes just where a menu
        // can open. A left press is less strict and also takes the space after the text.
        rightClick(index);
    }
}

void QueueTree::mouseReleaseEvent(QMouseEvent* event)
{
    // The presses did all there is to do; the view's own release would select or expand again.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void QueueTree::mouseMoveEvent(QMouseEvent* event)
{
    // No selecting by dragging: selections follow the folder rules above.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void QueueTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so the first press has already selected
    // the row and only the opening is left to do.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    event->accept();
    if (!index.isValid())
        return;
    if (pos.x() < visualRect(index).left()) {
        // A quick second click on the arrow turns it back, as two clicks would.
        toggleExpansionAt(index, pos);
        return;
    }
    if (!isOnPictureOrText(index, pos))
        return;
    const Item clicked = itemOf(index);
    if (clicked.IsFolder())
        setExpanded(index, !isExpanded(index));
    else if (clicked.IsMessage())
        emit messageDoubleClicked(clicked);
}

// Moves the far end of a Shift range by one row, -1 up or 1 down. With the anchor in row 3 and the
// current row 5, Up selects 3 to 4, then row 3 alone, then 2 to 3. On a folder or a detail line
// nothing happens.
void QueueTree::extendRange(int step)
{
    const QModelIndex current = currentIndex();
    if (!isMessage(current))
        return;
    const QModelIndex parent = current.parent();
    const QModelIndex next = m_model->index(current.row() + step, 0, parent);
    // Before the first and after the last message there is no row, which keeps the range inside
    // its folder.
    if (!next.isValid())
        return;
    QModelIndex anchor = m_anchor;
    // An anchor that is gone, is no message or lies in the other folder cannot span a range with
    // this row, so a new one starts at the current row.
    if (!isMessage(anchor) || anchor.parent() != parent) {
        anchor = current;
        m_anchor = current;
    }
    selectRange(anchor, next);
    scrollTo(next);
}

void QueueTree::keyPressEvent(QKeyEvent* event)
{
    // Selecting everything would cross the folders.
    if (event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ShiftModifier) {
        if (!(modifiers & Qt::ControlModifier) &&
            (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            extendRange(event->key() == Qt::Key_Up ? -1 : 1);
            event->accept();
            return;
        }
        // Other ranges by keyboard would cross the folders: the key only moves.
        QKeyEvent plain(event->type(), event->key(), modifiers & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), event->count());
        movedBy(&plain);
        // The view works on the copy, so its verdict is carried back; otherwise the sender would
        // not learn whether the key was used.
        event->setAccepted(plain.isAccepted());
        return;
    }
    movedBy(event);
}

void QueueTree::movedBy(QKeyEvent* event)
{
    // A move starts the next range where it ends; keys that do not move (Shift itself) keep the anchor.
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (currentIndex() != before)
        m_anchor = currentIndex();
}

void QueueTree::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can deliver releases marked as repeats. Passing over those gives one signal for
    // each stroke, however long the key is held.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        event->accept();
        emit deleteReleased();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

void QueueTree::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
        if (!isOnPictureOrText(index, event->pos()))
            return;
    } else {
        // From the keyboard: the menu opens below the current row.
        index = currentIndex();
        if (index.isValid()) {
            // Scrolling comes first, since the rectangle below depends on the scroll position and
            // a row out of sight would put the menu outside the view.
            scrollTo(index);
            const QRect row = visualRect(index);
            globalPos = viewport()->mapToGlobal(QPoint(row.left() + kPictureSize, row.bottom()));
        }
    }
    // Reached from the keyboard when there is no current row to open a menu for.
    if (!index.isValid())
        return;
    event->accept();
    emit contextMenuWanted(itemOf(index), globalPos);
}

} // namespace quillon
