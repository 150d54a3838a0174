#pragma once

#include "queue/QueueView.h"
#include "queue/SmsQueue.h"
#include "widgets/CommandIds.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QString;
class QWidget;

namespace quillon {

class SmsRecord;
class Options;

// What the queue page's commands work with; nothing is owned.
struct QueueCommandsSetup
{
    SmsQueue& queue;
    QueueView& view;
    Options& options;
    QWidget* parent = nullptr;
    // The record at this queue position is in the hands of the send worker.
    std::function<bool(SmsQueue::Position)> isBeingSent;
    // The tray icon goes back to its idle look.
    std::function<void()> trayIdle;
    // A sending run starts when one may (not forced).
    std::function<void()> startSending;
    // A copy of the message goes to the compose page, which is then shown.
    std::function<void(const SmsRecord&)> editMessage;
    // A record joined the queue: the schedule follows the first queue record, due at dueTime (which may
    // start sending at once). Empty: startSending when "UseTimer" is set and that record is due.
    std::function<void(int32_t dueTime)> armSchedule;
    // Seconds since 1970; empty: the system clock.
    std::function<int32_t()> now;
};

// The queue page's commands: enable, disable, delete, edit, send again and export the messages shown in
// the tree. Records the send worker holds are never deleted, switched or edited.
class QueueCommands
{
public:
    explicit QueueCommands(QueueCommandsSetup setup);

    // True when the id is one of the commands above (whether or not it found anything to do).
    bool HandleCommand(int id);

    void EnableAll();
    void DisableAll();
    void DeleteAllWaiting();
    void DeleteAllSent();
    void DeleteOlder();
    void DeleteSelected();
    void EnableSelected();
    void DisableSelected();
    void Edit(bool remove);
    void SendAgain();
    void ExportSelected();
    void ExportFolder();
    // "Invia ora!" found nothing waiting: when messages failed, says so and, if the user wants, makes
    // them waiting again. True when they were.
    bool OfferToSendFailedAgain();

    // Where the export texts come from: "File di testo (*.txt)|*.txt||" in the Qt form.
    static QString QtFilter(const std::string& filter);

private:
    using Item = QueueView::Item;

    // The queue record is in the send worker's hands. Call holding the store's lock.
    bool beingSent(SmsQueue::Position pos, const SmsRecord& record) const;
    // A selected message that deleting would take away. Call holding the store's lock.
    bool deletable(const Item& item) const;
    // Nothing in either list, nothing selected, or the first selected item is a folder.
    bool noMessageSelection(const std::vector<Item>& selected) const;
    void switchSelected(bool enable);
    void exportMessages(bool folder);
    void save();
    void trayIdle() const;
    int32_t now() const;

    QueueCommandsSetup m_setup;
};

} // namespace quillon
