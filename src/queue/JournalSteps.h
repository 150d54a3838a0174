#pragma once

#include "queue/SendJournal.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// The sending steps as they go into the journal. A step names its record by its place in the queue file
// on disk, so the places of the records that file holds are kept here, all replaced when a new queue file
// takes its place. Used under the store's disk lock only.
class JournalSteps
{
public:
    explicit JournalSteps(SendJournal& journal) : m_journal(journal) {}
    JournalSteps(const JournalSteps&) = delete;
    JournalSteps& operator=(const JournalSteps&) = delete;

    // At the start: nothing is known to be in the file until Place says so.
    void Clear() { m_places.clear(); }
    // The record at pos is the ordinal-th of the file on disk.
    void Place(uint64_t pos, uint32_t ordinal) { m_places[pos] = ordinal; }
    // A new queue file is in place, holding the records at these positions in this order.
    void FileHolds(const std::vector<uint64_t>& order);

    // False when the record is not in the file (nothing is written: the caller brings the files up to
    // date instead) or when the journal could not take the step.
    bool Append(SendJournal::Kind kind, uint64_t pos, std::string_view data, SendJournal::Flush flush);

private:
    SendJournal& m_journal;
    std::unordered_map<uint64_t, uint32_t> m_places;
};

} // namespace quillon
