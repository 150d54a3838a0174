#pragma once

#include "queue/QueueFolderRows.h"
#include "queue/QueuePicture.h"
#include "queue/QueueView.h"
#include "queue/SmsQueue.h"

#include <QAbstractItemModel>
#include <QString>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon {

// The rows of the queue page's tree: the folder of waiting messages (in sending order: by time, earliest
// first) and the folder of sent ones (newest first), a row per message and, once a message is first
// opened, its detail lines below it. A message row holds only the record's position: its text is read
// from the store when shown, so a long archive costs a vector of positions, not an object per record.
// It reads the store, never changes it; the tree tells it what changed, and each change is signalled
// for the rows it touches alone.
class QueueTreeModel : public QAbstractItemModel
{
public:
    // The detail line and tooltip of a message that failed in this run: %s is the reason.
    static constexpr int kFailureReasonText = 33303;
    // A message that waits again because its route was not ready.
    static constexpr int kNotYetSentText = 40601;
    using Item = QueueView::Item;
    using Position = SmsQueue::Position;
    using List = SmsQueue::List;

    static constexpr int KindRole = Qt::UserRole;         // Item::Kind as int
    static constexpr int PositionRole = Qt::UserRole + 1; // qulonglong; 0 for folders
    static constexpr int PictureRole = Qt::UserRole + 2;  // QueuePicture as int; none for some lines

    explicit QueueTreeModel(const SmsQueue& queue, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    // A message's detail lines are made when it is first opened.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Both folders again from the store (a reset). Records that failed in this run keep the red cross.
    void Rebuild();
    // New queue records, sorted into the waiting folder.
    void ShowQueued(const std::vector<Position>& positions);
    // A record just archived: a new row at the top of the sent folder.
    void ShowSent(Position archivePos);
    void RemoveMessage(List list, Position pos);
    // One removal per run of neighbouring rows, not one per message.
    void RemoveMessages(List list, const std::vector<Position>& positions);
    void ShowPicture(List list, Position pos, QueuePicture picture);

    QModelIndex folderIndex(Item::Kind folder) const;
    // Invalid when the message is not shown.
    QModelIndex messageIndex(List list, Position pos) const;
    Item itemAt(const QModelIndex& index) const;
    std::optional<QueuePicture> pictureAt(const QModelIndex& index) const;
    int messageCount(Item::Kind folder) const;
    // New delivery reports: the opened sent messages show them.
    void RefreshRouteLines();
    // The message's detail lines exist (it was opened since it was shown).
    bool hasDetailLines(List list, Position pos) const;

private:
    struct DetailLines
    {
        List list;
        std::vector<QString> texts;
        std::vector<std::optional<QueuePicture>> pictures;
    };

    QueueFolderRows& rows(List list) { return list == List::Queue ? m_waiting : m_sent; }
    const QueueFolderRows& rows(List list) const { return list == List::Queue ? m_waiting : m_sent; }
    // The list of a message index (its parent is a folder), or of a detail line's message.
    std::optional<List> messageList(const QModelIndex& index) const;
    const DetailLines* detailsOf(const QModelIndex& index) const;
    QString messageText(List list, Position pos) const;
    // "Invio non riuscito: <why>" for a message that failed in this run; empty otherwise.
    QString failureLine(Position pos) const;
    QueuePicture messagePicture(List list, Position pos) const;
    void forget(List list, Position pos);
    // Rows in sending order: the records shown or about to be, the ones gone from the store last.
    std::vector<Position> pendingOrder(const std::unordered_set<uint64_t>& shown) const;

    const SmsQueue& m_queue;
    QueueFolderRows m_waiting{false};
    QueueFolderRows m_sent{true};
    // Pictures of the waiting messages, and of any sent message whose picture is not the smiling face.
    std::unordered_map<uint64_t, QueuePicture> m_pictures;
    // The lines a route's answers add to a sent message: its ids, its delivery.
    std::vector<QString> routeLines(const SmsRecord& archived) const;

    std::unordered_map<uint64_t, DetailLines> m_details;
    std::unordered_set<uint64_t> m_failedThisRun;
};

} // namespace quillon
