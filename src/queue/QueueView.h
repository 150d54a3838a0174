#pragma once

#include "queue/QueuePicture.h"
#include "queue/SmsQueue.h"

#include <vector>

namespace quillon {

// What the queue page's commands need of the tree that shows the two lists: the items the user chose,
// in the order shown, and the changes made in place. The tree widget implements it; the commands never
// see a widget.
class QueueView
{
public:
    struct Item
    {
        enum class Kind { None, QueueFolder, SentFolder, QueueMessage, SentMessage, DetailLine };
        Kind kind = Kind::None;
        // The record's position in its list (messages and their detail lines); None for folders.
        SmsQueue::Position position = SmsQueue::Position::None;

        bool IsMessage() const { return kind == Kind::QueueMessage || kind == Kind::SentMessage; }
        bool IsFolder() const { return kind == Kind::QueueFolder || kind == Kind::SentFolder; }
        SmsQueue::List list() const
        {
            return kind == Kind::SentMessage || kind == Kind::SentFolder ? SmsQueue::List::Archive
                                                                         : SmsQueue::List::Queue;
        }
        bool operator==(const Item&) const = default;
    };

    virtual ~QueueView() = default;

    // The selected items in display order (folders, messages and detail lines as they are).
    virtual std::vector<Item> SelectedItems() const = 0;
    // The current (focused) item; Kind::None when there is none.
    virtual Item CurrentItem() const = 0;
    // Every message of one folder (QueueFolder or SentFolder), in display order.
    virtual std::vector<Item> FolderMessages(Item::Kind folder) const = 0;
    // The message shown after this one in its folder; Kind::None after the last.
    virtual Item NextInFolder(const Item& message) const = 0;

    // The message's picture changes in place (the tree is not rebuilt).
    virtual void ShowPicture(SmsQueue::List list, SmsQueue::Position pos, QueuePicture picture) = 0;
    // The message's item leaves the tree.
    virtual void RemoveMessage(SmsQueue::List list, SmsQueue::Position pos) = 0;
    // Many items leave at once (thousands, when an archive is emptied): a view may take them together.
    virtual void RemoveMessages(SmsQueue::List list, const std::vector<SmsQueue::Position>& positions)
    {
        for (SmsQueue::Position pos : positions)
            RemoveMessage(list, pos);
    }
    // A new queue record is shown; the waiting folder is then sorted by time.
    virtual void ShowQueued(SmsQueue::Position pos) = 0;
    virtual void ClearSelection() = 0;
    virtual void SetCurrentItem(const Item& item) = 0;
    virtual void ClearCurrentItem() = 0;
    // Both folders again from the store.
    virtual void Rebuild() = 0;
};

} // namespace quillon
