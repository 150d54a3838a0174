#include "TrialVerdict.h"

#include "message/SmsRecord.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace quillon::test {

namespace {

std::string name(int message)
{
    char text[32];
    std::snprintf(text, sizeof text, "message %03d", message);
    return text;
}

const char* stateName(uint8_t state)
{
    switch (state) {
    case SmsRecord::Disabled:
        return "disabled";
    case SmsRecord::Waiting:
        return "waiting";
    case SmsRecord::Failed:
        return "failed";
    case SmsRecord::Sending:
        return "sending";
    case SmsRecord::Sent:
        return "sent";
    default:
        return "unknown";
    }
}

std::string requestNumbers(const std::vector<PeerRequest>& requests, int message)
{
    std::string out;
    for (const PeerRequest& r : requests)
        if (r.message == message)
            out += (out.empty() ? "#" : ", #") + std::to_string(r.number);
    return out;
}

std::vector<int> countsPerMessage(const std::vector<int>& messages, int messageCount)
{
    std::vector<int> counts(static_cast<size_t>(messageCount), 0);
    for (int m : messages)
        if (m >= 0 && m < messageCount)
            ++counts[static_cast<size_t>(m)];
    return counts;
}

} // namespace

TrialVerdict::TrialVerdict(const TrialRecord& record) : m_record(record)
{
    for (const std::string& fault : record.harnessFaults)
        add("the runs did not go as planned", fault);
    checkRequests();
    checkStoreAfterKill();
    checkStoreAfterRestart();
}

void TrialVerdict::add(const std::string& kind, const std::string& line)
{
    m_faults[kind].push_back(line);
}

void TrialVerdict::checkRequests()
{
    const size_t n = static_cast<size_t>(m_record.messageCount);
    m_firstCount.assign(n, 0);
    m_secondCount.assign(n, 0);
    auto tally = [&](const std::vector<PeerRequest>& requests, std::vector<int>& counts, const char* run) {
        for (const PeerRequest& r : requests) {
            if (r.message < 0) {
                add("requests for no message of the queue",
                    std::string(run) + " request #" + std::to_string(r.number));
                continue;
            }
            if (!r.flaw.empty())
                add("requests the peer found wrong", std::string(run) + " request #" +
                                                         std::to_string(r.number) + " for " +
                                                         name(r.message) + ": " + r.flaw);
            ++counts[static_cast<size_t>(r.message)];
        }
    };
    for (const std::string& refusal : m_record.refusals)
        add("requests the peer refused", refusal);
    tally(m_record.firstRun, m_firstCount, "run 1");
    tally(m_record.secondRun, m_secondCount, "run 2");
    if (!m_record.firstRun.empty())
        m_onWire = m_record.firstRun.back().message;

    const std::vector<int> archivedAtKill =
        countsPerMessage(m_record.afterKill.archive, m_record.messageCount);
    for (size_t i = 0; i < n; ++i) {
        const int total = m_firstCount[i] + m_secondCount[i];
        if (total <= 1)
            continue;
        ++m_duplicates;
        const int m = static_cast<int>(i);
        std::string line =
            name(m) + " sent " + std::to_string(total) + " times (run 1: " + std::to_string(m_firstCount[i]) +
            " " + requestNumbers(m_record.firstRun, m) + "; run 2: " + std::to_string(m_secondCount[i]) +
            " " + requestNumbers(m_record.secondRun, m) + ")";
        if (m_firstCount[i] > 0 && m_secondCount[i] > 0)
            line += archivedAtKill[i] > 0 ? "; it was in the archive on disk at the kill"
                                          : "; it was not in the archive on disk at the kill";
        if (m == m_onWire)
            line += "; its request was the last before the kill";
        add("messages sent more than once", line);
    }
}

void TrialVerdict::checkStoreAfterKill()
{
    const StoreState& s = m_record.afterKill;
    const std::vector<int> archived = countsPerMessage(s.archive, m_record.messageCount);
    // Every request but the last was answered before the next went out: its message was accepted and
    // must be on disk.
    for (size_t k = 0; k + 1 < m_record.firstRun.size(); ++k) {
        const int m = m_record.firstRun[k].message;
        if (m >= 0 && archived[static_cast<size_t>(m)] == 0)
            add("accepted messages not on disk at the kill",
                name(m) + " (run 1 request #" + std::to_string(m_record.firstRun[k].number) + ")");
    }
    if (m_onWire >= 0 && archived[static_cast<size_t>(m_onWire)] == 0) {
        bool found = false;
        for (const StoreState::Pending& p : s.queue) {
            if (p.message != m_onWire)
                continue;
            found = true;
            if (p.state != SmsRecord::Disabled)
                add("the message on the wire at the kill comes back able to go out again",
                    name(m_onWire) + " loads as " + stateName(p.state) + " after the kill");
            else if (!p.interrupted)
                add("the message on the wire at the kill is not marked as interrupted",
                    name(m_onWire) + " loads disabled but without the mark after the kill");
        }
        if (!found)
            add("messages lost", name(m_onWire) + " is neither archived nor queued after the kill");
    }
    for (const std::string& box : s.boxes)
        add("message boxes on loading the files left by the kill", box);
}

void TrialVerdict::checkStoreAfterRestart()
{
    const StoreState& s = m_record.afterRestart;
    const size_t n = static_cast<size_t>(m_record.messageCount);
    const std::vector<int> archived = countsPerMessage(s.archive, m_record.messageCount);
    for (int m : s.archive)
        if (m < 0)
            add("archive records of no message of the queue", "a record with another recipient");

    std::vector<int> leftDisabled;
    for (const StoreState::Pending& p : s.queue) {
        if (p.message < 0) {
            add("queue records of no message of the queue", "a record with another recipient");
            continue;
        }
        if (p.state != SmsRecord::Disabled) {
            add("messages left in the queue", name(p.message) + " is still " + stateName(p.state));
            continue;
        }
        leftDisabled.push_back(p.message);
        // The kill may also fall after the record was marked sending but before its request left.
        const size_t i = static_cast<size_t>(p.message);
        if (p.message != m_onWire && m_firstCount[i] + m_secondCount[i] > 0)
            add("messages disabled without being on the wire at the kill",
                name(p.message) + " (the last request before the kill was for " +
                    (m_onWire >= 0 ? name(m_onWire) : std::string("none")) + ")");
        if (m_secondCount[static_cast<size_t>(p.message)] > 0)
            add("the message on the wire at the kill went out again", name(p.message));
    }
    if (leftDisabled.size() > 1)
        add("more than one message held back", std::to_string(leftDisabled.size()) + " disabled records");

    for (size_t i = 0; i < n; ++i) {
        const int m = static_cast<int>(i);
        const bool held = std::find(leftDisabled.begin(), leftDisabled.end(), m) != leftDisabled.end();
        const int requests = m_firstCount[i] + m_secondCount[i];
        if (archived[i] > 1)
            add("messages archived more than once",
                name(m) + " is " + std::to_string(archived[i]) + " times in the archive");
        if (archived[i] > 0 && held)
            add("messages both archived and held back", name(m));
        if (archived[i] == 0 && !held)
            add("messages lost", name(m) + " is neither archived nor held back after the second run");
        if (archived[i] > 0 && requests == 0)
            add("messages archived without reaching the peer", name(m));
    }
    for (const std::string& box : s.boxes)
        add("message boxes on loading the files after the second run", box);
    for (const std::string& file : s.leftovers)
        add("files left by a save the kill cut short, still there after the restart", file);
}

std::string TrialVerdict::report(size_t perKind) const
{
    std::ostringstream out;
    for (const auto& [kind, lines] : m_faults) {
        out << "  " << kind << ": " << lines.size() << "\n";
        for (size_t i = 0; i < lines.size() && i < perKind; ++i)
            out << "    " << lines[i] << "\n";
        if (lines.size() > perKind)
            out << "    ... and " << (lines.size() - perKind) << " more\n";
    }
    return out.str();
}

} // namespace quillon::test
