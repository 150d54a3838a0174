#include "queue/ListFileReader.h"

#include "common/ByteArena.h"
#include "common/FileIo.h"
#include "common/SealedSecret.h"
#include "queue/SmsListFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

ListFileReader::Content ListFileReader::Read(const std::string& path, int32_t now, Layout layout)
{
    Content r;
    // Not blocking: something other than a plain file in its place must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.missing = errno == ENOENT;
        if (!r.missing)
            r.unreadable = UnreadableFile(path, errno);
        return r;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = st.st_mode == 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        r.unreadable = UnreadableFile(path, error);
        return r;
    }
    r.size = static_cast<size_t>(st.st_size);
    // One read of the whole file; the archive keeps this very buffer as its records' home.
    ByteArena content;
    content.reset(r.size);
    const ssize_t got = FileIo::readFully(fd, content.prepare(r.size), r.size);
    ::close(fd);
    if (got < 0) {
        r.unreadable = UnreadableFile(path, errno);
        return r;
    }
    content.commit(static_cast<size_t>(got));

    // Archive records that must be written anew (an older layout, a password in the clear, a state other
    // than sent) get their new bytes here, the others are kept where they are in the buffer.
    struct Pending
    {
        uint64_t offset;
        uint32_t length;
        int32_t rewritten; // index into rewrites, or -1
    };
    std::vector<Pending> pending;
    std::vector<std::string> rewrites;
    if (layout == Layout::Archive)
        pending.reserve(r.size / 200);
    const std::string_view all = content.view();
    SmsListFile::Result result;
    if (layout == Layout::Queue) {
        result = SmsListFile::ReadAll(all, [&](SmsRecord&& sms, std::string_view) {
            // An older version wrote the password in the clear; the next Save seals it.
            if (!sms.password.empty() && !SealedSecret::IsSealed(sms.password))
                r.changed = true;
            sms.password = SealedSecret::Open(sms.password);
            r.records.push_back(QueueRecord{std::move(sms), static_cast<int64_t>(r.records.size())});
        });
    } else {
        // Most records stay as they are in the file and are only passed over here.
        result = SmsListFile::ScanAll(all, [&](std::string_view bytes, uint8_t state, std::string_view stored,
                                               SmsRecord* decoded) {
            const bool clear = decoded
                                   ? !decoded->password.empty() && !SealedSecret::IsSealed(decoded->password)
                                   : !stored.empty() && !SealedSecret::IsSealed(std::string(stored));
            if (clear)
                r.changed = true; // written anew, sealed
            if (state != SmsRecord::Sent) {
                r.changed = true;
                ++r.notSent;
            }
            const uint64_t offset = static_cast<uint64_t>(bytes.data() - all.data());
            if (!decoded && !clear && state == SmsRecord::Sent) {
                pending.push_back(Pending{offset, static_cast<uint32_t>(bytes.size()), -1});
                return;
            }
            SmsRecord sms;
            if (decoded) {
                sms = std::move(*decoded);
                sms.password = SealedSecret::Open(sms.password);
            } else {
                ArchiveList::Decode(bytes, sms); // the same bytes were just passed over whole
            }
            sms.state = SmsRecord::Sent;
            pending.push_back(Pending{offset, 0, static_cast<int32_t>(rewrites.size())});
            rewrites.push_back(ArchiveList::Encode(sms));
        });
    }
    if (layout == Layout::Archive) {
        r.archived.reserve(pending.size());
        r.archived.Adopt(std::move(content));
        for (const Pending& p : pending) {
            if (p.rewritten < 0)
                r.archived.AppendAt(0, p.offset, p.length);
            else
                r.archived.Append(0, rewrites[static_cast<size_t>(p.rewritten)]);
        }
    }
    r.damaged = result == SmsListFile::Result::Damaged;
    if (r.damaged)
        r.asidePath = SmsListFile::KeepAside(path, now);
    return r;
}

} // namespace quillon
