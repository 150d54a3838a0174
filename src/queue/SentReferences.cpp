#include "queue/SentReferences.h"

#include "common/FileIo.h"
#include "common/Md5.h"
#include "message/SmsRecord.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr std::string_view kSentKind = "sent";
constexpr std::string_view kCheckField = "\tcheck=";
constexpr size_t kCheckLength = 8;

enum class ReadResult { Read, Missing, Unreadable };

// Not blocking and only a plain file: something else in its place must not hang the tree.
ReadResult readWhole(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    out.resize(static_cast<size_t>(st.st_size));
    const ssize_t got = FileIo::readFully(fd, out.data(), out.size());
    ::close(fd);
    if (got < 0)
        return ReadResult::Unreadable;
    out.resize(static_cast<size_t>(got));
    return ReadResult::Read;
}

// Calls fn with each whole line (without its line end); a last line without one was cut short.
template <typename Fn> void forEachLine(std::string_view bytes, Fn fn)
{
    size_t start = 0;
    for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
        fn(bytes.substr(start, end - start));
        start = end + 1;
    }
}

void appendField(std::string& line, std::string_view name, std::string_view value)
{
    line += '\t';
    line += name;
    line += '=';
    line += value;
}

} // namespace

struct SentReferences::Line
{
    std::string_view kind;
    std::string_view key;
    std::string_view route;
    std::vector<std::string_view> references;
};

SentReferences::SentReferences(std::string path) : m_path(std::move(path)) {}

SentReferences::~SentReferences()
{
    closeAppend();
}

std::string SentReferences::KeyOf(const SmsRecord& archived)
{
    // Each field with its length in front, so that no two different records give the same bytes.
    std::string content;
    for (const std::string* field :
         {&archived.recipient.intpref, &archived.recipient.oppref, &archived.recipient.numero,
          &archived.header, &archived.text, &archived.signature}) {
        content += std::to_string(field->size());
        content += ':';
        content += *field;
    }
    return std::to_string(archived.time) + "." + std::to_string(archived.dueTime) + "." +
           Md5::hexDigest(content);
}

std::string SentReferences::Clean(std::string_view value)
{
    std::string out;
    bool blank = false;
    for (const char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) {
            blank = !out.empty();
            continue;
        }
        if (out.size() + (blank ? 2 : 1) > kLongestValue)
            break;
        if (blank)
            out += ' ';
        blank = false;
        out += ch;
    }
    return out;
}

std::string SentReferences::checkOf(std::string_view body)
{
    return Md5::hexDigest(body).substr(0, kCheckLength);
}

std::optional<SentReferences::Line> SentReferences::parse(std::string_view line)
{
    const size_t tail = kCheckField.size() + kCheckLength;
    if (line.size() <= tail || line.substr(line.size() - tail, kCheckField.size()) != kCheckField)
        return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - tail);
    if (line.substr(line.size() - kCheckLength) != checkOf(body))
        return std::nullopt;
    Line out;
    size_t start = 0;
    bool first = true;
    while (start <= body.size()) {
        size_t end = body.find('\t', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view field = body.substr(start, end - start);
        start = end + 1;
        if (first) {
            out.kind = field;
            first = false;
            continue;
        }
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = field.substr(0, equals), value = field.substr(equals + 1);
        if (name == "key")
            out.key = value;
        else if (name == "route")
            out.route = value;
        else if (name == "ref")
            out.references.push_back(value);
    }
    if (out.kind.empty() || out.key.empty())
        return std::nullopt;
    return out;
}

void SentReferences::load() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    std::string bytes;
    const ReadResult read = readWhole(m_path, bytes);
    m_unreadable = read == ReadResult::Unreadable;
    if (read != ReadResult::Read)
        return;
    m_entries.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    forEachLine(bytes, [this](std::string_view text) {
        const std::optional<Line> line = parse(text);
        if (!line || line->kind != kSentKind)
            return;
        Entry& entry = m_entries[std::string(line->key)];
        entry.route = line->route;
        entry.references.assign(line->references.begin(), line->references.end());
    });
}

bool SentReferences::openForAppend()
{
    if (m_fd >= 0)
        return true;
    const bool existed = FileIo::exists(m_path);
    const int fd =
        ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A new file's name must survive a crash as well as its lines.
    if (!existed)
        FileIo::syncFolderOf(m_path);
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1)
        last = 0;
    m_needsLineEnd = last != '\n';
    m_fd = fd;
    return true;
}

void SentReferences::closeAppend()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SentReferences::Add(const SmsRecord& archived, std::string_view route,
                         const std::vector<std::string>& references)
{
    const std::string key = KeyOf(archived);
    Entry entry{Clean(route), {}};
    std::string line(kSentKind);
    appendField(line, "key", key);
    appendField(line, "route", entry.route);
    for (const std::string& reference : references) {
        entry.references.push_back(Clean(reference));
        appendField(line, "ref", entry.references.back());
    }
    const std::string check = checkOf(line);
    line += kCheckField;
    line += check;
    line += '\n';

    std::lock_guard lock(m_mutex);
    if (!openForAppend())
        return false;
    if (m_needsLineEnd)
        line.insert(line.begin(), '\n');
    if (!FileIo::writeAll(m_fd, line) || ::fdatasync(m_fd) != 0) {
        // Whatever reached the file is at worst a line cut short; the next open looks again.
        closeAppend();
        return false;
    }
    m_needsLineEnd = false;
    if (m_loaded)
        m_entries[key] = std::move(entry);
    return true;
}

std::optional<SentReferences::Entry> SentReferences::Find(const SmsRecord& archived) const
{
    const std::string key = KeyOf(archived);
    std::lock_guard lock(m_mutex);
    load();
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool SentReferences::Compact(const std::unordered_set<std::string>& liveKeys)
{
    std::lock_guard lock(m_mutex);
    std::string bytes;
    const ReadResult read = readWhole(m_path, bytes);
    if (read == ReadResult::Unreadable)
        return false; // rewriting it would lose what it holds
    if (read == ReadResult::Missing)
        return true;
    std::string kept;
    kept.reserve(bytes.size());
    size_t keptLines = 0, lines = 0;
    forEachLine(bytes, [&](std::string_view text) {
        ++lines;
        const std::optional<Line> line = parse(text);
        if (!line || !liveKeys.count(std::string(line->key)))
            return;
        kept += text;
        kept += '\n';
        ++keptLines;
    });
    if (keptLines == lines && kept.size() == bytes.size())
        return true;
    closeAppend();
    if (!FileIo::writeFileAtomic(m_path, kept, FileIo::Access::OwnerOnly))
        return false;
    if (m_loaded) {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = liveKeys.count(it->first) ? std::next(it) : m_entries.erase(it);
    }
    return true;
}

} // namespace quillon
