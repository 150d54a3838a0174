#include "queue/SendJournal.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr uint32_t kMagic = 0x4C4E4A51; // "QJNL"
constexpr uint32_t kLargestStep = 1u << 20;

// FNV-1a: enough to tell a step cut short or overwritten by garbage from a whole one.
uint32_t checksum(std::string_view bytes)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

} // namespace

SendJournal::SendJournal(std::string path) : m_path(std::move(path)) {}

SendJournal::~SendJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string SendJournal::Frame(Kind kind, uint32_t ordinal, std::string_view data)
{
    ArchiveWriter body;
    body.writeU32(kMagic);
    body.writeU8(static_cast<uint8_t>(kind));
    body.writeU32(ordinal);
    body.writeU32(static_cast<uint32_t>(data.size()));
    body.writeRaw(data);
    ArchiveWriter framed;
    framed.writeRaw(body.bytes());
    framed.writeU32(checksum(body.bytes()));
    return framed.take();
}

std::vector<SendJournal::Step> SendJournal::Read(const std::string& path)
{
    std::vector<Step> steps;
    std::string bytes;
    if (!FileIo::readFile(path, bytes))
        return steps;
    ArchiveReader ar(bytes);
    while (ar.position() < bytes.size()) {
        const size_t start = ar.position();
        const uint32_t magic = ar.readU32();
        const uint8_t kind = ar.readU8();
        const uint32_t ordinal = ar.readU32();
        const uint32_t length = ar.readU32();
        if (!ar.ok() || magic != kMagic || kind < 1 || kind > 4 || length > kLargestStep)
            break;
        const std::string_view data = ar.readRaw(length);
        const size_t end = ar.position();
        const uint32_t sum = ar.readU32();
        if (!ar.ok() || sum != checksum(std::string_view(bytes).substr(start, end - start)))
            break;
        steps.push_back(Step{static_cast<Kind>(kind), ordinal, std::string(data)});
    }
    return steps;
}

bool SendJournal::Exists() const
{
    return m_fd >= 0 || FileIo::exists(m_path);
}

bool SendJournal::open()
{
    if (m_fd >= 0)
        return true;
    const bool existed = FileIo::exists(m_path);
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return false;
    // A new file's name must survive the crash as well as its content.
    if (!existed)
        FileIo::syncFolderOf(m_path);
    return true;
}

bool SendJournal::Append(Kind kind, uint32_t ordinal, std::string_view data, Flush flush)
{
    if (!open() || !FileIo::writeAll(m_fd, Frame(kind, ordinal, data)))
        return false;
    return flush == Flush::WithNextStep || ::fdatasync(m_fd) == 0;
}

bool SendJournal::Remove()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        return false;
    FileIo::syncFolderOf(m_path);
    return true;
}

} // namespace quillon
