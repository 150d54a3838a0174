#include "queue/SmsListFile.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/FileIo.h"
#include "common/SealedSecret.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace quillon {

namespace {

enum class Step { Done, Short, Bad };

} // namespace

SmsListFile::Result SmsListFile::Read(const Source& source, const Sink& sink, size_t window)
{
    return ReadRaw(
        source, [&sink](SmsRecord&& record, std::string_view) { sink(std::move(record)); }, window);
}

SmsListFile::Result SmsListFile::ReadRaw(const Source& source, const RawSink& sink, size_t window)
{
    std::string buf(std::max<size_t>(window, 16), '\0');
    size_t begin = 0; // first unread byte
    size_t end = 0;   // end of the bytes read so far
    bool atEnd = false;

    // Keeps the unread bytes, reads more after them; false on a read error.
    auto more = [&]() -> bool {
        if (begin > 0) {
            std::memmove(buf.data(), buf.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        if (end == buf.size())
            buf.resize(buf.size() * 2); // one record larger than the window
        while (end < buf.size() && !atEnd) {
            const ssize_t n = source(buf.data() + end, buf.size() - end);
            if (n < 0)
                return false;
            if (n == 0)
                atEnd = true;
            else
                end += static_cast<size_t>(n);
        }
        return true;
    };
    // Runs parse over the unread bytes, reading more while it runs short; a short read at the end of the
    // data is damage. A damaged record also looks short until the end: it then reads the rest once.
    auto step = [&](const std::function<Step(ArchiveReader&)>& parse) -> Result {
        for (;;) {
            ArchiveReader ar(std::string_view(buf.data() + begin, end - begin));
            const Step s = parse(ar);
            if (s == Step::Done) {
                begin += ar.position();
                return Result::Complete;
            }
            if (s == Step::Bad || atEnd)
                return Result::Damaged;
            if (!more())
                return Result::ReadError;
        }
    };

    uint32_t count = 0;
    Result r = step([&](ArchiveReader& ar) {
        count = ar.readCount();
        return ar.ok() ? Step::Done : Step::Short;
    });
    // Every record consumes bytes or ends the reading, so a count larger than the data ends there.
    for (uint32_t i = 0; i < count && r == Result::Complete; ++i) {
        r = step([&](ArchiveReader& ar) {
            // A record of an unknown version would leave the reader in its middle: the rest is noise.
            ArchiveReader peek = ar;
            const uint32_t version = peek.readU32();
            if (!peek.ok())
                return Step::Short;
            if (version < 1 || version > SmsRecord::kArchiveVersion)
                return Step::Bad;
            const size_t start = ar.position();
            SmsRecord record;
            if (!record.Read(ar))
                return Step::Short;
            sink(std::move(record), std::string_view(buf.data() + begin + start, ar.position() - start));
            return Step::Done;
        });
    }
    return r;
}

namespace {

// The list in memory: the count, then each record handed to read at its first byte; read returns false
// for a damaged record. A record of an unknown version would leave the reader in its middle, so it ends
// the list as damage too.
SmsListFile::Result walkRecords(std::string_view data, const std::function<bool(ArchiveReader&)>& read)
{
    ArchiveReader ar(data);
    const uint32_t count = ar.readCount();
    if (!ar.ok())
        return SmsListFile::Result::Damaged;
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveReader peek = ar;
        const uint32_t version = peek.readU32();
        if (!peek.ok() || version < 1 || version > SmsRecord::kArchiveVersion || !read(ar))
            return SmsListFile::Result::Damaged;
    }
    return SmsListFile::Result::Complete;
}

} // namespace

SmsListFile::Result SmsListFile::ReadAll(std::string_view data, const RawSink& sink)
{
    return walkRecords(data, [&](ArchiveReader& ar) {
        const size_t start = ar.position();
        SmsRecord record;
        if (!record.Read(ar))
            return false;
        sink(std::move(record), data.substr(start, ar.position() - start));
        return true;
    });
}

SmsListFile::Result SmsListFile::ScanAll(std::string_view data, const ScanSink& sink)
{
    return walkRecords(data, [&](ArchiveReader& ar) {
        const size_t start = ar.position();
        ArchiveReader fast = ar;
        uint8_t state = 0;
        std::string_view storedPassword;
        if (SmsRecord::Peek(fast, state, storedPassword)) {
            sink(data.substr(start, fast.position() - start), state, storedPassword, nullptr);
            ar = fast;
            return true;
        }
        SmsRecord record;
        if (!record.Read(ar))
            return false;
        sink(data.substr(start, ar.position() - start), record.state, {}, &record);
        return true;
    });
}

bool SmsListFile::Read(std::string_view data, const Sink& sink)
{
    auto source = [&data](char* buf, size_t n) -> ssize_t {
        const size_t take = std::min(n, data.size());
        std::memcpy(buf, data.data(), take);
        data.remove_prefix(take);
        return static_cast<ssize_t>(take);
    };
    return Read(source, sink) == Result::Complete;
}

namespace {

// A copy of the file under a name that must not exist yet. taken: the name exists.
bool copyToNew(const std::string& from, const std::string& to, bool& taken)
{
    taken = false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        taken = errno == EEXIST;
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (const char* p = buf; ok && n > 0;) {
            const ssize_t w = ::write(out, p, static_cast<size_t>(n));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else {
                p += w;
                n -= w;
            }
        }
        if (!ok)
            break;
    }
    if (ok)
        ok = ::fsync(out) == 0;
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

} // namespace

void SmsListFile::WriteRecord(const SmsRecord& sms, ArchiveWriter& out)
{
    if (sms.password.empty()) {
        sms.Write(out);
        return;
    }
    SmsRecord copy = sms;
    copy.password = SealedSecret::Seal(copy.password);
    copy.Write(out);
}

std::string SmsListFile::KeepAside(const std::string& path, int32_t now)
{
    const std::time_t t = now;
    std::tm local{};
    char stamp[32] = "";
    if (::localtime_r(&t, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".danneggiato-" + stamp;

    for (int n = 1; n < 1000; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        // A hard link keeps the very file, byte for byte, and never replaces an existing name.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            FileIo::syncFolderOf(aside);
            return aside;
        }
        if (errno == EEXIST)
            continue;
        bool taken = false;
        if (copyToNew(path, aside, taken)) {
            FileIo::syncFolderOf(aside);
            return aside;
        }
        if (!taken)
            return {};
    }
    return {};
}

} // namespace quillon
