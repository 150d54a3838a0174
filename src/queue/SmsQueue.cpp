#include "queue/SmsQueue.h"

#include "common/Clock.h"
#include "queue/ListFileWriter.h"
#include "queue/StoredLists.h"

#include <utility>

namespace quillon {

namespace {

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
      m_queueFile(m_dataFolder + "/" + kQueueFile, SendJournal::kQueueFile, SaveReport::kQueueSaveFailedText),
      m_archiveFile(m_dataFolder + "/" + kArchiveFile, SendJournal::kArchiveFile,
                    SaveReport::kArchiveSaveFailedText),
      m_references(m_dataFolder + "/" + SentReferences::kFileName)
{
}

// --- The queue list, its positions and its waiting index ---

SmsQueue::Entry* SmsQueue::findQueued(Position pos) const
{
    const auto found = m_index.find(static_cast<uint64_t>(pos));
    return found == m_index.end() ? nullptr : &*found->second;
}

void SmsQueue::reindex(Entry& e)
{
    m_waiting.Follow(e.waitingKey, static_cast<uint64_t>(e.pos), e.sms.state == SmsRecord::Waiting,
                     e.sms.time, e.order);
}

void SmsQueue::placeInOrder(EntryList::iterator it)
{
    const int64_t before = it == m_entries.begin() ? 0 : std::prev(it)->order;
    const auto next = std::next(it);
    if (next == m_entries.end() || next->order - before > 1) {
        it->order = next == m_entries.end() ? before + kOrderStep : before + (next->order - before) / 2;
        reindex(*it);
        return;
    }
    // No room left between the neighbours: the whole queue is numbered anew.
    int64_t order = 0;
    for (Entry& e : m_entries) {
        e.order = order += kOrderStep;
        reindex(e);
    }
}

void SmsQueue::eraseQueued(EntryList::iterator it)
{
    m_waiting.Remove(it->waitingKey, static_cast<uint64_t>(it->pos));
    m_index.erase(static_cast<uint64_t>(it->pos));
    m_entries.erase(it);
    m_queueFile.MarkChanged();
}

void SmsQueue::archiveRemoved()
{
    m_compaction.Removed();
    m_archiveFile.MarkChanged();
}

bool SmsQueue::changeQueued(Position pos, const std::function<void(Entry&)>& change)
{
    Guard lock(*this);
    Entry* e = findQueued(pos);
    if (!e)
        return false;
    change(*e);
    reindex(*e);
    m_queueFile.MarkChanged();
    return true;
}

// --- Load and save ---

LoadReport SmsQueue::Load()
{
    const int32_t now = nowSeconds();
    std::lock_guard disk(m_diskMutex);
    StoredLists stored = StoredLists::Read(m_journal, FilePath(List::Queue), FilePath(List::Archive), now);
    bool rewriteQueue = false, rewriteArchive = false;
    {
        Guard lock(*this);
        m_entries.clear();
        m_index.clear();
        m_index.reserve(stored.queue.records.size());
        m_waiting.Clear();
        m_steps.Clear();
        int64_t order = 0;
        for (ListFileReader::QueueRecord& r : stored.queue.records) {
            Entry& e = m_entries.emplace_back(Entry{nextPosition(), std::move(r.sms), r.interrupted});
            m_index.emplace(static_cast<uint64_t>(e.pos), std::prev(m_entries.end()));
            e.order = order += kOrderStep;
            reindex(e);
            m_steps.Place(static_cast<uint64_t>(e.pos), static_cast<uint32_t>(r.fileOrdinal));
        }
        stored.queue.records.clear();
        m_archive = std::move(stored.archive.archived);
        for (size_t i = 0; i < m_archive.size(); ++i)
            m_archive.SetPositionAt(i, static_cast<uint64_t>(nextPosition()));
        rewriteQueue = m_queueFile.Loaded(stored.queue, stored.journalKept, stored.replayed);
        rewriteArchive = m_archiveFile.Loaded(stored.archive, stored.journalKept, stored.replayed);
    }
    SaveReport rewritten;
    if (rewriteQueue || rewriteArchive)
        rewritten = checkpoint(rewriteQueue, rewriteArchive).Report();
    return LoadReport(FilePath(List::Queue), FilePath(List::Archive), stored, std::move(rewritten));
}

std::vector<uint64_t> SmsQueue::writeQueue(std::string& out) const
{
    ListFileWriter writer(out, m_queueFile.SizeHint(), static_cast<uint32_t>(m_entries.size()));
    for (const Entry& e : m_entries)
        writer.Add(static_cast<uint64_t>(e.pos), e.sms, e.interrupted);
    return writer.Finish();
}

std::string SmsQueue::FileBytes(List list) const
{
    Guard lock(*this);
    std::string out;
    if (list == List::Queue)
        writeQueue(out);
    else
        ListFileWriter::WriteArchive(m_archive, out, m_archiveFile.SizeHint());
    return out;
}

StoreCheckpoint SmsQueue::checkpoint(bool queue, bool archive)
{
    StoreCheckpoint done;
    std::vector<uint64_t> queueOrder;
    uint64_t removals = 0;
    {
        // The lists are copied under the store's lock and written without it.
        Guard lock(*this);
        if (queue && done.Take(m_queueFile))
            queueOrder = writeQueue(m_queueFile.Buffer());
        if (archive && done.Take(m_archiveFile)) {
            ListFileWriter::WriteArchive(m_archive, m_archiveFile.Buffer(), m_archiveFile.SizeHint());
            removals = m_compaction.Removals();
        }
    }
    done.Write(m_journal);
    if (done.Of(m_queueFile) == StoreCheckpoint::Outcome::Written)
        m_steps.FileHolds(queueOrder);
    if (done.Of(m_archiveFile) == StoreCheckpoint::Outcome::Written)
        m_compaction.ArchiveWritten(m_archiveFile.Buffer(), removals);
    Guard lock(*this);
    done.MarkSaved();
    return done;
}

SaveReport SmsQueue::Save()
{
    std::lock_guard disk(m_diskMutex);
    return checkpoint().Report();
}

// --- Sending, step by step ---

bool SmsQueue::journalStep(SendJournal::Kind kind, Position pos, std::string_view data,
                           SendJournal::Flush flush)
{
    if (m_steps.Append(kind, static_cast<uint64_t>(pos), data, flush))
        return true;
    // The files brought up to date hold the step as well. The step concerns a queue record: an archive
    // file that is off limits does not stop it.
    return checkpoint().Holds(m_queueFile);
}

SmsQueue::SendStep SmsQueue::BeginSending(Position pos, const std::function<void(SmsRecord&)>& prepare,
                                          SmsRecord& out)
{
    std::lock_guard disk(m_diskMutex);
    {
        Guard lock(*this);
        Entry* e = findQueued(pos);
        // The user may have disabled it since it was read.
        if (!e || e->sms.state != SmsRecord::Waiting)
            return SendStep::NotWaiting;
        prepare(e->sms);
        e->sms.state = SmsRecord::Sending;
        e->interrupted = false;
        e->failure.clear();
        reindex(*e);
        m_queueFile.MarkChanged();
        out = e->sms;
    }
    // The mark must be on disk before the request leaves: after a crash the record comes back disabled
    // instead of going out again.
    if (journalStep(SendJournal::Kind::Sending, pos))
        return SendStep::Ready;
    SetState(List::Queue, pos, SmsRecord::Failed);
    return SendStep::NotDurable;
}

SmsQueue::Position SmsQueue::ArchiveSent(Position pos, int32_t now)
{
    std::lock_guard disk(m_diskMutex);
    Position archived = Position::None;
    std::string bytes;
    {
        Guard lock(*this);
        archived = MoveToArchive(pos, now);
        if (archived == Position::None)
            return Position::None;
        bytes = std::string(m_archive.BytesAt(m_archive.size() - 1));
    }
    // A step that cannot be written leaves the archive to the end of the run's Save, which reports it.
    journalStep(SendJournal::Kind::Sent, pos, bytes, SendJournal::Flush::WithNextStep);
    return archived;
}

bool SmsQueue::MarkFailed(Position pos, std::string reason)
{
    std::lock_guard disk(m_diskMutex);
    if (!changeQueued(pos, [&](Entry& e) {
            e.sms.state = SmsRecord::Failed;
            e.failure = std::move(reason);
        }))
        return false;
    journalStep(SendJournal::Kind::Failed, pos, {}, SendJournal::Flush::WithNextStep);
    return true;
}

bool SmsQueue::ReturnToWaiting(Position pos, std::string reason)
{
    return changeQueued(pos, [&](Entry& e) {
        e.sms.state = SmsRecord::Waiting;
        e.failure = std::move(reason);
    });
}

// --- Changes ---

SmsQueue::Position SmsQueue::Add(const SmsRecord& record)
{
    SmsRecord copy = record;
    copy.state = SmsRecord::Waiting;
    Guard lock(*this);
    // New records are mostly due after the others: walk from the back.
    auto before = m_entries.end();
    while (before != m_entries.begin()) {
        auto prev = std::prev(before);
        if (prev->sms.dueTime <= copy.dueTime)
            break;
        before = prev;
    }
    const Position pos = nextPosition();
    const auto it = m_entries.insert(before, Entry{pos, std::move(copy)});
    m_index.emplace(static_cast<uint64_t>(pos), it);
    placeInOrder(it);
    m_queueFile.MarkChanged();
    return pos;
}

bool SmsQueue::Remove(List list, Position pos)
{
    Guard lock(*this);
    if (list == List::Archive) {
        if (!m_archive.Remove(static_cast<uint64_t>(pos)))
            return false;
        archiveRemoved();
        return true;
    }
    const auto found = m_index.find(static_cast<uint64_t>(pos));
    if (found == m_index.end())
        return false;
    eraseQueued(found->second);
    return true;
}

size_t SmsQueue::RemoveIf(List list, const std::function<bool(Position, const SmsRecord&)>& pred)
{
    Guard lock(*this);
    if (list == List::Archive) {
        const size_t removed = m_archive.RemoveIf([&](uint64_t pos, std::string_view bytes) {
            SmsRecord sms;
            return ArchiveList::Decode(bytes, sms) && pred(static_cast<Position>(pos), sms);
        });
        if (removed > 0)
            archiveRemoved();
        return removed;
    }
    size_t removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto next = std::next(it);
        if (pred(it->pos, it->sms)) {
            eraseQueued(it);
            ++removed;
        }
        it = next;
    }
    return removed;
}

SmsQueue::Position SmsQueue::MoveToArchive(Position queuePos, int32_t now)
{
    Guard lock(*this);
    const auto found = m_index.find(static_cast<uint64_t>(queuePos));
    if (found == m_index.end())
        return Position::None;
    SmsRecord sms = std::move(found->second->sms);
    eraseQueued(found->second);
    sms.state = SmsRecord::Sent;
    // A record sent when it fell due carries the moment of sending; one that asked the gateway for a
    // later delivery keeps that time.
    if (sms.time == sms.dueTime || sms.time == 0) {
        sms.time = now;
        sms.dueTime = now;
    }
    const Position pos = nextPosition();
    m_archive.Append(static_cast<uint64_t>(pos), ArchiveList::Encode(sms));
    m_archiveFile.MarkChanged();
    return pos;
}

SmsQueue::Position SmsQueue::MoveToArchive(Position queuePos)
{
    return MoveToArchive(queuePos, nowSeconds());
}

bool SmsQueue::Update(List list, Position pos, const std::function<void(SmsRecord&)>& change)
{
    Guard lock(*this);
    if (list == List::Archive) {
        const ptrdiff_t index = m_archive.IndexOf(static_cast<uint64_t>(pos));
        if (index < 0)
            return false;
        SmsRecord sms;
        ArchiveList::Decode(m_archive.BytesAt(static_cast<size_t>(index)), sms);
        change(sms);
        m_archive.Update(static_cast<size_t>(index), std::move(sms));
        m_archiveFile.MarkChanged();
        return true;
    }
    return changeQueued(pos, [&](Entry& e) {
        change(e.sms);
        if (e.sms.state != SmsRecord::Disabled)
            e.interrupted = false;
        if (e.sms.state != SmsRecord::Failed)
            e.failure.clear();
    });
}

bool SmsQueue::SetState(List list, Position pos, uint8_t state)
{
    return Update(list, pos, [state](SmsRecord& sms) { sms.state = state; });
}

// --- Questions ---

std::optional<SmsQueue::Position> SmsQueue::FirstWaiting() const
{
    Guard lock(*this);
    const std::optional<uint64_t> first = m_waiting.First();
    return first ? std::optional<Position>(static_cast<Position>(*first)) : std::nullopt;
}

bool SmsQueue::FirstDueWaiting(int32_t now) const
{
    Guard lock(*this);
    for (const Entry& e : m_entries) {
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
    return list == List::Archive ? m_archive.size() : m_entries.size();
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
    for (const Entry& e : m_entries)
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
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.push_back(e.pos);
    return out;
}

const SmsRecord* SmsQueue::Find(List list, Position pos) const
{
    Guard lock(*this);
    if (list == List::Queue) {
        const Entry* e = findQueued(pos);
        return e ? &e->sms : nullptr;
    }
    return m_archive.Find(static_cast<uint64_t>(pos));
}

bool SmsQueue::Contains(List list, Position pos) const
{
    Guard lock(*this);
    if (list == List::Archive)
        return m_archive.IndexOf(static_cast<uint64_t>(pos)) >= 0;
    return findQueued(pos) != nullptr;
}

bool SmsQueue::Visit(List list, Position pos, const std::function<void(const SmsRecord&)>& fn) const
{
    Guard lock(*this);
    if (list == List::Queue) {
        const Entry* e = findQueued(pos);
        if (e)
            fn(e->sms);
        return e != nullptr;
    }
    const ptrdiff_t index = m_archive.IndexOf(static_cast<uint64_t>(pos));
    SmsRecord sms;
    if (index < 0 || !ArchiveList::Decode(m_archive.BytesAt(static_cast<size_t>(index)), sms))
        return false;
    fn(sms);
    return true;
}

std::optional<SmsRecord> SmsQueue::Copy(List list, Position pos) const
{
    std::optional<SmsRecord> out;
    Visit(list, pos, [&](const SmsRecord& sms) { out = sms; });
    return out;
}

bool SmsQueue::Interrupted(Position pos) const
{
    Guard lock(*this);
    const Entry* e = findQueued(pos);
    return e && e->interrupted;
}

std::string SmsQueue::FailureReason(Position pos) const
{
    Guard lock(*this);
    const Entry* e = findQueued(pos);
    return e ? e->failure : std::string();
}

bool SmsQueue::IsOffLimits(List list) const
{
    Guard lock(*this);
    return file(list).IsOffLimits();
}

bool SmsQueue::IsDirty(List list) const
{
    Guard lock(*this);
    return file(list).IsDirty();
}

} // namespace quillon
