#include "queue/WaitingIndex.h"

namespace quillon {

void WaitingIndex::Follow(Key& key, uint64_t pos, bool waiting, int32_t time, int64_t order)
{
    if (key.indexed && waiting && key.time == time && key.order == order)
        return;
    Remove(key, pos);
    if (waiting) {
        key = Key{true, time, order};
        m_keys.insert({time, order, pos});
    }
}

void WaitingIndex::Remove(Key& key, uint64_t pos)
{
    if (key.indexed)
        m_keys.erase({key.time, key.order, pos});
    key.indexed = false;
}

std::optional<uint64_t> WaitingIndex::First() const
{
    if (m_keys.empty())
        return std::nullopt;
    return std::get<2>(*m_keys.begin());
}

} // namespace quillon
