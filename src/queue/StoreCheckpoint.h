#pragma once

#include "queue/SaveReport.h"
#include "queue/SendJournal.h"

#include <cstdint>
#include <vector>

namespace quillon {

class ListFileState;

// One bringing up to date of the list files (a save, the rewrite after the start, a sending step whose
// record the journal cannot name): it decides which lists are written and which refused, writes them all
// or nothing, and tells how each list fared.
class StoreCheckpoint
{
public:
    enum class Outcome {
        NotDue,  // its file holds it already (or it was not looked at)
        Refused, // its file was not read at the start: the list stays due
        Taken,   // to be written
        Written,
        Failed, // not written: the list stays due
    };

    // Under the store's lock, one list after the other. True when the list is to be written: its bytes
    // then go into file.Buffer() before the lock is let go.
    bool Take(ListFileState& file);
    // Without the store's lock, so that the other thread is not held up by the disk.
    void Write(SendJournal& journal);
    // Under the store's lock again: the lists written are saved as they were when taken.
    void MarkSaved();

    Outcome Of(const ListFileState& file) const;
    // Nothing failed, and the list of file was not refused: its file holds what was taken of it.
    bool Holds(const ListFileState& file) const;
    // The lists not written and those refused, in the order taken.
    SaveReport Report() const;

private:
    struct Entry
    {
        ListFileState* file;
        uint64_t generation;
        Outcome outcome;
    };
    std::vector<Entry> m_entries;
};

} // namespace quillon
