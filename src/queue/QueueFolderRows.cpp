/*
 * Maps display rows to queue positions and back for one folder of the tree. The positions sit in a
 * vector whose slots run opposite to the rows when the newest is shown first, so rows are
 * converted on the way in and out. While the vector is strictly ascending a look-up is a binary
 * search. Otherwise it goes through a hash index that rowOf fills when needed and that the
 * changing methods extend, trim or mark stale.
 */
#include "queue/QueueFolderRows.h"

#include <algorithm>

namespace quillon {

namespace {

uint64_t key(SmsQueue::Position pos)
{
    return static_cast<uint64_t>(pos);
}

} // namespace

int QueueFolderRows::rowOf(Position pos) const
{
    if (m_ascending) {
        const auto it = std::lower_bound(m_positions.begin(), m_positions.end(), pos);
        if (it == m_positions.end() || *it != pos)
            return -1;
        return rowOfSlot(static_cast<size_t>(it - m_positions.begin()));
    }
    if (!m_slotsValid) {
        m_slots.clear();
        m_slots.reserve(m_positions.size());
        for (size_t i = 0; i < m_positions.size(); ++i)
            m_slots.emplace(key(m_positions[i]), i);
        m_slotsValid = true;
    }
    const auto it = m_slots.find(key(pos));
    return it == m_slots.end() ? -1 : rowOfSlot(it->second);
}

void QueueFolderRows::assign(const std::vector<Position>& rows)
{
    m_positions = rows;
    if (m_newestFirst)
        std::reverse(m_positions.begin(), m_positions.end());
    checkAscending();
}

void QueueFolderRows::insert(int row, Position pos)
{
    // With three rows shown newest first, row 0 gives slot 3, an append, and row 3 gives slot 0.
    const size_t at = m_newestFirst ? m_positions.size() - size_t(row) : size_t(row);
    m_positions.insert(m_positions.begin() + static_cast<ptrdiff_t>(at), pos);
    // The rest was ascending before, so checking the two neighbours is enough. Once lost, the flag
    // comes back only through assign.
    if (m_ascending) {
        const bool afterPrevious = at == 0 || m_positions[at - 1] < pos;
        const bool beforeNext = at + 1 == m_positions.size() || pos < m_positions[at + 1];
        m_ascending = afterPrevious && beforeNext;
    }
    if (m_ascending) {
        m_slots.clear();
        m_slotsValid = false;
    } else if (m_slotsValid && at + 1 == m_positions.size()) {
        m_slots.emplace(key(pos), at); // an append leaves every other slot where it was
    } else {
        m_slotsValid = false;
    }
}

void QueueFolderRows::remove(int row)
{
    const size_t at = slot(row);
    const Position pos = m_positions[at];
    m_positions.erase(m_positions.begin() + static_cast<ptrdiff_t>(at));
    if (m_ascending)
        return; // still ascending
    // The vector is already one shorter here, so equality means that the last slot was removed.
    if (m_slotsValid && at == m_positions.size())
        m_slots.erase(key(pos)); // the last slot: the others stay where they were
    else
        m_slotsValid = false;
}

void QueueFolderRows::removeRange(int first, int last)
{
    // Newest first, the rows run backwards through the slots: of five rows, rows 1 to 2 are slots
    // 3 and 2, and the erase must start at 2.
    const size_t a = std::min(slot(first), slot(last));
    const size_t b = std::max(slot(first), slot(last));
    m_positions.erase(m_positions.begin() + static_cast<ptrdiff_t>(a),
                      m_positions.begin() + static_cast<ptrdiff_t>(b) + 1);
    m_slotsValid = false; // rebuilt on the next look-up while not ascending
}

std::vector<QueueFolderRows::Position> QueueFolderRows::rows() const
{
    std::vector<Position> out = m_positions;
    if (m_newestFirst)
        std::reverse(out.begin(), out.end());
    return out;
}

void QueueFolderRows::checkAscending()
{
    // Looks for a neighbouring pair that does not rise, so two equal positions also count as not
    // ascending. An empty or single-entry folder is ascending.
    m_ascending = std::adjacent_find(m_positions.begin(), m_positions.end(),
                                     [](Position a, Position b) { return !(a < b); }) == m_positions.end();
    m_slots.clear();
    m_slotsValid = false;
}

} // namespace quillon
