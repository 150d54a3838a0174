#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <tuple>

namespace quillon {

// The waiting records of the queue by (time, order along the queue): the next one to send is the first,
// found without walking the list. Each record carries its Key, which says where it stands in the index.
class WaitingIndex
{
public:
    struct Key
    {
        bool indexed = false;
        int32_t time = 0;
        int64_t order = 0;
    };

    // The record at pos stands in the index while it is waiting, under its time and order.
    void Follow(Key& key, uint64_t pos, bool waiting, int32_t time, int64_t order);
    // Before the record leaves the queue.
    void Remove(Key& key, uint64_t pos);
    void Clear() { m_keys.clear(); }
    std::optional<uint64_t> First() const;

private:
    std::set<std::tuple<int32_t, int64_t, uint64_t>> m_keys;
};

} // namespace quillon
