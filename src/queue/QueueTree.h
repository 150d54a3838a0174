#pragma once

#include "queue/QueuePicture.h"
#include "queue/QueueView.h"
#include "queue/SmsQueue.h"

#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QIcon;

namespace quillon {

// The queue page's tree (control 1045): the folder of waiting messages and the folder of sent ones,
// each message with its six detail lines, and a picture telling the message's state. It reads the
// store, never changes it; the page and the commands tell it what changed.
//
// Selections stay within one folder: Ctrl+click toggles a message, Shift+click and Shift+arrows select a
// range of messages of one folder, and a click that crosses folders starts a new selection.
class QueueTree : public QTreeWidget, public QueueView
{
    Q_OBJECT
public:
    static constexpr int kControlId = 1045;
    static constexpr int kPictureSize = 16;

    explicit QueueTree(const SmsQueue& queue, QWidget* parent = nullptr);

    // --- QueueView ---
    std::vector<Item> SelectedItems() const override;
    Item CurrentItem() const override;
    std::vector<Item> FolderMessages(Item::Kind folder) const override;
    Item NextInFolder(const Item& message) const override;
    void ShowPicture(SmsQueue::List list, SmsQueue::Position pos, QueuePicture picture) override;
    void RemoveMessage(SmsQueue::List list, SmsQueue::Position pos) override;
    void ShowQueued(SmsQueue::Position pos) override;
    void ClearSelection() override;
    // The item becomes the current one and is selected (the other selections stay); a detail line
    // stands for its message.
    void SetCurrentItem(const Item& item) override;
    void ClearCurrentItem() override;
    void Rebuild() override;

    // Several new queue records at once; the waiting folder is sorted once after them.
    void ShowQueued(const std::vector<SmsQueue::Position>& positions);
    // A record just archived: a new item at the top of the sent folder.
    void ShowSent(SmsQueue::Position archivePos);

    QTreeWidgetItem* folderItem(Item::Kind folder) const;
    QTreeWidgetItem* messageItem(SmsQueue::List list, SmsQueue::Position pos) const;
    QTreeWidgetItem* treeItem(const Item& item) const;
    Item itemOf(const QTreeWidgetItem* item) const;
    // The picture an item shows; nothing for a detail line without one.
    std::optional<QueuePicture> pictureOf(const QTreeWidgetItem* item) const;
    // Where a click counts as a click on the item: its picture or its text.
    bool isOnPictureOrText(const QTreeWidgetItem* item, const QPoint& viewportPos) const;

    // The picture as an icon, drawn from the program's resources.
    static QIcon pictureIcon(QueuePicture picture);
    // The resource name of a picture (":/icons/<name>").
    static const char* pictureResource(QueuePicture picture);

signals:
    // A double click on a message's picture or text.
    void messageDoubleClicked(quillon::QueueView::Item item);
    // The context menu for an item (detail lines included; the page knows which have none).
    void contextMenuWanted(quillon::QueueView::Item item, const QPoint& globalPos);
    // The Delete key was released.
    void deleteReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTreeWidgetItem* newFolder(Item::Kind kind, int textId);
    QTreeWidgetItem* newMessage(SmsQueue::List list, SmsQueue::Position pos, const SmsRecord& sms,
                                QueuePicture picture);
    void setPicture(QTreeWidgetItem* item, std::optional<QueuePicture> picture);
    void forget(QTreeWidgetItem* message);
    void sortWaiting();

    // Selection by mouse and keyboard.
    bool toggleExpansionAt(QTreeWidgetItem* item, const QPoint& pos);
    void addDetailLines(QTreeWidgetItem* message);
    void selectOnly(QTreeWidgetItem* item);
    void selectRange(QTreeWidgetItem* from, QTreeWidgetItem* to);
    void makeCurrent(QTreeWidgetItem* item);
    void leftClick(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers);
    void rightClick(QTreeWidgetItem* item);
    void extendRange(int step);
    void movedBy(QKeyEvent* event);
    bool isMessage(const QTreeWidgetItem* item) const;

    const SmsQueue& m_queue;
    QTreeWidgetItem* m_waiting = nullptr;
    QTreeWidgetItem* m_sent = nullptr;
    std::unordered_map<uint64_t, QTreeWidgetItem*> m_items[2];
    // Records that failed in this run keep the red cross when the tree is built again.
    std::unordered_set<uint64_t> m_failedThisRun;
    // Where a Shift range starts.
    QPersistentModelIndex m_anchor;
};

} // namespace quillon
