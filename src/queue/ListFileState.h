#pragma once

#include "common/UnreadableFile.h"
#include "queue/ListFileReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

// Where one list stands against its file: whether it has changes the file does not hold yet, the bytes of
// its last save, and whether the file may be written at all in this run.
class ListFileState
{
public:
    // journalBit: the file's bit in a journal commit (SendJournal::kQueueFile or kArchiveFile);
    // notSavedText: the text that tells the user the file could not be written.
    ListFileState(std::string path, uint32_t journalBit, int notSavedText);
    ListFileState(const ListFileState&) = delete;
    ListFileState& operator=(const ListFileState&) = delete;

    const std::string& Path() const { return m_path; }
    uint32_t JournalBit() const { return m_journalBit; }
    int NotSavedText() const { return m_notSavedText; }

    // Under the store's lock.
    void MarkChanged() { ++m_generation; }
    uint64_t Generation() const { return m_generation; }
    bool IsDirty() const { return m_generation != m_savedGeneration.load(); }
    // The file now holds the list as it was at generation.
    void MarkSaved(uint64_t generation) { m_savedGeneration = generation; }

    // The file could not be read at the start: what the list holds is not what the file holds, so the file
    // is never written in this run.
    bool IsOffLimits() const { return m_offLimits.IsSet(); }
    const UnreadableFile& OffLimits() const { return m_offLimits; }

    // At the start, once the list holds what reading the file gave (journalKept: why a journal left by a
    // crash keeps both files as they are; replayed: its steps were folded into the list). True when the
    // file is to be written anew at once.
    bool Loaded(const ListFileReader::Content& read, const UnreadableFile& journalKept, bool replayed);

    // The bytes of the last save, kept so that big lists reuse the memory (disk lock).
    std::string& Buffer() { return m_buffer; }
    // The bytes a save is expected to write.
    size_t SizeHint() const { return m_loadedSize; }

private:
    std::string m_path;
    uint32_t m_journalBit;
    int m_notSavedText;
    uint64_t m_generation = 1;                  // bumped by every change
    std::atomic<uint64_t> m_savedGeneration{1}; // the generation its file holds
    std::string m_buffer;
    size_t m_loadedSize = 0;
    UnreadableFile m_offLimits;
};

} // namespace quillon
