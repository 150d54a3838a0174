/*
 * Finds out why a file cannot be read and words that reason for the user. AfterFailedRead
 * separates a missing file, which gives an empty object, from one that exists, whose error comes
 * from ProbeError; the text and message methods then put path and reason into the string-table
 * entries. An object with error 0 counts as unset.
 */
#include "common/UnreadableFile.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "common/SystemErrorText.h"
#include "common/SystemPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

UnreadableFile::UnreadableFile(std::string path, int error) : m_path(std::move(path)), m_error(error) {}

int UnreadableFile::ProbeError(const std::string& path)
{
    // Not blocking: something other than a plain file in its place must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A missing file is no fault here; a refused permission, for instance, comes back as EACCES.
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    struct stat st = {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else {
        char byte = 0;
        ssize_t n = 0;
        // One byte is enough to show a read fault; an empty file gives n = 0 and counts as
        // readable. A read broken off by a signal is tried again.
        do {
            n = ::read(fd, &byte, 1);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            error = errno;
    }
    ::close(fd);
    return error;
}

UnreadableFile UnreadableFile::AfterFailedRead(const std::string& path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return {};
    const int error = ProbeError(path);
    // The read failed even though the file reads now: a passing fault, still not to be written over.
    return UnreadableFile(path, error != 0 ? error : EIO);
}

std::string UnreadableFile::Reason() const
{
    return SystemErrorText::Of(m_error);
}

void UnreadableFile::TellAtLoad() const
{
    MessageBox::ask(StringTable::filled(kLoadText, {SystemPath::shown(m_path), Reason()}), kTitleAttenzione,
                    MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
}

std::string UnreadableFile::SaveRefusedText() const
{
    return StringTable::filled(kSaveRefusedText, {SystemPath::shown(m_path), Reason()});
}

void UnreadableFile::TellSaveRefused() const
{
    MessageBox::instance().show(SaveRefusedText(), StringTable::text(kTitleErrore), MessageBox::Icon::Warning,
                                MessageBox::Buttons::Ok);
}

} // namespace quillon
