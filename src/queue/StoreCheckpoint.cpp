#include "queue/StoreCheckpoint.h"

#include "queue/ListCheckpoint.h"
#include "queue/ListFileState.h"

namespace quillon {

bool StoreCheckpoint::Take(ListFileState& file)
{
    if (!file.IsDirty())
        return false;
    // A file that was not read would lose what it holds.
    const Outcome outcome = file.IsOffLimits() ? Outcome::Refused : Outcome::Taken;
    m_entries.push_back({&file, file.Generation(), outcome});
    return outcome == Outcome::Taken;
}

void StoreCheckpoint::Write(SendJournal& journal)
{
    std::vector<ListCheckpoint::File> files;
    std::vector<Entry*> taken;
    for (Entry& entry : m_entries) {
        if (entry.outcome != Outcome::Taken)
            continue;
        files.push_back({entry.file->Path(), &entry.file->Buffer(), entry.file->JournalBit()});
        taken.push_back(&entry);
    }
    if (files.empty())
        return;
    const ListCheckpoint::Result result = ListCheckpoint::Write(journal, files);
    for (size_t i : result.failed)
        taken[i]->outcome = Outcome::Failed;
    for (size_t i : result.written)
        taken[i]->outcome = Outcome::Written;
}

void StoreCheckpoint::MarkSaved()
{
    for (const Entry& entry : m_entries) {
        if (entry.outcome == Outcome::Written)
            entry.file->MarkSaved(entry.generation);
    }
}

bool StoreCheckpoint::Holds(const ListFileState& file) const
{
    for (const Entry& entry : m_entries) {
        if (entry.outcome == Outcome::Failed || (entry.file == &file && entry.outcome == Outcome::Refused))
            return false;
    }
    return true;
}

SaveReport StoreCheckpoint::Report() const
{
    SaveReport report;
    for (const Entry& entry : m_entries) {
        if (entry.outcome == Outcome::Failed)
            report.AddFailed(entry.file->NotSavedText());
        else if (entry.outcome == Outcome::Refused)
            report.AddRefused(entry.file->OffLimits());
    }
    return report;
}

StoreCheckpoint::Outcome StoreCheckpoint::Of(const ListFileState& file) const
{
    for (const Entry& entry : m_entries) {
        if (entry.file == &file)
            return entry.outcome;
    }
    return Outcome::NotDue;
}

} // namespace quillon
