#include "SerialLock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

// A lock file that names nobody may be one another program has just created and not yet written.
constexpr time_t freshSeconds = 5;

std::mutex& HeldMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The lock files this process holds.
std::set<std::string>& HeldHere()
{
    static std::set<std::string> held;
    return held;
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool IsWritableFolder(const std::string& folder)
{
    struct stat st
    {
    };
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

bool IsAlive(int pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The pid a lock file names: ASCII (HDB), or the 4-byte binary form of older programs. 0 for none.
int ReadPid(const std::string& path, std::string& content)
{
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[64];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 0;
    content.assign(buffer, static_cast<size_t>(n));
    if (content.size() == sizeof(int) && content.find_first_not_of("0123456789 \n") != std::string::npos) {
        int binary = 0;
        std::memcpy(&binary, content.data(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    size_t pos = content.find_first_not_of(" \t");
    long pid = 0;
    while (pos < content.size() && content[pos] >= '0' && content[pos] <= '9' && pid < INT_MAX / 10)
        pid = pid * 10 + (content[pos++] - '0');
    return static_cast<int>(pid);
}

bool IsFresh(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime < freshSeconds;
}

// Creates the lock file with our pid; false with errno set when it cannot be made.
bool CreateLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    char line[16];
    const int length = std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, line, static_cast<size_t>(length)) == length;
    const int error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        errno = error;
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> SerialLock::SystemFolders()
{
    return {"/run/lock", "/var/lock"};
}

SerialLock::SerialLock(std::vector<std::string> folders) : m_folders(std::move(folders)) {}

SerialLock::~SerialLock()
{
    Release();
}

std::string SerialLock::FileName(const std::string& device)
{
    std::string name = device;
    if (name.starts_with("/dev/")) {
        name.erase(0, 5);
    } else {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
    }
    for (char& c : name)
        if (c == '/')
            c = '_';
    return "LCK.." + name;
}

bool SerialLock::Acquire(const std::string& device)
{
    Release();
    m_holderPid = 0;
    // Two names of one device (a by-id link and the tty itself) share one lock.
    const std::string real = RealPath(device);
    if (real.empty())
        return true;
    std::string folder;
    for (const std::string& candidate : m_folders) {
        if (IsWritableFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty())
        return true;
    const std::string path = folder + "/" + FileName(real);
    std::lock_guard lock(HeldMutex());
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (CreateLock(path)) {
            HeldHere().insert(path);
            m_path = path;
            return true;
        }
        if (errno != EEXIST)
            return true;
        std::string content;
        const int pid = ReadPid(path, content);
        const bool ours = pid == ::getpid();
        if (ours ? HeldHere().contains(path) : IsAlive(pid)) {
            m_holderPid = pid;
            return false;
        }
        if (pid == 0 && IsFresh(path))
            return false;
        // Stale: removed only while it still says what we read, so a lock just taken by another
        // program that removed the same stale file first stays.
        std::string again;
        ReadPid(path, again);
        if (again == content)
            ::unlink(path.c_str());
    }
    return false;
}

void SerialLock::Release()
{
    if (m_path.empty())
        return;
    std::lock_guard lock(HeldMutex());
    std::string content;
    if (ReadPid(m_path, content) == ::getpid())
        ::unlink(m_path.c_str());
    HeldHere().erase(m_path);
    m_path.clear();
}

int SerialLock::FindOpener(const std::string& device)
{
    const std::string real = RealPath(device);
    if (real.empty())
        return 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    int found = 0;
    const int self = ::getpid();
    while (found == 0) {
        const dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const std::string fdFolder = std::string("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(fdFolder.c_str());
        if (!fds)
            continue;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            char target[PATH_MAX];
            const std::string link = fdFolder + "/" + fd->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && real.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
                found = static_cast<int>(pid);
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

} // namespace quillon
