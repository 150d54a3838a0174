#pragma once

#include "queue/QueuePicture.h"
#include "queue/SendNotice.h"
#include "queue/SmsQueue.h"
#include "queue/TrayState.h"

#include <optional>

namespace quillon {

// What the send worker tells the queue page. StartSending, ArmSchedule and OnScheduleTimer call it on
// the thread that called them (the user-interface thread); a sending run calls it from its own thread,
// and the page moves those calls onto the user-interface thread.
//
// Every call but RequestExit must return without waiting for the user-interface thread (post the work):
// that thread may be waiting for the run to end (StartSending of the next run, or the page's
// destruction).
class SendWorkerObserver
{
public:
    virtual ~SendWorkerObserver() = default;

    // A queue record changed state; its item now shows picture.
    virtual void RecordChanged(SmsQueue::Position queuePos, QueuePicture picture) = 0;
    // A record went from the queue to the end of the archive: its item leaves the pending folder and a
    // new one goes to the top of the sent folder.
    virtual void MovedToArchive(SmsQueue::Position queuePos, SmsQueue::Position archivePos) = 0;
    virtual void SetTrayState(TrayState state) = 0;
    // A run ended with this many messages not sent (more than none): the user is told how many.
    virtual void ReportFailures(int count) { (void)count; }
    // The route of a message was not ready: the message waits again, and the run stopped; it resumes at
    // retryAt (seconds since 1970) when the route gave one. The user sees why in the status bar.
    virtual void RouteNotReady(const std::string& reason, std::optional<int32_t> retryAt)
    {
        (void)reason;
        (void)retryAt;
    }
    // Something the user must be told in a box; the window layer shows it.
    virtual void Notify(const SendNotice& notice) { (void)notice; }
    // A run is starting: "&Invia ora!" goes disabled.
    virtual void DisableSendNow() = 0;
    // A run ended (or could not start): the buttons follow the options and SendWorker::IsSending again.
    virtual void UpdateButtons() = 0;
    virtual void RedrawTree() = 0;
    // Delivery reports were kept: so many parts delivered, so many not.
    virtual void DeliveryReported(int delivered, int failed)
    {
        (void)delivered;
        (void)failed;
    }
    // The schedule timer: with a period, (re)start a repeating timer with that period in milliseconds,
    // and call SendWorker::OnScheduleTimer each time it fires; without one, stop it.
    virtual void ScheduleTimer(std::optional<int> periodMs) = 0;
    // Asks the main window to close and returns once that request has been handled. Runs on the
    // sending thread and may wait for the user-interface thread; the handler must not destroy the
    // SendWorker before this call has returned (closing the window later is fine: destruction waits
    // for the run to end).
    virtual void RequestExit() = 0;
};

} // namespace quillon
