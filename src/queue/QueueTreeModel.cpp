#include "queue/QueueTreeModel.h"

#include "common/QtText.h"
#include "common/StringTable.h"
#include "message/SmsRecord.h"
#include "queue/PendingOrder.h"
#include "queue/QueueItemText.h"

#include <algorithm>

namespace quillon {

namespace {

using Kind = QueueView::Item::Kind;

// Where an index sits: a folder, a message of the waiting or of the sent folder, or a detail line, whose
// id also holds its message's position (so it stays right while rows above it come and go).
constexpr quintptr kFolderId = 0;
constexpr quintptr kWaitingMessageId = 1;
constexpr quintptr kSentMessageId = 2;
constexpr quintptr kDetailTag = 3;

uint64_t key(SmsQueue::Position pos)
{
    return static_cast<uint64_t>(pos);
}

quintptr detailId(SmsQueue::Position pos)
{
    return static_cast<quintptr>(key(pos) << 2) | kDetailTag;
}

bool isDetailId(quintptr id)
{
    return (id & 3) == kDetailTag;
}

SmsQueue::Position positionOfDetail(quintptr id)
{
    return static_cast<SmsQueue::Position>(static_cast<uint64_t>(id) >> 2);
}

int folderRow(SmsQueue::List list)
{
    return list == SmsQueue::List::Queue ? 0 : 1;
}

} // namespace

QueueTreeModel::QueueTreeModel(const SmsQueue& queue, QObject* parent)
    : QAbstractItemModel(parent), m_queue(queue)
{
}

// --- Structure ---

QModelIndex QueueTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < 2 ? createIndex(row, 0, kFolderId) : QModelIndex();
    const quintptr id = parent.internalId();
    if (id == kFolderId) {
        const List list = parent.row() == 0 ? List::Queue : List::Archive;
        if (row >= rows(list).size())
            return {};
        return createIndex(row, 0, list == List::Queue ? kWaitingMessageId : kSentMessageId);
    }
    if (id == kWaitingMessageId || id == kSentMessageId) {
        const List list = id == kWaitingMessageId ? List::Queue : List::Archive;
        const Position pos = rows(list).at(parent.row());
        const auto it = m_details.find(key(pos));
        if (it == m_details.end() || row >= static_cast<int>(it->second.texts.size()))
            return {};
        return createIndex(row, 0, detailId(pos));
    }
    return {};
}

QModelIndex QueueTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const quintptr id = child.internalId();
    if (id == kFolderId)
        return {};
    if (id == kWaitingMessageId)
        return createIndex(0, 0, kFolderId);
    if (id == kSentMessageId)
        return createIndex(1, 0, kFolderId);
    const Position pos = positionOfDetail(id);
    const auto it = m_details.find(key(pos));
    if (it == m_details.end())
        return {};
    const List list = it->second.list;
    const int row = rows(list).rowOf(pos);
    if (row < 0)
        return {};
    return createIndex(row, 0, list == List::Queue ? kWaitingMessageId : kSentMessageId);
}

int QueueTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 2;
    if (parent.column() != 0)
        return 0;
    const quintptr id = parent.internalId();
    if (id == kFolderId)
        return parent.row() == 0 ? m_waiting.size() : m_sent.size();
    if (const DetailLines* details = detailsOf(parent))
        return static_cast<int>(details->texts.size());
    return 0;
}

int QueueTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool QueueTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    if (parent.column() != 0)
        return false;
    const quintptr id = parent.internalId();
    if (id == kFolderId)
        return rowCount(parent) > 0;
    // A message shows its opening arrow before its lines exist.
    return id == kWaitingMessageId || id == kSentMessageId;
}

bool QueueTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const std::optional<List> list = messageList(parent);
    if (!list || isDetailId(parent.internalId()))
        return false;
    return m_details.find(key(rows(*list).at(parent.row()))) == m_details.end();
}

void QueueTreeModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const List list = *messageList(parent);
    const Position pos = rows(list).at(parent.row());
    DetailLines details{list, {}, {}};
    if (const std::optional<SmsRecord> sms = m_queue.Copy(list, pos)) {
        const auto lines = QueueItemText::DetailLines(*sms);
        for (int i = 0; i < QueueItemText::kLineCount; ++i) {
            details.texts.push_back(toQString(lines[i]));
            details.pictures.push_back(QueueItemText::DetailPicture(i));
        }
        if (list == List::Archive) {
            for (const QString& line : routeLines(*sms)) {
                details.texts.push_back(line);
                details.pictures.push_back(std::nullopt);
            }
        }
        // A message cut short by the end of the program may have reached its recipient: the user is told.
        if (list == List::Queue && m_queue.Interrupted(pos)) {
            details.texts.push_back(toQString(StringTable::text(SmsQueue::kInterruptedText)));
            details.pictures.push_back(std::nullopt);
        }
        if (list == List::Queue) {
            if (const QString reason = failureLine(pos); !reason.isEmpty()) {
                details.texts.push_back(reason);
                details.pictures.push_back(std::nullopt);
            }
        }
    }
    if (details.texts.empty()) {
        m_details.emplace(key(pos), std::move(details)); // gone meanwhile: nothing to fetch again
        return;
    }
    beginInsertRows(parent, 0, static_cast<int>(details.texts.size()) - 1);
    m_details.emplace(key(pos), std::move(details));
    endInsertRows();
}

std::vector<QString> QueueTreeModel::routeLines(const SmsRecord& archived) const
{
    std::vector<QString> lines;
    if (const std::optional<SentReferences::Entry> entry = m_queue.References().Find(archived)) {
        for (const std::string& line : {QueueItemText::ReferencesLine(entry->references),
                                        QueueItemText::DeliveryLine(entry->reports), entry->note})
            if (!line.empty())
                lines.push_back(toQString(line));
    }
    return lines;
}

void QueueTreeModel::RefreshRouteLines()
{
    // Only the messages opened so far have lines to update.
    for (auto it = m_details.begin(); it != m_details.end(); ++it) {
        const Position pos = static_cast<Position>(it->first);
        if (it->second.list != List::Archive || it->second.texts.size() < size_t{QueueItemText::kLineCount})
            continue;
        const std::optional<SmsRecord> sms = m_queue.Copy(List::Archive, pos);
        if (!sms)
            continue;
        const std::vector<QString> fresh = routeLines(*sms);
        DetailLines& d = it->second;
        const size_t kept = QueueItemText::kLineCount;
        const QModelIndex parent = messageIndex(List::Archive, pos);
        // The lines a route adds only ever grow: an id first, a delivery line later.
        const size_t before = d.texts.size() - kept;
        for (size_t i = 0; i < std::min(before, fresh.size()); ++i)
            d.texts[kept + i] = fresh[i];
        if (before > 0)
            emit dataChanged(index(static_cast<int>(kept), 0, parent),
                             index(static_cast<int>(d.texts.size()) - 1, 0, parent));
        if (fresh.size() > before) {
            beginInsertRows(parent, static_cast<int>(d.texts.size()),
                            static_cast<int>(kept + fresh.size()) - 1);
            for (size_t i = before; i < fresh.size(); ++i) {
                d.texts.push_back(fresh[i]);
                d.pictures.push_back(std::nullopt);
            }
            endInsertRows();
        }
    }
}

std::optional<SmsQueue::List> QueueTreeModel::messageList(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    const quintptr id = index.internalId();
    if (id == kWaitingMessageId)
        return List::Queue;
    if (id == kSentMessageId)
        return List::Archive;
    if (isDetailId(id)) {
        const auto it = m_details.find(key(positionOfDetail(id)));
        if (it != m_details.end())
            return it->second.list;
    }
    return std::nullopt;
}

const QueueTreeModel::DetailLines* QueueTreeModel::detailsOf(const QModelIndex& message) const
{
    const quintptr id = message.internalId();
    if (id != kWaitingMessageId && id != kSentMessageId)
        return nullptr;
    const List list = id == kWaitingMessageId ? List::Queue : List::Archive;
    if (message.row() >= rows(list).size())
        return nullptr;
    const auto it = m_details.find(key(rows(list).at(message.row())));
    return it == m_details.end() ? nullptr : &it->second;
}

// --- Content ---

QVariant QueueTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    const Item item = itemAt(index);
    switch (role) {
    case Qt::DisplayRole:
        switch (item.kind) {
        case Kind::QueueFolder:
            return toQString(StringTable::text(QueueItemText::kWaitingFolderText));
        case Kind::SentFolder:
            return toQString(StringTable::text(QueueItemText::kSentFolderText));
        case Kind::QueueMessage:
        case Kind::SentMessage:
            return messageText(item.list(), item.position);
        case Kind::DetailLine: {
            const auto it = m_details.find(key(item.position));
            return it == m_details.end() ? QVariant() : QVariant(it->second.texts[index.row()]);
        }
        case Kind::None:
            break;
        }
        return {};
    case KindRole:
        return static_cast<int>(item.kind);
    case PositionRole:
        return QVariant::fromValue<qulonglong>(key(item.position));
    case Qt::ToolTipRole:
        if (item.kind == Kind::QueueMessage) {
            if (const QString reason = failureLine(item.position); !reason.isEmpty())
                return reason;
        }
        return {};
    case PictureRole:
        if (const std::optional<QueuePicture> picture = pictureAt(index))
            return static_cast<int>(*picture);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags QueueTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isDetailId(index.internalId()))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QString QueueTreeModel::messageText(List list, Position pos) const
{
    QString text;
    m_queue.Visit(list, pos, [&](const SmsRecord& sms) { text = toQString(QueueItemText::ItemText(sms)); });
    return text;
}

QueuePicture QueueTreeModel::messagePicture(List list, Position pos) const
{
    const auto it = m_pictures.find(key(pos));
    if (it != m_pictures.end())
        return it->second;
    if (list == List::Archive)
        return QueuePicture::Sent;
    SmsQueue::Guard lock(m_queue);
    const SmsRecord* sms = m_queue.Find(list, pos);
    return sms ? QueueItemText::PictureFor(*sms, list) : QueuePicture::Disabled;
}

QueueView::Item QueueTreeModel::itemAt(const QModelIndex& index) const
{
    Item item;
    if (!index.isValid())
        return item;
    const quintptr id = index.internalId();
    if (id == kFolderId) {
        item.kind = index.row() == 0 ? Kind::QueueFolder : Kind::SentFolder;
    } else if (id == kWaitingMessageId || id == kSentMessageId) {
        const List list = id == kWaitingMessageId ? List::Queue : List::Archive;
        if (index.row() >= rows(list).size())
            return {};
        item.kind = list == List::Queue ? Kind::QueueMessage : Kind::SentMessage;
        item.position = rows(list).at(index.row());
    } else {
        item.kind = Kind::DetailLine;
        item.position = positionOfDetail(id);
    }
    return item;
}

std::optional<QueuePicture> QueueTreeModel::pictureAt(const QModelIndex& index) const
{
    const Item item = itemAt(index);
    if (item.IsFolder())
        return QueuePicture::Folder;
    if (item.IsMessage())
        return messagePicture(item.list(), item.position);
    if (item.kind == Kind::DetailLine) {
        const auto it = m_details.find(key(item.position));
        if (it != m_details.end() && index.row() < static_cast<int>(it->second.pictures.size()))
            return it->second.pictures[index.row()];
    }
    return std::nullopt;
}

// --- Reading by item ---

QModelIndex QueueTreeModel::folderIndex(Kind folder) const
{
    if (folder == Kind::QueueFolder)
        return createIndex(0, 0, kFolderId);
    if (folder == Kind::SentFolder)
        return createIndex(1, 0, kFolderId);
    return {};
}

QModelIndex QueueTreeModel::messageIndex(List list, Position pos) const
{
    const int row = rows(list).rowOf(pos);
    if (row < 0)
        return {};
    return createIndex(row, 0, list == List::Queue ? kWaitingMessageId : kSentMessageId);
}

int QueueTreeModel::messageCount(Kind folder) const
{
    return folder == Kind::QueueFolder ? m_waiting.size() : folder == Kind::SentFolder ? m_sent.size() : 0;
}

bool QueueTreeModel::hasDetailLines(List list, Position pos) const
{
    const auto it = m_details.find(key(pos));
    return it != m_details.end() && it->second.list == list && !it->second.texts.empty();
}

// --- Changes ---

void QueueTreeModel::Rebuild()
{
    beginResetModel();
    m_details.clear();
    m_pictures.clear();
    std::unordered_set<uint64_t> stillFailed;
    std::vector<Position> waiting;
    {
        SmsQueue::Guard lock(m_queue);
        for (Position pos : PendingOrder::Of(m_queue)) {
            const SmsRecord* sms = m_queue.Find(List::Queue, pos);
            if (!sms)
                continue;
            QueuePicture picture = QueueItemText::PictureFor(*sms, List::Queue);
            if (sms->state == SmsRecord::Failed && m_failedThisRun.count(key(pos))) {
                picture = QueuePicture::Failed;
                stillFailed.insert(key(pos));
            }
            m_pictures.emplace(key(pos), picture);
            waiting.push_back(pos);
        }
    }
    m_failedThisRun = std::move(stillFailed);
    m_waiting.assign(waiting);
    std::vector<Position> sent = m_queue.Positions(List::Archive);
    std::reverse(sent.begin(), sent.end()); // newest first
    m_sent.assign(sent);
    endResetModel();
}

std::vector<SmsQueue::Position> QueueTreeModel::pendingOrder(const std::unordered_set<uint64_t>& shown) const
{
    std::vector<Position> order;
    order.reserve(shown.size());
    std::unordered_set<uint64_t> placed;
    for (Position pos : PendingOrder::Of(m_queue)) {
        if (shown.count(key(pos))) {
            order.push_back(pos);
            placed.insert(key(pos));
        }
    }
    // A record gone from the store meanwhile goes last, until the tree hears of it.
    for (Position pos : m_waiting.rows())
        if (!placed.count(key(pos)))
            order.push_back(pos);
    return order;
}

void QueueTreeModel::ShowQueued(const std::vector<Position>& positions)
{
    std::vector<Position> added;
    for (Position pos : positions) {
        if (m_waiting.rowOf(pos) >= 0 || std::find(added.begin(), added.end(), pos) != added.end())
            continue;
        const std::optional<SmsRecord> sms = m_queue.Copy(List::Queue, pos);
        if (!sms)
            continue;
        m_pictures[key(pos)] = QueueItemText::PictureFor(*sms, List::Queue);
        added.push_back(pos);
    }
    if (added.empty())
        return;

    const std::vector<Position> current = m_waiting.rows();
    std::unordered_set<uint64_t> shown;
    for (Position pos : current)
        shown.insert(key(pos));
    const std::unordered_set<uint64_t> fresh = [&] {
        std::unordered_set<uint64_t> out;
        for (Position pos : added)
            out.insert(key(pos));
        return out;
    }();
    shown.insert(fresh.begin(), fresh.end());
    const std::vector<Position> order = pendingOrder(shown);

    // The rows already shown normally keep their order; when a time changed they are moved first.
    std::vector<Position> kept;
    kept.reserve(current.size());
    for (Position pos : order)
        if (!fresh.count(key(pos)))
            kept.push_back(pos);
    if (kept != current) {
        emit layoutAboutToBeChanged({folderIndex(Kind::QueueFolder)});
        const QModelIndexList before = persistentIndexList();
        m_waiting.assign(kept);
        QModelIndexList from, to;
        for (const QModelIndex& index : before) {
            if (index.internalId() != kWaitingMessageId)
                continue; // detail lines are found through their message's position
            from.append(index);
            to.append(createIndex(m_waiting.rowOf(current[index.row()]), 0, kWaitingMessageId));
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({folderIndex(Kind::QueueFolder)});
    }
    // Each new row at its final place, top down: the rows above it are all there already.
    const QModelIndex folder = folderIndex(Kind::QueueFolder);
    for (int row = 0; row < static_cast<int>(order.size()); ++row) {
        if (!fresh.count(key(order[row])))
            continue;
        beginInsertRows(folder, row, row);
        m_waiting.insert(row, order[row]);
        endInsertRows();
    }
}

void QueueTreeModel::ShowSent(Position archivePos)
{
    if (m_sent.rowOf(archivePos) >= 0 || !m_queue.Contains(List::Archive, archivePos))
        return;
    beginInsertRows(folderIndex(Kind::SentFolder), 0, 0);
    m_sent.insert(0, archivePos);
    endInsertRows();
}

void QueueTreeModel::RemoveMessage(List list, Position pos)
{
    const int row = rows(list).rowOf(pos);
    if (row < 0)
        return;
    beginRemoveRows(createIndex(folderRow(list), 0, kFolderId), row, row);
    rows(list).remove(row);
    endRemoveRows();
    forget(list, pos);
}

void QueueTreeModel::RemoveMessages(List list, const std::vector<Position>& positions)
{
    QueueFolderRows& folder = rows(list);
    std::vector<int> doomed;
    doomed.reserve(positions.size());
    for (Position pos : positions) {
        const int row = folder.rowOf(pos);
        if (row >= 0)
            doomed.push_back(row);
    }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    const QModelIndex parent = createIndex(folderRow(list), 0, kFolderId);
    // From the bottom up, so that the rows above keep their numbers.
    size_t end = doomed.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && doomed[begin - 1] + 1 == doomed[begin])
            --begin;
        beginRemoveRows(parent, doomed[begin], doomed[end - 1]);
        folder.removeRange(doomed[begin], doomed[end - 1]);
        endRemoveRows();
        end = begin;
    }
    for (Position pos : positions)
        forget(list, pos);
}

void QueueTreeModel::forget(List list, Position pos)
{
    m_details.erase(key(pos));
    m_pictures.erase(key(pos));
    if (list == List::Queue)
        m_failedThisRun.erase(key(pos));
}

QString QueueTreeModel::failureLine(Position pos) const
{
    const std::string reason = m_queue.FailureReason(pos);
    if (reason.empty())
        return {};
    const std::optional<SmsRecord> sms = m_queue.Copy(List::Queue, pos);
    const bool waiting = sms && sms->state == SmsRecord::Waiting;
    return toQString(StringTable::filled(waiting ? kNotYetSentText : kFailureReasonText, {reason}));
}

void QueueTreeModel::ShowPicture(List list, Position pos, QueuePicture picture)
{
    const QModelIndex index = messageIndex(list, pos);
    if (!index.isValid())
        return;
    // Lines made before the message failed get its reason below them, or lose a reason that no
    // longer holds.
    if (list == List::Queue) {
        if (auto it = m_details.find(key(pos)); it != m_details.end()) {
            if (it->second.texts.empty()) {
                m_details.erase(it);
            } else {
                beginRemoveRows(index, 0, static_cast<int>(it->second.texts.size()) - 1);
                m_details.erase(it);
                endRemoveRows();
            }
            fetchMore(index);
        }
    }
    if (list == List::Archive && picture == QueuePicture::Sent)
        m_pictures.erase(key(pos));
    else
        m_pictures[key(pos)] = picture;
    if (list == List::Queue) {
        if (picture == QueuePicture::Failed)
            m_failedThisRun.insert(key(pos));
        else
            m_failedThisRun.erase(key(pos));
    }
    emit dataChanged(index, index, {PictureRole});
}

} // namespace quillon
