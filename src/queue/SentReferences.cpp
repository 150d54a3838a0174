#include "queue/SentReferences.h"

#include "common/FileIo.h"
#include "common/Md5.h"
#include "message/SmsRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr std::string_view kSentKind = "sent";
constexpr std::string_view kReportKind = "report";
constexpr std::string_view kCheckField = "\tcheck=";
constexpr size_t kCheckLength = 8;

enum class ReadResult { Read, Missing, Unreadable };

std::string referenceKey(std::string_view route, std::string_view reference)
{
    std::string key(route);
    key += '\t';
    key += reference;
    return key;
}

std::string_view stateName(DeliveryReport::State state)
{
    switch (state) {
    case DeliveryReport::State::Delivered:
        return "delivered";
    case DeliveryReport::State::Failed:
        return "failed";
    case DeliveryReport::State::Pending:
        break;
    }
    return "pending";
}

std::optional<DeliveryReport::State> stateOf(std::string_view name)
{
    if (name == "delivered")
        return DeliveryReport::State::Delivered;
    if (name == "failed")
        return DeliveryReport::State::Failed;
    if (name == "pending")
        return DeliveryReport::State::Pending;
    return std::nullopt;
}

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
    // A report's.
    std::string_view state;
    std::string_view time;
    std::string_view reason;
    std::string_view note;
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
        else if (name == "state")
            out.state = value;
        else if (name == "time")
            out.time = value;
        else if (name == "reason")
            out.reason = value;
        else if (name == "note")
            out.note = value;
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
        if (!line)
            return;
        if (line->kind == kReportKind) {
            takeReport(*line);
            return;
        }
        if (line->kind != kSentKind)
            return;
        Entry& entry = m_entries[std::string(line->key)];
        entry.route = line->route;
        entry.references.assign(line->references.begin(), line->references.end());
        entry.reports.assign(entry.references.size(), std::nullopt);
        entry.note = line->note;
        for (const std::string& reference : entry.references)
            m_byReference[referenceKey(entry.route, reference)] = std::string(line->key);
    });
}

int64_t SentReferences::now() const
{
    return m_now ? m_now() : static_cast<int64_t>(::time(nullptr));
}

void SentReferences::takeReport(const Line& line) const
{
    const auto state = stateOf(line.state);
    const auto it = m_entries.find(std::string(line.key));
    if (!state || line.references.size() != 1 || it == m_entries.end())
        return;
    DeliveryReport report;
    report.reference = line.references.front();
    report.state = *state;
    report.time = std::atoll(std::string(line.time).c_str());
    report.reason = line.reason;
    if (report.time < now() - int64_t{kReportDays} * 86400)
        return;
    Entry& entry = it->second;
    for (size_t i = 0; i < entry.references.size(); ++i)
        if (entry.references[i] == report.reference)
            entry.reports[i] = report;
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
                         const std::vector<std::string>& references, std::string_view note)
{
    const std::string key = KeyOf(archived);
    Entry entry{Clean(route), {}, {}, Clean(note)};
    std::string line(kSentKind);
    appendField(line, "key", key);
    appendField(line, "route", entry.route);
    for (const std::string& reference : references) {
        entry.references.push_back(Clean(reference));
        appendField(line, "ref", entry.references.back());
    }
    entry.reports.assign(entry.references.size(), std::nullopt);
    if (!entry.note.empty())
        appendField(line, "note", entry.note);

    std::lock_guard lock(m_mutex);
    if (!appendLine(std::move(line)))
        return false;
    if (m_loaded) {
        for (const std::string& reference : entry.references)
            m_byReference[referenceKey(entry.route, reference)] = key;
        m_entries[key] = std::move(entry);
    }
    return true;
}

bool SentReferences::AddReport(std::string_view route, const DeliveryReport& report)
{
    const std::string reference = Clean(report.reference);
    std::lock_guard lock(m_mutex);
    load();
    const auto found = m_byReference.find(referenceKey(Clean(route), reference));
    if (found == m_byReference.end())
        return false;
    const auto sent = m_entries.find(found->second);
    if (sent == m_entries.end())
        return false; // its message has left the archive
    std::string line(kReportKind);
    appendField(line, "key", found->second);
    appendField(line, "ref", reference);
    appendField(line, "state", stateName(report.state));
    appendField(line, "time", std::to_string(report.time));
    appendField(line, "reason", Clean(report.reason));
    if (!appendLine(std::move(line)))
        return false;
    Entry& entry = sent->second;
    for (size_t i = 0; i < entry.references.size(); ++i) {
        if (entry.references[i] == reference) {
            entry.reports[i] = report;
            entry.reports[i]->reference = reference;
            entry.reports[i]->reason = Clean(report.reason);
        }
    }
    return true;
}

bool SentReferences::appendLine(std::string line)
{
    const std::string check = checkOf(line);
    line += kCheckField;
    line += check;
    line += '\n';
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
        if (line->kind == kReportKind &&
            std::atoll(std::string(line->time).c_str()) < now() - int64_t{kReportDays} * 86400)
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
