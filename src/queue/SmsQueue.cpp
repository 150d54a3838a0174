#include "queue/SmsQueue.h"

#include "common/Clock.h"
#include "common/FileIo.h"
#include "queue/ListCheckpoint.h"
#include "queue/ListFileReader.h"
#include "queue/ListFileWriter.h"
#include "queue/LoadReport.h"
#include "queue/SaveNotices.h"
#include "queue/SmsListFile.h"
#include "queue/StoredLists.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace quillon {

namespace {

constexpr SmsQueue::List kBothLists[] = {SmsQueue::List::Queue, SmsQueue::List::Archive};

// Room between neighbours, so that a record put between two others rarely renumbers the queue.
constexpr int64_t kOrderStep = int64_t(1) << 20;

std::string withoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

SmsQueue::SmsQueue(std::string dataFolder)
    : m_dataFolder(withoutTrailingSlash(std::move(dataFolder))),
      m_journal(m_dataFolder + "/" + SendJournal::kFileName),
      m_references(m_dataFolder + "/" + SentReferences::kFileName)
{
}

std::string SmsQueue::FilePath(List list) const
{
    return m_dataFolder + "/" + (list == List::Queue ? kQueueFile : kArchiveFile);
}

void SmsQueue::unindex(Entry& e)
{
    if (e.indexed)
        m_waiting.erase({e.indexedTime, e.order, static_cast<uint64_t>(e.pos)});
    e.indexed = false;
}

void SmsQueue::reindex(Entry& e)
{
    const bool waiting = e.sms.state == SmsRecord::Waiting;
    if (e.indexed && waiting && e.indexedTime == e.sms.time)
        return;
    unindex(e);
    if (waiting) {
        e.indexed = true;
        e.indexedTime = e.sms.time;
        m_waiting.insert({e.indexedTime, e.order, static_cast<uint64_t>(e.pos)});
    }
}

void SmsQueue::renumberQueue()
{
    int64_t order = 0;
    for (Entry& e : data(List::Queue).entries) {
        unindex(e);
        e.order = order += kOrderStep;
        reindex(e);
    }
}

void SmsQueue::placeInOrder(EntryList::iterator it)
{
    EntryList& entries = data(List::Queue).entries;
    const int64_t before = it == entries.begin() ? 0 : std::prev(it)->order;
    const auto next = std::next(it);
    if (next == entries.end()) {
        it->order = before + kOrderStep;
    } else if (next->order - before > 1) {
        it->order = before + (next->order - before) / 2;
    } else {
        renumberQueue();
        return;
    }
    reindex(*it);
}

SmsQueue::EntryList::iterator SmsQueue::insertEntry(List list, EntryList::iterator before, SmsRecord&& sms)
{
    ListData& d = data(list);
    const Position pos = nextPosition();
    auto it = d.entries.insert(before, Entry{pos, std::move(sms)});
    d.index.emplace(static_cast<uint64_t>(pos), it);
    if (list == List::Queue)
        placeInOrder(it);
    markChanged(d);
    return it;
}

void SmsQueue::eraseEntry(List list, EntryList::iterator it)
{
    ListData& d = data(list);
    unindex(*it);
    d.index.erase(static_cast<uint64_t>(it->pos));
    d.entries.erase(it);
    markChanged(d);
}

void SmsQueue::Load()
{
    const int32_t now = nowSeconds();
    std::unique_lock disk(m_diskMutex);
    StoredLists stored = StoredLists::Read(m_journal, FilePath(List::Queue), FilePath(List::Archive), now);
    ListFileReader::Content& queue = stored.queue;
    ListFileReader::Content& archive = stored.archive;
    const UnreadableFile& journalKept = stored.journalKept;

    // A message that was going out when the program stopped does not go out again by itself, and the
    // user is told that it may have reached its recipient.
    EntryList queueEntries;
    for (ListFileReader::QueueRecord& r : queue.records) {
        Entry& e = queueEntries.emplace_back();
        e.sms = std::move(r.sms);
        e.fileOrdinal = r.fileOrdinal;
        if (e.sms.state == SmsRecord::Sending) {
            e.sms.state = SmsRecord::Disabled;
            e.interrupted = true;
            queue.changed = true;
        }
    }
    queue.records.clear();

    std::vector<List> rewrite;
    {
        Guard lock(*this);
        for (List list : kBothLists) {
            ListFileReader::Content& r = list == List::Queue ? queue : archive;
            ListData& d = data(list);
            if (list == List::Queue)
                d.entries = std::move(queueEntries);
            else
                d.entries.clear();
            d.loadedSize = r.size;
            d.offLimits = r.unreadable.IsSet() ? r.unreadable : journalKept;
            if (list == List::Archive) {
                m_archive = std::move(r.archived);
                m_decoded.clear();
                for (size_t i = 0; i < m_archive.size(); ++i)
                    m_archive.SetPositionAt(i, static_cast<uint64_t>(nextPosition()));
            }
            d.index.clear();
            d.index.reserve(d.entries.size());
            if (list == List::Queue)
                m_waiting.clear();
            int64_t order = 0;
            for (auto it = d.entries.begin(); it != d.entries.end(); ++it) {
                it->pos = nextPosition();
                d.index.emplace(static_cast<uint64_t>(it->pos), it);
                if (list == List::Queue) {
                    it->order = order += kOrderStep;
                    reindex(*it);
                }
            }
            // The file holds the list as read unless something was missing, repaired or cut short.
            markChanged(d);
            d.savedGeneration = r.missing || r.changed || r.damaged ? d.generation - 1 : d.generation;
            if ((stored.replayed || (r.damaged && !r.asidePath.empty())) && !d.offLimits.IsSet())
                rewrite.push_back(list);
        }
    }
    // A damaged file is safe under its new name, and a replayed journal is folded into the files: write
    // them now, so that the next start finds sound files even if nothing changes in this run. (A damaged
    // file that could not be kept aside is replaced only once its list really changes.)
    const std::vector<List> failed = rewrite.empty() ? std::vector<List>{} : checkpoint(rewrite);
    disk.unlock();
    reportFailures(failed);

    LoadReport::Tell(FilePath(List::Queue), queue, FilePath(List::Archive), archive, journalKept);
}

std::vector<SmsQueue::Position> SmsQueue::serialize(List list, std::string& out) const
{
    const ListData& d = data(list);
    if (list == List::Archive) {
        ListFileWriter::WriteArchive(m_archive, out, d.loadedSize);
        return {};
    }
    std::vector<Position> order;
    order.reserve(d.entries.size());
    ListFileWriter writer(out, d.loadedSize, static_cast<uint32_t>(d.entries.size()));
    for (const Entry& e : d.entries) {
        order.push_back(e.pos);
        writer.Add(e.sms, e.interrupted);
    }
    writer.Finish();
    return order;
}

std::string SmsQueue::FileBytes(List list) const
{
    Guard lock(*this);
    std::string out;
    serialize(list, out);
    return out;
}

std::vector<SmsQueue::List> SmsQueue::checkpoint(const std::vector<List>& lists, std::vector<List>* refused)
{
    struct Job
    {
        List list;
        uint64_t generation;
    };
    std::vector<Job> jobs;
    uint64_t removals = 0;
    // The queue records in the order of the file being written: their ordinals once it is in place.
    std::vector<Position> queueOrder;
    {
        // The lists are copied under the store's lock and written without it, so the other thread is not
        // held up by the disk.
        Guard lock(*this);
        for (List list : lists) {
            ListData& d = data(list);
            if (d.generation == d.savedGeneration)
                continue;
            if (d.offLimits.IsSet()) {
                // Its file was not read: writing it would lose what it holds. The list stays due.
                if (refused)
                    refused->push_back(list);
                continue;
            }
            std::vector<Position> order = serialize(list, d.buffer);
            jobs.push_back({list, d.generation});
            if (list == List::Archive)
                removals = m_archiveRemovals;
            if (list == List::Queue)
                queueOrder = std::move(order);
        }
    }
    std::vector<List> failed;
    if (jobs.empty())
        return failed;

    std::vector<ListCheckpoint::File> files;
    for (const Job& job : jobs) {
        files.push_back({FilePath(job.list), &data(job.list).buffer,
                         job.list == List::Queue ? SendJournal::kQueueFile : SendJournal::kArchiveFile});
    }
    const ListCheckpoint::Result result = ListCheckpoint::Write(m_journal, files);
    for (size_t i : result.failed)
        failed.push_back(jobs[i].list);

    const bool archiveWritten = std::any_of(result.written.begin(), result.written.end(),
                                            [&](size_t i) { return jobs[i].list == List::Archive; });
    if (archiveWritten && removals != m_compactedRemovals) {
        compactReferences(data(List::Archive).buffer);
        m_compactedRemovals = removals;
    }

    Guard lock(*this);
    for (size_t i : result.written) {
        ListData& d = data(jobs[i].list);
        d.savedGeneration = jobs[i].generation;
        if (jobs[i].list == List::Queue) {
            // Records added since the copy are not in the file.
            for (Entry& e : d.entries)
                e.fileOrdinal = -1;
            for (size_t ordinal = 0; ordinal < queueOrder.size(); ++ordinal) {
                if (auto found = d.index.find(static_cast<uint64_t>(queueOrder[ordinal]));
                    found != d.index.end())
                    found->second->fileOrdinal = static_cast<int64_t>(ordinal);
            }
        }
    }
    return failed;
}

void SmsQueue::compactReferences(std::string_view archiveBytes)
{
    if (!FileIo::exists(m_references.Path()))
        return;
    // The keys come from the bytes just written rather than the list, so the store's lock is not held
    // while every record is read.
    std::unordered_set<std::string> live;
    SmsListFile::ReadAll(archiveBytes,
                         [&](SmsRecord&& sms, std::string_view) { live.insert(SentReferences::KeyOf(sms)); });
    // A side file that cannot be rewritten keeps its old entries until the next compaction: harmless.
    m_references.Compact(live);
}

SmsQueue::HeldNotices::HeldNotices() : m_outer(SaveNotices::Hold(&m_notices)) {}

SmsQueue::HeldNotices::~HeldNotices()
{
    SaveNotices::Hold(m_outer);
}

std::vector<SendNotice> SmsQueue::HeldNotices::Take()
{
    return std::exchange(m_notices, {});
}

void SmsQueue::reportRefused(const std::vector<List>& refused) const
{
    std::vector<const UnreadableFile*> files;
    for (List list : refused)
        files.push_back(&data(list).offLimits);
    SaveNotices::TellRefused(files);
}

void SmsQueue::reportFailures(const std::vector<List>& failed) const
{
    for (List list : failed)
        SaveNotices::TellFailed(list == List::Queue ? kQueueSaveFailedText : kArchiveSaveFailedText);
}

bool SmsQueue::Save()
{
    std::vector<List> failed;
    std::vector<List> refused;
    {
        std::lock_guard disk(m_diskMutex);
        failed = checkpoint({List::Queue, List::Archive}, &refused);
    }
    reportFailures(failed);
    reportRefused(refused);
    return failed.empty() && refused.empty();
}

bool SmsQueue::journalStep(SendJournal::Kind kind, int64_t ordinal, std::string_view data,
                           SendJournal::Flush flush)
{
    // A record not in the queue file cannot be named: the files are brought up to date instead, which
    // holds the step as well.
    if (ordinal >= 0 && m_journal.Append(kind, static_cast<uint32_t>(ordinal), data, flush))
        return true;
    std::vector<List> refused;
    const std::vector<List> failed = checkpoint({List::Queue, List::Archive}, &refused);
    // The step concerns a queue record: an archive file that is off limits does not stop it.
    return failed.empty() && std::find(refused.begin(), refused.end(), List::Queue) == refused.end();
}

SmsQueue::SendStep SmsQueue::BeginSending(Position pos, const std::function<void(SmsRecord&)>& prepare,
                                          SmsRecord& out)
{
    std::lock_guard disk(m_diskMutex);
    int64_t ordinal = -1;
    {
        Guard lock(*this);
        ListData& d = data(List::Queue);
        auto found = d.index.find(static_cast<uint64_t>(pos));
        // The user may have disabled it since it was read.
        if (found == d.index.end() || found->second->sms.state != SmsRecord::Waiting)
            return SendStep::NotWaiting;
        Entry& e = *found->second;
        prepare(e.sms);
        e.sms.state = SmsRecord::Sending;
        e.interrupted = false;
        e.failure.clear();
        reindex(e);
        markChanged(d);
        ordinal = e.fileOrdinal;
        out = e.sms;
    }
    // The mark must be on disk before the request leaves: after a crash the record comes back disabled
    // instead of going out again.
    if (journalStep(SendJournal::Kind::Sending, ordinal))
        return SendStep::Ready;
    SetState(List::Queue, pos, SmsRecord::Failed);
    return SendStep::NotDurable;
}

SmsQueue::Position SmsQueue::ArchiveSent(Position pos, int32_t now)
{
    std::lock_guard disk(m_diskMutex);
    Position archived = Position::None;
    int64_t ordinal = -1;
    std::string bytes;
    {
        Guard lock(*this);
        const Index& index = data(List::Queue).index;
        auto found = index.find(static_cast<uint64_t>(pos));
        if (found == index.end())
            return Position::None;
        ordinal = found->second->fileOrdinal;
        archived = MoveToArchive(pos, now);
        bytes = std::string(m_archive.BytesAt(m_archive.size() - 1));
    }
    // A step that cannot be written leaves the archive to the end of the run's Save, which reports it.
    journalStep(SendJournal::Kind::Sent, ordinal, bytes, SendJournal::Flush::WithNextStep);
    return archived;
}

bool SmsQueue::MarkFailed(Position pos, std::string reason)
{
    std::lock_guard disk(m_diskMutex);
    int64_t ordinal = -1;
    {
        Guard lock(*this);
        ListData& d = data(List::Queue);
        auto found = d.index.find(static_cast<uint64_t>(pos));
        if (found == d.index.end())
            return false;
        found->second->sms.state = SmsRecord::Failed;
        found->second->failure = std::move(reason);
        reindex(*found->second);
        markChanged(d);
        ordinal = found->second->fileOrdinal;
    }
    journalStep(SendJournal::Kind::Failed, ordinal, {}, SendJournal::Flush::WithNextStep);
    return true;
}

bool SmsQueue::ReturnToWaiting(Position pos, std::string reason)
{
    Guard lock(*this);
    ListData& d = data(List::Queue);
    auto found = d.index.find(static_cast<uint64_t>(pos));
    if (found == d.index.end())
        return false;
    found->second->sms.state = SmsRecord::Waiting;
    found->second->failure = std::move(reason);
    reindex(*found->second);
    markChanged(d);
    return true;
}

SmsQueue::Position SmsQueue::Add(const SmsRecord& record)
{
    SmsRecord copy = record;
    copy.state = SmsRecord::Waiting;
    Guard lock(*this);
    EntryList& entries = data(List::Queue).entries;
    // New records are mostly due after the others: walk from the back.
    auto before = entries.end();
    while (before != entries.begin()) {
        auto prev = std::prev(before);
        if (prev->sms.dueTime <= copy.dueTime)
            break;
        before = prev;
    }
    return insertEntry(List::Queue, before, std::move(copy))->pos;
}

bool SmsQueue::Remove(List list, Position pos)
{
    Guard lock(*this);
    if (list == List::Archive) {
        if (!m_archive.Remove(static_cast<uint64_t>(pos)))
            return false;
        m_decoded.erase(static_cast<uint64_t>(pos));
        ++m_archiveRemovals;
        markChanged(data(list));
        return true;
    }
    const Index& index = data(list).index;
    auto found = index.find(static_cast<uint64_t>(pos));
    if (found == index.end())
        return false;
    eraseEntry(list, found->second);
    return true;
}

size_t SmsQueue::RemoveIf(List list, const std::function<bool(Position, const SmsRecord&)>& pred)
{
    Guard lock(*this);
    if (list == List::Archive) {
        const size_t removed = m_archive.RemoveIf([&](uint64_t pos, std::string_view bytes) {
            SmsRecord sms;
            if (!ArchiveList::Decode(bytes, sms) || !pred(static_cast<Position>(pos), sms))
                return false;
            m_decoded.erase(pos);
            return true;
        });
        if (removed > 0) {
            ++m_archiveRemovals;
            markChanged(data(list));
        }
        return removed;
    }
    EntryList& entries = data(list).entries;
    size_t removed = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        auto next = std::next(it);
        if (pred(it->pos, it->sms)) {
            eraseEntry(list, it);
            ++removed;
        }
        it = next;
    }
    return removed;
}

SmsQueue::Position SmsQueue::MoveToArchive(Position queuePos, int32_t now)
{
    Guard lock(*this);
    const Index& index = data(List::Queue).index;
    auto found = index.find(static_cast<uint64_t>(queuePos));
    if (found == index.end())
        return Position::None;
    SmsRecord sms = std::move(found->second->sms);
    eraseEntry(List::Queue, found->second);
    sms.state = SmsRecord::Sent;
    // A record sent when it fell due carries the moment of sending; one that asked the gateway for a
    // later delivery keeps that time.
    if (sms.time == sms.dueTime || sms.time == 0) {
        sms.time = now;
        sms.dueTime = now;
    }
    const Position pos = nextPosition();
    m_archive.Append(static_cast<uint64_t>(pos), ArchiveList::Encode(sms));
    markChanged(data(List::Archive));
    return pos;
}

SmsQueue::Position SmsQueue::MoveToArchive(Position queuePos)
{
    return MoveToArchive(queuePos, nowSeconds());
}

std::optional<SmsQueue::Position> SmsQueue::FirstWaiting() const
{
    Guard lock(*this);
    if (m_waiting.empty())
        return std::nullopt;
    return static_cast<Position>(std::get<2>(*m_waiting.begin()));
}

bool SmsQueue::FirstDueWaiting(int32_t now) const
{
    Guard lock(*this);
    for (const Entry& e : data(List::Queue).entries) {
        if (e.sms.state == SmsRecord::Waiting)
            return e.sms.dueTime <= now;
    }
    return false;
}

bool SmsQueue::FirstDueWaiting() const
{
    return FirstDueWaiting(nowSeconds());
}

size_t SmsQueue::Count(List list) const
{
    Guard lock(*this);
    return list == List::Archive ? m_archive.size() : data(list).entries.size();
}

void SmsQueue::ForEach(List list, const std::function<void(Position, const SmsRecord&)>& fn) const
{
    Guard lock(*this);
    if (list == List::Archive) {
        for (size_t i = 0; i < m_archive.size(); ++i) {
            SmsRecord sms;
            if (ArchiveList::Decode(m_archive.BytesAt(i), sms))
                fn(static_cast<Position>(m_archive.PositionAt(i)), sms);
        }
        return;
    }
    for (const Entry& e : data(list).entries)
        fn(e.pos, e.sms);
}

std::vector<SmsQueue::Position> SmsQueue::Positions(List list) const
{
    Guard lock(*this);
    std::vector<Position> out;
    if (list == List::Archive) {
        out.reserve(m_archive.size());
        for (size_t i = 0; i < m_archive.size(); ++i)
            out.push_back(static_cast<Position>(m_archive.PositionAt(i)));
        return out;
    }
    out.reserve(data(list).entries.size());
    for (const Entry& e : data(list).entries)
        out.push_back(e.pos);
    return out;
}

const SmsRecord* SmsQueue::Find(List list, Position pos) const
{
    Guard lock(*this);
    if (list == List::Archive) {
        const ptrdiff_t index = m_archive.IndexOf(static_cast<uint64_t>(pos));
        if (index < 0)
            return nullptr;
        std::unique_ptr<SmsRecord>& decoded = m_decoded[static_cast<uint64_t>(pos)];
        if (!decoded) {
            decoded = std::make_unique<SmsRecord>();
            ArchiveList::Decode(m_archive.BytesAt(static_cast<size_t>(index)), *decoded);
        }
        return decoded.get();
    }
    const Index& index = data(list).index;
    auto found = index.find(static_cast<uint64_t>(pos));
    return found == index.end() ? nullptr : &found->second->sms;
}

bool SmsQueue::Contains(List list, Position pos) const
{
    Guard lock(*this);
    if (list == List::Archive)
        return m_archive.IndexOf(static_cast<uint64_t>(pos)) >= 0;
    return data(list).index.count(static_cast<uint64_t>(pos)) > 0;
}

bool SmsQueue::Visit(List list, Position pos, const std::function<void(const SmsRecord&)>& fn) const
{
    Guard lock(*this);
    if (list == List::Archive) {
        const ptrdiff_t index = m_archive.IndexOf(static_cast<uint64_t>(pos));
        SmsRecord sms;
        if (index < 0 || !ArchiveList::Decode(m_archive.BytesAt(static_cast<size_t>(index)), sms))
            return false;
        fn(sms);
        return true;
    }
    const SmsRecord* sms = Find(list, pos);
    if (!sms)
        return false;
    fn(*sms);
    return true;
}

std::optional<SmsRecord> SmsQueue::Copy(List list, Position pos) const
{
    std::optional<SmsRecord> out;
    Visit(list, pos, [&](const SmsRecord& sms) { out = sms; });
    return out;
}

bool SmsQueue::Update(List list, Position pos, const std::function<void(SmsRecord&)>& change)
{
    Guard lock(*this);
    ListData& d = data(list);
    if (list == List::Archive) {
        const ptrdiff_t index = m_archive.IndexOf(static_cast<uint64_t>(pos));
        if (index < 0)
            return false;
        SmsRecord sms;
        ArchiveList::Decode(m_archive.BytesAt(static_cast<size_t>(index)), sms);
        change(sms);
        m_archive.Replace(static_cast<size_t>(index), ArchiveList::Encode(sms));
        // A pointer handed out by Find stays valid and shows the change.
        if (auto cached = m_decoded.find(static_cast<uint64_t>(pos)); cached != m_decoded.end())
            *cached->second = std::move(sms);
        markChanged(d);
        return true;
    }
    auto found = d.index.find(static_cast<uint64_t>(pos));
    if (found == d.index.end())
        return false;
    Entry& e = *found->second;
    change(e.sms);
    if (e.sms.state != SmsRecord::Disabled)
        e.interrupted = false;
    if (e.sms.state != SmsRecord::Failed)
        e.failure.clear();
    if (list == List::Queue)
        reindex(e);
    markChanged(d);
    return true;
}

bool SmsQueue::SetState(List list, Position pos, uint8_t state)
{
    return Update(list, pos, [state](SmsRecord& sms) { sms.state = state; });
}

bool SmsQueue::Interrupted(Position pos) const
{
    Guard lock(*this);
    const Index& index = data(List::Queue).index;
    auto found = index.find(static_cast<uint64_t>(pos));
    return found != index.end() && found->second->interrupted;
}

std::string SmsQueue::FailureReason(Position pos) const
{
    Guard lock(*this);
    const Index& index = data(List::Queue).index;
    auto found = index.find(static_cast<uint64_t>(pos));
    return found != index.end() ? found->second->failure : std::string();
}

bool SmsQueue::IsOffLimits(List list) const
{
    Guard lock(*this);
    return data(list).offLimits.IsSet();
}

bool SmsQueue::IsDirty(List list) const
{
    Guard lock(*this);
    const ListData& d = data(list);
    return d.generation != d.savedGeneration.load();
}

} // namespace quillon
