#pragma once

#include "queue/QueuePicture.h"
#include "queue/QueueView.h"
#include "queue/SmsQueue.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <optional>
#include <set>
#include <utility>
#include <vector>

class QIcon;

namespace quillon {

class QueueTreeModel;

// The queue page's tree (control 1045): the folder of waiting messages and the folder of sent ones,
// each message with its detail lines, and a picture telling the message's state. The rows come from a
// QueueTreeModel over the store; this view never changes the store: the page and the commands tell it
// what changed.
//
// Selections stay within one folder: Ctrl+click toggles a message, Shift+click and Shift+arrows select a
// range of messages of one folder, and a click that crosses folders starts a new selection.
class QueueTree : public QTreeView, public QueueView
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
    void RemoveMessages(SmsQueue::List list, const std::vector<SmsQueue::Position>& positions) override;
    void ShowQueued(SmsQueue::Position pos) override;
    void ClearSelection() override;
    // The item becomes the current one and is selected (the other selections stay); a detail line
    // stands for its message.
    void SetCurrentItem(const Item& item) override;
    void ClearCurrentItem() override;
    void Rebuild() override;

    // Several new queue records at once; the waiting folder is sorted once after them.
    void ShowQueued(const std::vector<SmsQueue::Position>& positions);
    // A record just archived: a new row at the top of the sent folder.
    void ShowSent(SmsQueue::Position archivePos);

    QueueTreeModel& treeModel() const { return *m_model; }
    QModelIndex folderIndex(Item::Kind folder) const;
    QModelIndex messageIndex(SmsQueue::List list, SmsQueue::Position pos) const;
    // The row of an item: a detail line stands for its message.
    QModelIndex indexOf(const Item& item) const;
    Item itemOf(const QModelIndex& index) const;
    // The picture a row shows; nothing for a detail line without one.
    std::optional<QueuePicture> pictureOf(const QModelIndex& index) const;
    // Where a click counts as a click on the row: its picture or its text.
    bool isOnPictureOrText(const QModelIndex& index, const QPoint& viewportPos) const;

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
    using OpenKey = std::pair<int, uint64_t>; // Item::Kind, position

    // Selection by mouse and keyboard.
    bool toggleExpansionAt(const QModelIndex& index, const QPoint& pos);
    void selectOnly(const QModelIndex& index);
    void selectRange(const QModelIndex& from, const QModelIndex& to);
    void makeCurrent(const QModelIndex& index);
    void leftClick(const QModelIndex& index, Qt::KeyboardModifiers modifiers);
    void rightClick(const QModelIndex& index);
    void extendRange(int step);
    void movedBy(QKeyEvent* event);
    bool isMessage(const QModelIndex& index) const;
    void remember(const QModelIndex& index, bool open);

    QueueTreeModel* m_model;
    // What the user opened, so that a rebuild opens it again.
    std::set<OpenKey> m_open;
    bool m_built = false;
    // Where a Shift range starts.
    QPersistentModelIndex m_anchor;
};

} // namespace quillon
