#pragma once

#include "delivery/DeliveryReport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon {

class SmsRecord;

// What the routes got back for sent messages (a service's message id, a modem's reference), kept in
// "sentSMS.ref" beside the archive, whose own layout stays as older versions read it.
//
// One line per entry, Windows-1252, fields separated by tabs, each but the first "name=value":
//   sent\tkey=<record key>\troute=<name>\tref=<part 1>\tref=<part 2>...\tcheck=<8 hex digits>
// The first field is the line's kind and the check is the start of the MD5 of everything before it, so
// a line cut short by a crash, or garbage, is told from a whole one and passed over. Readers ignore
// fields they do not know and lines of other kinds, which compaction keeps with their record: later
// kinds go into the same file without a new layout. A delivery report is a line of its own:
//   report\tkey=<record
//   key>\tref=<reference>\tstate=<delivered|failed|pending>\ttime=<seconds>\treason=<text>\tcheck=...
// and reports older than kReportDays are passed over on reading and dropped by compaction.
//
// Lines are only ever appended, one write each, flushed to the disk; the file is rewritten whole only
// when compacted. It is read the first time an entry is looked for (or at compaction), not at start-up.
// The user-interface thread and the send worker share it: every call takes its own lock.
class SentReferences
{
public:
    static constexpr const char* kFileName = "sentSMS.ref";
    // A reference is a short text: a longer answer is cut.
    static constexpr size_t kLongestValue = 64;

    // Reports older than this are dropped.
    static constexpr int kReportDays = 30;

    struct Entry
    {
        std::string route;
        std::vector<std::string> references; // in the parts' order
        // The latest report of each reference, in the same order; none for a part not reported on.
        std::vector<std::optional<DeliveryReport>> reports;
        // What the route said of the message's way; empty: nothing.
        std::string note;
    };

    explicit SentReferences(std::string path);
    ~SentReferences();
    SentReferences(const SentReferences&) = delete;
    SentReferences& operator=(const SentReferences&) = delete;

    const std::string& Path() const { return m_path; }

    // The key of an archived record, from its content: archive positions change from one start to the
    // next and with every deletion, the content does not. Its time of sending and due time, then the
    // MD5 of the recipient's number, header, text and signature, so that two messages share one only
    // when they went to the same number in the same second with the same words.
    static std::string KeyOf(const SmsRecord& archived);
    // A route's answer made fit for a line: control characters (tabs, line breaks) and runs of blanks
    // become one space, blanks at the ends go, and it is cut at kLongestValue bytes.
    static std::string Clean(std::string_view value);

    // Appends the entry of an archived record; a later one for the same record replaces it. False when
    // the line could not be written and flushed (the entry is then lost, nothing else is harmed).
    bool Add(const SmsRecord& archived, std::string_view route, const std::vector<std::string>& references,
             std::string_view note = {});
    std::optional<Entry> Find(const SmsRecord& archived) const;
    // Keeps a report for the message that the route sent with that reference, the latest such message
    // when a route reuses its references (a modem's go round from 0 to 255). False when no sent message
    // has it, or the line could not be written.
    bool AddReport(std::string_view route, const DeliveryReport& report);
    // The clock reports are dated against (seconds since 1970); tests set their own.
    void SetNow(std::function<int64_t()> now) { m_now = std::move(now); }

    // Rewrites the file (atomically) with the lines of the records whose keys are given, dropping the
    // others and every damaged line. Nothing is written when nothing would go, nor when the file exists
    // but cannot be read. False when it could not be rewritten.
    bool Compact(const std::unordered_set<std::string>& liveKeys);

private:
    struct Line;
    static std::optional<Line> parse(std::string_view line);
    static std::string checkOf(std::string_view body);
    // Under the lock.
    void load() const;
    bool openForAppend();
    void closeAppend();
    // Appends one line (with its check) under the lock.
    bool appendLine(std::string line);
    void takeReport(const Line& line) const;
    int64_t now() const;

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable bool m_unreadable = false; // the file exists but could not be read
    mutable std::unordered_map<std::string, Entry> m_entries;
    // "route\treference" -> the key of the latest entry sent with it.
    mutable std::unordered_map<std::string, std::string> m_byReference;
    std::function<int64_t()> m_now;
    int m_fd = -1;
    bool m_needsLineEnd = false; // the file ends in a line cut short: the next line starts on its own
};

} // namespace quillon
