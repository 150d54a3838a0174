#include "queue/QueueTree.h"

#include "message/SmsRecord.h"
#include "queue/PendingOrder.h"
#include "queue/QueueItemText.h"
#include "widgets/AppIcons.h"
#include "widgets/UiText.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace quillon {

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;

using Kind = QueueView::Item::Kind;

uint64_t key(SmsQueue::Position pos)
{
    return static_cast<uint64_t>(pos);
}

int listIndex(SmsQueue::List list)
{
    return static_cast<int>(list);
}

constexpr auto kRows = QItemSelectionModel::Rows;

} // namespace

QueueTree::QueueTree(const SmsQueue& queue, QWidget* parent) : QTreeWidget(parent), m_queue(queue)
{
    ui::setControlId(this, kControlId);
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(kPictureSize, kPictureSize));
    // Double clicks and the expansion arrows are handled here, by their own rules.
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemExpanded, this, &QueueTree::addDetailLines);
    Rebuild();
}

const char* QueueTree::pictureResource(QueuePicture picture)
{
    switch (picture) {
    case QueuePicture::Waiting:
        return "queue-waiting.svg";
    case QueuePicture::Disabled:
        return "queue-disabled.svg";
    case QueuePicture::Failed:
        return "queue-failed.svg";
    case QueuePicture::Sending:
        return "queue-sending.svg";
    case QueuePicture::Folder:
        return "queue-folder.svg";
    case QueuePicture::Sent:
        return "queue-sent.svg";
    case QueuePicture::TimeLine:
        return "queue-time.svg";
    case QueuePicture::SenderLine:
        return "queue-sender.svg";
    case QueuePicture::NumberLine:
        return "queue-number.svg";
    case QueuePicture::WaitingWithTime:
        return "queue-waiting-time.svg";
    }
    return "queue-disabled.svg";
}

QIcon QueueTree::pictureIcon(QueuePicture picture)
{
    // Drawn once per picture and run: a big queue shows the same ten pictures thousands of times.
    static QHash<int, QIcon> cache;
    const int number = static_cast<int>(picture);
    auto it = cache.find(number);
    if (it == cache.end()) {
        QIcon icon;
        const QString name = QString::fromLatin1(pictureResource(picture));
        for (int side : {kPictureSize, 2 * kPictureSize}) {
            const QPixmap pixmap = AppIcons::render(name, QSize(side, side));
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
        it = cache.insert(number, icon);
    }
    return *it;
}

// --- Building ---

QTreeWidgetItem* QueueTree::newFolder(Kind kind, int textId)
{
    auto* folder = new QTreeWidgetItem(this);
    folder->setText(0, ui::text(textId));
    folder->setData(0, kKindRole, static_cast<int>(kind));
    folder->setData(0, kPositionRole, QVariant::fromValue<qulonglong>(0));
    setPicture(folder, QueuePicture::Folder);
    return folder;
}

QTreeWidgetItem* QueueTree::newMessage(SmsQueue::List list, SmsQueue::Position pos, const SmsRecord& sms,
                                       QueuePicture picture)
{
    const Kind kind = list == SmsQueue::List::Archive ? Kind::SentMessage : Kind::QueueMessage;
    auto* message = new QTreeWidgetItem();
    message->setText(0, ui::toQt(QueueItemText::ItemText(sms)));
    message->setData(0, kKindRole, static_cast<int>(kind));
    message->setData(0, kPositionRole, QVariant::fromValue<qulonglong>(key(pos)));
    setPicture(message, picture);
    // The six detail lines are made when the message is first opened: a long archive would otherwise
    // cost seven items a record to build and to take down.
    message->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_items[listIndex(list)][key(pos)] = message;
    return message;
}

void QueueTree::addDetailLines(QTreeWidgetItem* message)
{
    const Item item = itemOf(message);
    if (!item.IsMessage() || message->childCount() > 0)
        return;
    const std::optional<SmsRecord> sms = m_queue.Copy(item.list(), item.position);
    if (!sms)
        return;
    const auto lines = QueueItemText::DetailLines(*sms);
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < QueueItemText::kLineCount; ++i) {
        auto* line = new QTreeWidgetItem();
        line->setText(0, ui::toQt(lines[i]));
        line->setData(0, kKindRole, static_cast<int>(Kind::DetailLine));
        line->setData(0, kPositionRole, QVariant::fromValue<qulonglong>(key(item.position)));
        setPicture(line, QueueItemText::DetailPicture(i));
        children.append(line);
    }
    message->addChildren(children);
}

void QueueTree::setPicture(QTreeWidgetItem* item, std::optional<QueuePicture> picture)
{
    if (picture) {
        item->setIcon(0, pictureIcon(*picture));
        item->setData(0, kPictureRole, static_cast<int>(*picture));
    } else {
        // An empty picture keeps the texts of all six detail lines in one column.
        static const QIcon blank = [] {
            QPixmap pixmap(kPictureSize, kPictureSize);
            pixmap.fill(Qt::transparent);
            return QIcon(pixmap);
        }();
        item->setIcon(0, blank);
        item->setData(0, kPictureRole, QVariant());
    }
}

void QueueTree::Rebuild()
{
    // What the user opened stays open.
    const bool firstBuild = m_waiting == nullptr;
    const bool waitingOpen = firstBuild || m_waiting->isExpanded();
    const bool sentOpen = firstBuild || m_sent->isExpanded();
    std::unordered_set<uint64_t> openMessages;
    for (const auto& items : m_items)
        for (const auto& [pos, item] : items)
            if (item->isExpanded())
                openMessages.insert(pos);

    m_anchor = QPersistentModelIndex();
    clear();
    m_items[0].clear();
    m_items[1].clear();
    m_waiting = newFolder(Kind::QueueFolder, QueueItemText::kWaitingFolderText);
    m_sent = newFolder(Kind::SentFolder, QueueItemText::kSentFolderText);

    std::unordered_set<uint64_t> stillFailed;
    QList<QTreeWidgetItem*> waiting;
    for (SmsQueue::Position pos : PendingOrder::Of(m_queue)) {
        const std::optional<SmsRecord> sms = m_queue.Copy(SmsQueue::List::Queue, pos);
        if (!sms)
            continue;
        QueuePicture picture = QueueItemText::PictureFor(*sms, SmsQueue::List::Queue);
        if (sms->state == SmsRecord::Failed && m_failedThisRun.count(key(pos))) {
            picture = QueuePicture::Failed;
            stillFailed.insert(key(pos));
        }
        waiting.append(newMessage(SmsQueue::List::Queue, pos, *sms, picture));
    }
    m_failedThisRun = std::move(stillFailed);
    m_waiting->addChildren(waiting);

    QList<QTreeWidgetItem*> sent;
    m_queue.ForEach(SmsQueue::List::Archive, [&](SmsQueue::Position pos, const SmsRecord& sms) {
        sent.prepend(newMessage(SmsQueue::List::Archive, pos, sms, QueuePicture::Sent)); // newest first
    });
    m_sent->addChildren(sent);

    m_waiting->setExpanded(waitingOpen);
    m_sent->setExpanded(sentOpen);
    for (const auto& items : m_items)
        for (const auto& [pos, item] : items)
            if (openMessages.count(pos))
                item->setExpanded(true);
}

void QueueTree::ShowQueued(SmsQueue::Position pos)
{
    ShowQueued(std::vector<SmsQueue::Position>{pos});
}

void QueueTree::ShowQueued(const std::vector<SmsQueue::Position>& positions)
{
    QList<QTreeWidgetItem*> added;
    for (SmsQueue::Position pos : positions) {
        if (messageItem(SmsQueue::List::Queue, pos))
            continue;
        if (const std::optional<SmsRecord> sms = m_queue.Copy(SmsQueue::List::Queue, pos))
            added.append(newMessage(SmsQueue::List::Queue, pos, *sms,
                                    QueueItemText::PictureFor(*sms, SmsQueue::List::Queue)));
    }
    if (added.isEmpty())
        return;
    m_waiting->addChildren(added);
    sortWaiting();
}

void QueueTree::ShowSent(SmsQueue::Position archivePos)
{
    if (messageItem(SmsQueue::List::Archive, archivePos))
        return;
    if (const std::optional<SmsRecord> sms = m_queue.Copy(SmsQueue::List::Archive, archivePos))
        m_sent->insertChild(0, newMessage(SmsQueue::List::Archive, archivePos, *sms, QueuePicture::Sent));
}

void QueueTree::sortWaiting()
{
    // The order the send worker follows: by time, earliest first, equal times in queue order.
    std::unordered_map<uint64_t, size_t> rank;
    const std::vector<SmsQueue::Position> order = PendingOrder::Of(m_queue);
    for (size_t i = 0; i < order.size(); ++i)
        rank[key(order[i])] = i;
    const auto rankOf = [&](QTreeWidgetItem* item) {
        const auto it = rank.find(item->data(0, kPositionRole).toULongLong());
        return it == rank.end() ? order.size() : it->second; // a record gone meanwhile: last
    };

    std::vector<QTreeWidgetItem*> items;
    items.reserve(m_waiting->childCount());
    for (int i = 0; i < m_waiting->childCount(); ++i)
        items.push_back(m_waiting->child(i));
    std::vector<QTreeWidgetItem*> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return rankOf(a) < rankOf(b); });
    if (sorted == items)
        return;

    // Taking the items out forgets their selection and expansion: both are put back.
    QTreeWidgetItem* current = currentItem();
    QTreeWidgetItem* anchor = m_anchor.isValid() ? itemFromIndex(m_anchor) : nullptr;
    std::vector<QTreeWidgetItem*> selected;
    std::vector<QTreeWidgetItem*> open;
    for (QTreeWidgetItem* item : items) {
        if (item->isSelected())
            selected.push_back(item);
        if (item->isExpanded())
            open.push_back(item);
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->isSelected())
                selected.push_back(item->child(i));
    }
    m_waiting->takeChildren();
    QList<QTreeWidgetItem*> list(sorted.begin(), sorted.end());
    m_waiting->addChildren(list);
    for (QTreeWidgetItem* item : open)
        item->setExpanded(true);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    if (current)
        selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
    if (anchor)
        m_anchor = indexFromItem(anchor);
}

void QueueTree::forget(QTreeWidgetItem* message)
{
    const Item item = itemOf(message);
    m_items[listIndex(item.list())].erase(key(item.position));
    if (item.kind == Kind::QueueMessage)
        m_failedThisRun.erase(key(item.position));
}

void QueueTree::ShowPicture(SmsQueue::List list, SmsQueue::Position pos, QueuePicture picture)
{
    QTreeWidgetItem* item = messageItem(list, pos);
    if (!item)
        return;
    setPicture(item, picture);
    if (list == SmsQueue::List::Queue) {
        if (picture == QueuePicture::Failed)
            m_failedThisRun.insert(key(pos));
        else
            m_failedThisRun.erase(key(pos));
    }
}

void QueueTree::RemoveMessage(SmsQueue::List list, SmsQueue::Position pos)
{
    QTreeWidgetItem* item = messageItem(list, pos);
    if (!item)
        return;
    forget(item);
    delete item;
}

// --- Reading ---

QTreeWidgetItem* QueueTree::folderItem(Kind folder) const
{
    if (folder == Kind::QueueFolder)
        return m_waiting;
    if (folder == Kind::SentFolder)
        return m_sent;
    return nullptr;
}

QTreeWidgetItem* QueueTree::messageItem(SmsQueue::List list, SmsQueue::Position pos) const
{
    const auto& items = m_items[listIndex(list)];
    const auto it = items.find(key(pos));
    return it == items.end() ? nullptr : it->second;
}

QTreeWidgetItem* QueueTree::treeItem(const Item& item) const
{
    switch (item.kind) {
    case Kind::QueueFolder:
    case Kind::SentFolder:
        return folderItem(item.kind);
    case Kind::QueueMessage:
    case Kind::SentMessage:
        return messageItem(item.list(), item.position);
    case Kind::DetailLine:
        // Positions are never shared by the two lists.
        if (QTreeWidgetItem* message = messageItem(SmsQueue::List::Queue, item.position))
            return message;
        return messageItem(SmsQueue::List::Archive, item.position);
    case Kind::None:
        break;
    }
    return nullptr;
}

QueueView::Item QueueTree::itemOf(const QTreeWidgetItem* item) const
{
    Item out;
    if (!item)
        return out;
    out.kind = static_cast<Kind>(item->data(0, kKindRole).toInt());
    out.position = static_cast<SmsQueue::Position>(item->data(0, kPositionRole).toULongLong());
    return out;
}

std::optional<QueuePicture> QueueTree::pictureOf(const QTreeWidgetItem* item) const
{
    const QVariant value = item ? item->data(0, kPictureRole) : QVariant();
    if (!value.isValid())
        return std::nullopt;
    return static_cast<QueuePicture>(value.toInt());
}

std::vector<QueueView::Item> QueueTree::SelectedItems() const
{
    std::vector<Item> out;
    for (QTreeWidgetItem* folder : {m_waiting, m_sent}) {
        if (folder->isSelected())
            out.push_back(itemOf(folder));
        for (int i = 0; i < folder->childCount(); ++i) {
            QTreeWidgetItem* message = folder->child(i);
            if (message->isSelected())
                out.push_back(itemOf(message));
            for (int j = 0; j < message->childCount(); ++j)
                if (message->child(j)->isSelected())
                    out.push_back(itemOf(message->child(j)));
        }
    }
    return out;
}

QueueView::Item QueueTree::CurrentItem() const
{
    return itemOf(currentItem());
}

std::vector<QueueView::Item> QueueTree::FolderMessages(Kind folder) const
{
    std::vector<Item> out;
    if (QTreeWidgetItem* f = folderItem(folder)) {
        out.reserve(f->childCount());
        for (int i = 0; i < f->childCount(); ++i)
            out.push_back(itemOf(f->child(i)));
    }
    return out;
}

QueueView::Item QueueTree::NextInFolder(const Item& message) const
{
    if (!message.IsMessage())
        return {};
    QTreeWidgetItem* item = messageItem(message.list(), message.position);
    if (!item || !item->parent())
        return {};
    QTreeWidgetItem* parent = item->parent();
    return itemOf(parent->child(parent->indexOfChild(item) + 1));
}

void QueueTree::ClearSelection()
{
    clearSelection();
}

void QueueTree::SetCurrentItem(const Item& item)
{
    if (QTreeWidgetItem* target = treeItem(item)) {
        selectionModel()->setCurrentIndex(indexFromItem(target), QItemSelectionModel::Select | kRows);
        m_anchor = currentIndex();
    }
}

void QueueTree::ClearCurrentItem()
{
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_anchor = QPersistentModelIndex();
}

// --- Mouse and keyboard ---

bool QueueTree::isMessage(const QTreeWidgetItem* item) const
{
    return item && itemOf(item).IsMessage();
}

bool QueueTree::isOnPictureOrText(const QTreeWidgetItem* item, const QPoint& pos) const
{
    if (!item)
        return false;
    const QRect row = visualItemRect(item);
    if (pos.y() < row.top() || pos.y() > row.bottom())
        return false;
    const QRect text = fontMetrics().boundingRect(QRect(), Qt::AlignLeft, item->text(0));
    // The picture, the gaps the style leaves around it and the text.
    const int right = row.left() + iconSize().width() + text.width() + 16;
    return pos.x() >= row.left() && pos.x() <= right;
}

bool QueueTree::toggleExpansionAt(QTreeWidgetItem* item, const QPoint& pos)
{
    // The arrow sits in the last step of indentation before the item.
    const QRect row = visualItemRect(item);
    const bool hasArrow =
        item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    if (!hasArrow || pos.x() >= row.left() || pos.x() < row.left() - indentation())
        return false;
    item->setExpanded(!item->isExpanded());
    return true;
}

void QueueTree::makeCurrent(QTreeWidgetItem* item)
{
    selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
}

void QueueTree::selectOnly(QTreeWidgetItem* item)
{
    selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::ClearAndSelect | kRows);
}

void QueueTree::selectRange(QTreeWidgetItem* from, QTreeWidgetItem* to)
{
    QTreeWidgetItem* parent = to->parent();
    int first = parent->indexOfChild(from);
    int last = parent->indexOfChild(to);
    if (first > last)
        std::swap(first, last);
    QItemSelection range(indexFromItem(parent->child(first)), indexFromItem(parent->child(last)));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect | kRows);
    makeCurrent(to);
}

void QueueTree::leftClick(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers)
{
    const Kind kind = itemOf(item).kind;
    if (modifiers & Qt::ControlModifier) {
        // A detail line cannot join a selection: the click starts a new one.
        if (kind == Kind::DetailLine) {
            selectOnly(item);
            m_anchor = currentIndex();
            return;
        }
        QTreeWidgetItem* previous = currentItem();
        const bool otherFolder = previous && previous->parent() != item->parent();
        if (kind == Kind::QueueFolder || kind == Kind::SentFolder || otherFolder)
            clearSelection();
        const bool wasSelected = item->isSelected();
        selectionModel()->setCurrentIndex(
            indexFromItem(item),
            (wasSelected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select) | kRows);
        m_anchor = currentIndex();
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        if (!m_anchor.isValid())
            m_anchor = currentIndex();
        QTreeWidgetItem* anchor = m_anchor.isValid() ? itemFromIndex(m_anchor) : nullptr;
        if (isMessage(anchor) && isMessage(item) && anchor->parent() == item->parent()) {
            selectRange(anchor, item);
        } else {
            selectOnly(item);
            m_anchor = currentIndex();
        }
        return;
    }
    selectOnly(item);
    m_anchor = currentIndex();
}

void QueueTree::rightClick(QTreeWidgetItem* item)
{
    // A selected message keeps the selection; anything else becomes the only selected item.
    if (isMessage(item) && item->isSelected())
        makeCurrent(item);
    else
        selectOnly(item);
    m_anchor = currentIndex();
}

void QueueTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    event->accept();
    if (!item)
        return;
    if (event->button() == Qt::LeftButton) {
        if (pos.x() < visualItemRect(item).left()) {
            toggleExpansionAt(item, pos);
            return;
        }
        leftClick(item, event->modifiers());
    } else if (isOnPictureOrText(item, pos)) {
        rightClick(item);
    }
}

void QueueTree::mouseReleaseEvent(QMouseEvent* event)
{
    // The presses did all there is to do; the view's own release would select or expand again.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void QueueTree::mouseMoveEvent(QMouseEvent* event)
{
    // No selecting by dragging: selections follow the folder rules above.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void QueueTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    event->accept();
    if (!item)
        return;
    if (pos.x() < visualItemRect(item).left()) {
        // A quick second click on the arrow turns it back, as two clicks would.
        toggleExpansionAt(item, pos);
        return;
    }
    if (!isOnPictureOrText(item, pos))
        return;
    const Item clicked = itemOf(item);
    if (clicked.IsFolder())
        item->setExpanded(!item->isExpanded());
    else if (clicked.IsMessage())
        emit messageDoubleClicked(clicked);
}

void QueueTree::extendRange(int step)
{
    QTreeWidgetItem* current = currentItem();
    if (!isMessage(current))
        return;
    QTreeWidgetItem* parent = current->parent();
    QTreeWidgetItem* next = parent->child(parent->indexOfChild(current) + step);
    if (!next)
        return;
    QTreeWidgetItem* anchor = m_anchor.isValid() ? itemFromIndex(m_anchor) : nullptr;
    if (!isMessage(anchor) || anchor->parent() != parent) {
        anchor = current;
        m_anchor = currentIndex();
    }
    selectRange(anchor, next);
    scrollToItem(next);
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
        event->setAccepted(plain.isAccepted());
        return;
    }
    movedBy(event);
}

void QueueTree::movedBy(QKeyEvent* event)
{
    // A move starts the next range where it ends; keys that do not move (Shift itself) keep the anchor.
    const QModelIndex before = currentIndex();
    QTreeWidget::keyPressEvent(event);
    if (currentIndex() != before)
        m_anchor = currentIndex();
}

void QueueTree::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        event->accept();
        emit deleteReleased();
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void QueueTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = nullptr;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        item = itemAt(event->pos());
        if (!isOnPictureOrText(item, event->pos()))
            return;
    } else {
        // From the keyboard: the menu opens below the current item.
        item = currentItem();
        if (item) {
            scrollToItem(item);
            const QRect row = visualItemRect(item);
            globalPos = viewport()->mapToGlobal(QPoint(row.left() + kPictureSize, row.bottom()));
        }
    }
    if (!item)
        return;
    event->accept();
    emit contextMenuWanted(itemOf(item), globalPos);
}

} // namespace quillon
