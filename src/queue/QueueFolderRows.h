#pragma once

#include "queue/SmsQueue.h"

#include <unordered_map>
#include <vector>

namespace quillon {

// The messages of one folder of the queue tree, by row: a position per row and the row of a position.
// A folder shown newest first keeps its positions oldest first, so that the message just sent, the one
// change that comes thousands of times, is an append. Rows are found by a binary search while the
// positions held are ascending (positions grow as records are added and archived), otherwise through an
// index rebuilt after the change that broke it.
class QueueFolderRows
{
public:
    using Position = SmsQueue::Position;

    explicit QueueFolderRows(bool newestFirst) : m_newestFirst(newestFirst) {}

    int size() const { return static_cast<int>(m_positions.size()); }
    Position at(int row) const { return m_positions[slot(row)]; }
    // -1 when the position is not in the folder.
    int rowOf(Position pos) const;

    // The rows in display order.
    void assign(const std::vector<Position>& rows);
    void insert(int row, Position pos);
    void remove(int row);
    // Rows first to last, both included.
    void removeRange(int first, int last);
    std::vector<Position> rows() const;

private:
    size_t slot(int row) const { return m_newestFirst ? m_positions.size() - 1 - row : size_t(row); }
    int rowOfSlot(size_t slot) const
    {
        return m_newestFirst ? static_cast<int>(m_positions.size() - 1 - slot) : static_cast<int>(slot);
    }
    void checkAscending();

    bool m_newestFirst;
    std::vector<Position> m_positions;
    bool m_ascending = true;
    mutable std::unordered_map<uint64_t, size_t> m_slots; // only while not ascending
    mutable bool m_slotsValid = false;
};

} // namespace quillon
