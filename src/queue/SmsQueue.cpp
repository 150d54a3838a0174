#include "queue/SmsQueue.h"

#include "common/SealedSecret.h"

#include "common/ArchiveWriter.h"
#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/FileIo.h"
#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "queue/SmsListFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr SmsQueue::List kBothLists[] = {SmsQueue::List::Queue, SmsQueue::List::Archive};

// The text with %1 and %2 replaced in one pass (a path may hold a "%" of its own).
std::string fillIn(const std::string& text, const std::string& first, const std::string& second)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[++i] == '1' ? first : second;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

SmsQueue::SmsQueue(std::string dataFolder) : m_dataFolder(std::move(dataFolder))
{
    while (m_dataFolder.size() > 1 && m_dataFolder.back() == '/')
        m_dataFolder.pop_back();
}

std::string SmsQueue::FilePath(List list) const
{
    return m_dataFolder + "/" + (list == List::Queue ? kQueueFile : kArchiveFile);
}

SmsQueue::EntryList::iterator SmsQueue::insertEntry(List list, EntryList::iterator before, SmsRecord&& sms)
{
    ListData& d = data(list);
    const Position pos = nextPosition();
    auto it = d.entries.insert(before, Entry{pos, std::move(sms)});
    d.index.emplace(static_cast<uint64_t>(pos), it);
    markChanged(d);
    return it;
}

void SmsQueue::eraseEntry(List list, EntryList::iterator it)
{
    ListData& d = data(list);
    d.index.erase(static_cast<uint64_t>(it->pos));
    d.entries.erase(it);
    markChanged(d);
}

// What reading one file gave.
struct SmsQueue::FileRead
{
    EntryList records;
    bool missing = false;  // no file: the first Save creates it
    bool damaged = false;  // ended early or held a damaged record
    bool changed = false;  // the records differ from the file (repairs, a stored password)
    std::string asidePath; // where the damaged file was kept
    size_t size = 0;
};

SmsQueue::FileRead SmsQueue::readListFile(const std::string& path, int32_t now)
{
    FileRead r;
    // Not blocking: something other than a plain file in its place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.missing = errno == ENOENT;
        return r;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd); // unreadable: left alone
        return r;
    }
    r.size = static_cast<size_t>(st.st_size);
    auto source = [fd](char* buf, size_t n) -> ssize_t {
        for (;;) {
            const ssize_t got = ::read(fd, buf, n);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    const SmsListFile::Result result = SmsListFile::Read(source, [&](SmsRecord&& sms) {
        if (!sms.password.empty() && !SealedSecret::IsSealed(sms.password))
            r.changed = true; // an older version wrote it in the clear; the next Save seals it
        sms.password = SealedSecret::Open(sms.password);
        r.records.push_back(Entry{Position::None, std::move(sms)});
    });
    ::close(fd);
    if (result == SmsListFile::Result::ReadError) {
        // An unreadable file is left alone: it is replaced only once its list really changes.
        r.records.clear();
        r.changed = false;
        return r;
    }
    r.damaged = result == SmsListFile::Result::Damaged;
    if (r.damaged)
        r.asidePath = SmsListFile::KeepAside(path, now);
    return r;
}

void SmsQueue::Load()
{
    const int32_t now = nowSeconds();
    FileRead queue = readListFile(FilePath(List::Queue), now);
    FileRead archive = readListFile(FilePath(List::Archive), now);

    // A message that was going out when the program stopped does not go out again by itself.
    for (Entry& e : queue.records) {
        SmsRecord& sms = e.sms;
        if (sms.state == SmsRecord::Sending) {
            sms.state = SmsRecord::Disabled;
            queue.changed = true;
        }
    }
    int inconsistent = 0;
    for (Entry& e : archive.records) {
        SmsRecord& sms = e.sms;
        if (sms.state != SmsRecord::Sent) {
            sms.state = SmsRecord::Sent;
            archive.changed = true;
            ++inconsistent;
        }
    }

    std::vector<List> rewrite;
    {
        Guard lock(*this);
        for (List list : kBothLists) {
            FileRead& r = list == List::Queue ? queue : archive;
            ListData& d = data(list);
            d.entries = std::move(r.records);
            d.loadedSize = r.size;
            d.index.clear();
            d.index.reserve(d.entries.size());
            for (auto it = d.entries.begin(); it != d.entries.end(); ++it) {
                it->pos = nextPosition();
                d.index.emplace(static_cast<uint64_t>(it->pos), it);
            }
            // The file holds the list as read unless something was missing, repaired or cut short.
            markChanged(d);
            d.savedGeneration = r.missing || r.changed || r.damaged ? d.generation - 1 : d.generation;
            if (r.damaged && !r.asidePath.empty())
                rewrite.push_back(list);
        }
    }
    // The damaged file is safe under its new name: put what could be read in its place now, so that
    // the next start finds a sound file even if nothing changes in this run.
    for (List list : rewrite)
        saveLists({list});

    for (List list : kBothLists) {
        const FileRead& r = list == List::Queue ? queue : archive;
        if (!r.damaged)
            continue;
        const bool kept = !r.asidePath.empty();
        const std::string text =
            fillIn(StringTable::text(kept ? kDamagedKeptText : kDamagedNotKeptText),
                   Cp1252::fromUtf8(FilePath(list)), Cp1252::fromUtf8(fileName(r.asidePath)));
        MessageBox::ask(text, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
    }
    for (int i = 0; i < inconsistent; ++i)
        MessageBox::ask(kArchiveInconsistentText, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
}

void SmsQueue::serialize(List list, std::string& out) const
{
    const ListData& d = data(list);
    out.clear();
    out.reserve(d.loadedSize); // growing a buffer of tens of megabytes step by step costs more
    // Records go through a small writer that stays in the cache and is emptied into out now and then.
    ArchiveWriter chunk;
    chunk.writeCount(static_cast<uint32_t>(d.entries.size()));
    for (const Entry& e : d.entries) {
        if (e.sms.password.empty()) {
            e.sms.Write(chunk);
        } else {
            // A message queued with a password the user chose not to remember still needs it after a
            // restart; the file holds it sealed, never in the clear.
            SmsRecord copy = e.sms;
            copy.password = SealedSecret::Seal(copy.password);
            copy.Write(chunk);
        }
        if (chunk.bytes().size() >= 128 * 1024) {
            out += chunk.bytes();
            chunk = ArchiveWriter();
        }
    }
    out += chunk.bytes();
}

std::string SmsQueue::FileBytes(List list) const
{
    Guard lock(*this);
    std::string out;
    serialize(list, out);
    return out;
}

std::vector<SmsQueue::List> SmsQueue::saveLists(std::initializer_list<List> lists)
{
    struct Job
    {
        List list;
        uint64_t generation;
    };
    std::vector<Job> jobs;
    // The lists are copied under the lock and written without it, so the other thread is not held up by
    // the disk. The save lock, taken before the copies, keeps saves in order and owns the buffers.
    std::unique_lock lock(m_mutex);
    std::lock_guard order(m_saveMutex);
    for (List list : lists) {
        ListData& d = data(list);
        if (d.generation != d.savedGeneration) {
            serialize(list, d.buffer);
            jobs.push_back({list, d.generation});
        }
    }
    lock.unlock();

    std::vector<List> failed;
    for (const Job& job : jobs) {
        ListData& d = data(job.list);
        if (FileIo::writeFileAtomic(FilePath(job.list), d.buffer, FileIo::Access::OwnerOnly))
            d.savedGeneration = job.generation;
        else
            failed.push_back(job.list);
    }
    return failed;
}

bool SmsQueue::Save()
{
    const std::vector<List> failed = saveLists({List::Queue, List::Archive});
    for (List list : failed)
        MessageBox::ask(list == List::Queue ? kQueueSaveFailedText : kArchiveSaveFailedText, kTitleErrore,
                        MessageBox::Icon::Error, MessageBox::Buttons::Ok);
    return failed.empty();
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
    EntryList& archive = data(List::Archive).entries;
    return insertEntry(List::Archive, archive.end(), std::move(sms))->pos;
}

SmsQueue::Position SmsQueue::MoveToArchive(Position queuePos)
{
    return MoveToArchive(queuePos, nowSeconds());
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
    return data(list).entries.size();
}

void SmsQueue::ForEach(List list, const std::function<void(Position, const SmsRecord&)>& fn) const
{
    Guard lock(*this);
    for (const Entry& e : data(list).entries)
        fn(e.pos, e.sms);
}

std::vector<SmsQueue::Position> SmsQueue::Positions(List list) const
{
    Guard lock(*this);
    std::vector<Position> out;
    out.reserve(data(list).entries.size());
    for (const Entry& e : data(list).entries)
        out.push_back(e.pos);
    return out;
}

const SmsRecord* SmsQueue::Find(List list, Position pos) const
{
    Guard lock(*this);
    const Index& index = data(list).index;
    auto found = index.find(static_cast<uint64_t>(pos));
    return found == index.end() ? nullptr : &found->second->sms;
}

std::optional<SmsRecord> SmsQueue::Copy(List list, Position pos) const
{
    Guard lock(*this);
    const SmsRecord* sms = Find(list, pos);
    if (!sms)
        return std::nullopt;
    return *sms;
}

bool SmsQueue::Update(List list, Position pos, const std::function<void(SmsRecord&)>& change)
{
    Guard lock(*this);
    ListData& d = data(list);
    auto found = d.index.find(static_cast<uint64_t>(pos));
    if (found == d.index.end())
        return false;
    change(found->second->sms);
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

bool SmsQueue::IsDirty(List list) const
{
    Guard lock(*this);
    const ListData& d = data(list);
    return d.generation != d.savedGeneration.load();
}

} // namespace quillon
