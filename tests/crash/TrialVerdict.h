#pragma once

#include "TrialRecord.h"

#include <map>
#include <string>
#include <vector>

namespace quillon::test {

// Judges a trial, whatever the peer (the gateway, the modem): every message reaches it once, except one
// that may come back disabled and marked instead of going out again: the one on the wire at the kill, or
// one marked sending whose request had not left yet. The archive holds each accepted message once and
// nothing else; nothing is lost.
class TrialVerdict
{
public:
    explicit TrialVerdict(const TrialRecord& record);

    bool passed() const { return m_faults.empty(); }
    // Faults by kind, each with one line per message concerned.
    const std::map<std::string, std::vector<std::string>>& faults() const { return m_faults; }
    // Messages that the peer received more than once.
    int duplicates() const { return m_duplicates; }
    // A report with at most `perKind` lines for each kind of fault.
    std::string report(size_t perKind) const;

private:
    void add(const std::string& kind, const std::string& line);
    void checkRequests();
    void checkStoreAfterKill();
    void checkStoreAfterRestart();

    const TrialRecord& m_record;
    std::vector<int> m_firstCount;
    std::vector<int> m_secondCount;
    int m_onWire = -1; // the message of the last request before the kill
    int m_duplicates = 0;
    std::map<std::string, std::vector<std::string>> m_faults;
};

} // namespace quillon::test
