#pragma once

#include "message/SmsRecord.h"
#include "queue/ArchiveList.h"
#include "queue/JournalSteps.h"
#include "queue/ListFileState.h"
#include "queue/LoadReport.h"
#include "queue/ReferenceCompaction.h"
#include "queue/SaveReport.h"
#include "queue/SendJournal.h"
#include "queue/SentReferences.h"
#include "queue/StoreCheckpoint.h"
#include "queue/WaitingIndex.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// The messages of the current user: the queue of records waiting to be sent, ordered by due time, and
// the archive of sent records in the order they were sent, kept in "codaSMS.dat" and "sentSMS.dat" in
// the data folder.
//
// A sending run makes each step durable as it happens (see SendJournal): a record is marked sending on
// disk before its request leaves, and an accepted one is on disk as archived before the next goes out,
// without rewriting the files per message. Save writes both files and ends the journal; Load finishes
// or replays a journal left by a crash.
//
// The user-interface thread and the send worker share it. Every list change and every Save takes the
// store's lock, so each is atomic with respect to the other thread; a command that walks several records
// holds the lock (Guard) for the whole walk. The lock is recursive, so store calls inside a walk are fine.
//
// A position names one record for as long as it stays in its list. Positions are never reused, so a
// position kept by the view after the other thread removed or archived the record simply finds nothing.
class SmsQueue
{
public:
    enum class List { Queue = 0, Archive = 1 };
    enum class Position : uint64_t { None = 0 };

    static constexpr const char* kQueueFile = "codaSMS.dat";
    static constexpr const char* kArchiveFile = "sentSMS.dat";

    // Detail line of a message whose sending was cut short by the end of the program.
    static constexpr int kInterruptedText = 33302;

    // Holds the store's lock for its lifetime.
    class Guard
    {
    public:
        explicit Guard(const SmsQueue& queue) : m_queue(queue) { m_queue.Lock(); }
        ~Guard() { m_queue.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const SmsQueue& m_queue;
    };

    // The files live in dataFolder (no trailing "/" needed). Both lists start empty.
    explicit SmsQueue(std::string dataFolder);
    SmsQueue(const SmsQueue&) = delete;
    SmsQueue& operator=(const SmsQueue&) = delete;

    const std::string& DataFolder() const { return m_dataFolder; }
    std::string FilePath(List list) const { return file(list).Path(); }

    // Replaces both lists with the files' content and reports what the user must be told; the store opens
    // no window, the window layer shows the report. A missing file gives an empty list without a word. A
    // file that exists but cannot be read gives an empty list too, is reported with the reason, and is
    // never written in this run: every Save refuses it (and reports it) and keeps the list in memory. A
    // sending journal that cannot be folded into such a file is kept, and then neither file is written.
    // Queue records found sending become disabled; archive records not sent are reported and become sent.
    // A damaged file keeps the records read before the damage, is reported and kept aside under a new
    // name, and is rewritten with what could be read.
    LoadReport Load();

    // Writes the files of the lists changed since their last successful save, the queue first; a file
    // that cannot be written is reported and stays due for the next Save. The report converts to true when
    // nothing failed or was refused. The lists are copied under the lock and written without it. Never
    // called while holding a Guard: the disk lock is always taken before the store's lock (the same holds
    // for the sending steps below).
    SaveReport Save();

    // A copy of the record goes into the queue as waiting, after every record due at or before it.
    Position Add(const SmsRecord& record);
    // False when the position is not (or no longer) in that list.
    bool Remove(List list, Position pos);
    // Removes every record of the list for which pred is true; returns how many went.
    size_t RemoveIf(List list, const std::function<bool(Position, const SmsRecord&)>& pred);
    // Moves a queue record to the end of the archive as sent; when its time equals its due time, or its
    // time is 0, both become now. Position::None when the record is not in the queue.
    Position MoveToArchive(Position queuePos, int32_t now);
    Position MoveToArchive(Position queuePos);

    // --- Sending, durable step by step (send worker) ---
    enum class SendStep { Ready, NotWaiting, NotDurable };
    // When the record is waiting: prepare fills it in, it becomes sending, and that is on disk before this
    // returns; out gets the copy to send. NotDurable: the step could not be written, the record is failed.
    SendStep BeginSending(Position pos, const std::function<void(SmsRecord&)>& prepare, SmsRecord& out);
    // The gateway accepted the record: it moves to the archive (as MoveToArchive). The step reaches the disk
    // with the next record's BeginSending, before that record's request leaves, or with the run's Save.
    // Position::None when it is no longer in the queue.
    Position ArchiveSent(Position pos, int32_t now);
    // The gateway refused the record: it becomes failed (on disk with the next step, like ArchiveSent).
    // reason: why it was not sent (the gateway's answer line or the network error), kept for this run
    // only, until the record goes out again or changes state.
    bool MarkFailed(Position pos, std::string reason = {});
    // The route was not ready (no network, a rate limit): the record being sent waits again, with the
    // reason kept like a failure's. Reaches the disk with the run's Save.
    bool ReturnToWaiting(Position pos, std::string reason);
    std::string FailureReason(Position pos) const;

    // The first waiting record in the pending order (by time, earliest first, ties in queue order), found
    // through an index kept with the list rather than by walking it.
    std::optional<Position> FirstWaiting() const;

    // The first waiting record in queue order is due at or before now.
    bool FirstDueWaiting(int32_t now) const;
    bool FirstDueWaiting() const;

    size_t Count(List list) const;
    // Calls fn for each record in list order, holding the lock. fn may change records (SetState, Update)
    // but not add or remove any: use RemoveIf, or walk Positions().
    void ForEach(List list, const std::function<void(Position, const SmsRecord&)>& fn) const;
    std::vector<Position> Positions(List list) const;
    // The record at pos; the pointer stays valid while the record is in its list. Hold the lock while
    // using it if the other thread may change the record. An archive record found this way is kept
    // decoded until it leaves the archive: walks and views use Visit or Copy instead.
    const SmsRecord* Find(List list, Position pos) const;
    bool Contains(List list, Position pos) const;
    // Calls fn with the record at pos, holding the lock; false when there is none. Decodes an archive
    // record for the call only.
    bool Visit(List list, Position pos, const std::function<void(const SmsRecord&)>& fn) const;
    std::optional<SmsRecord> Copy(List list, Position pos) const;
    // Changes a record in place (under the lock) and marks its list for the next Save. False when the
    // position is not in that list.
    bool Update(List list, Position pos, const std::function<void(SmsRecord&)>& change);
    bool SetState(List list, Position pos, uint8_t state);
    // A queue record that was being sent when the program stopped: it came back disabled and may have
    // reached its recipient. The mark lasts across starts and goes when the record is switched to any
    // other state.
    bool Interrupted(Position pos) const;

    // The list has changes its file does not hold yet.
    bool IsDirty(List list) const;
    // The list's file could not be read at Load and is not written in this run.
    bool IsOffLimits(List list) const;

    // The bytes Save writes for a list: the count, then each record in the current layout with an empty
    // password (the gateway password is read from the stored login at sending time, never from here).
    std::string FileBytes(List list) const;

    // What the routes got back for the archived records ("sentSMS.ref" beside the archive). The entries
    // of records deleted from the archive go when the archive is next saved.
    SentReferences& References() { return m_references; }
    const SentReferences& References() const { return m_references; }

    void Lock() const { m_mutex.lock(); }
    void Unlock() const { m_mutex.unlock(); }

private:
    struct Entry
    {
        Position pos;
        SmsRecord sms;
        bool interrupted = false;
        std::string failure{};
        // Rises along the queue list, so it orders records of the same time as the list does.
        int64_t order = 0;
        WaitingIndex::Key waitingKey{};
    };
    using EntryList = std::list<Entry>;
    using Index = std::unordered_map<uint64_t, EntryList::iterator>;

    ListFileState& file(List list) { return list == List::Queue ? m_queueFile : m_archiveFile; }
    const ListFileState& file(List list) const { return list == List::Queue ? m_queueFile : m_archiveFile; }
    Position nextPosition() { return static_cast<Position>(m_nextPosition++); }
    Entry* findQueued(Position pos) const;
    // Keeps the waiting index in step with a queue record's state, time and order.
    void reindex(Entry& e);
    void placeInOrder(EntryList::iterator it);
    void eraseQueued(EntryList::iterator it);
    void archiveRemoved();
    // Changes a queue record in place under the lock: indexed anew and due for the next Save. False when
    // there is none at pos.
    bool changeQueued(Position pos, const std::function<void(Entry&)>& change);
    // The queue's bytes; returns the positions of the records in the order written.
    std::vector<uint64_t> writeQueue(std::string& out) const;

    // Brings the files of the lists given up to date and ends the journal. The disk lock must be held.
    StoreCheckpoint checkpoint(bool queue = true, bool archive = true);
    // Writes a sending step; a record the journal cannot name has the files brought up to date instead.
    bool journalStep(SendJournal::Kind kind, Position pos, std::string_view data = {},
                     SendJournal::Flush flush = SendJournal::Flush::Now);

    std::string m_dataFolder;
    mutable std::recursive_mutex m_mutex;
    // Every write to the disk (saves and journal steps) holds it, so they happen in order and a journal
    // step always names the files on disk. Taken before the store's lock, never while holding it, and
    // never while a message is shown.
    std::mutex m_diskMutex;
    SendJournal m_journal;
    JournalSteps m_steps{m_journal}; // disk lock
    ListFileState m_queueFile;
    ListFileState m_archiveFile;
    // The queue's records, and each one by its position.
    EntryList m_entries;
    Index m_index;
    WaitingIndex m_waiting;
    // The archive's records.
    ArchiveList m_archive;
    SentReferences m_references;
    ReferenceCompaction m_compaction{m_references};
    uint64_t m_nextPosition = 1;
};

} // namespace quillon
