#pragma once

#include "message/SmsRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The archive in memory: each sent record kept as the bytes of its file layout (about a quarter of a
// decoded record), decoded when it is read. Records are named by positions that only grow along the
// list, so a position is found by binary search, and saving is a concatenation.
class ArchiveList
{
public:
    struct Item
    {
        uint64_t pos;
        std::string bytes;
    };

    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    void reserve(size_t n) { m_items.reserve(n); }

    // pos must be greater than every position in the list.
    void Append(uint64_t pos, std::string bytes) { m_items.push_back(Item{pos, std::move(bytes)}); }
    // The index of pos, or -1.
    ptrdiff_t IndexOf(uint64_t pos) const;
    const Item& at(size_t index) const { return m_items[index]; }
    Item& at(size_t index) { return m_items[index]; }
    bool Remove(uint64_t pos);
    // Keeps the items for which drop is false, in order; returns how many went.
    template <typename Drop> size_t RemoveIf(Drop drop)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!drop(m_items[i]))
                m_items[kept++] = std::move(m_items[i]);
        }
        const size_t removed = m_items.size() - kept;
        m_items.resize(kept);
        return removed;
    }

    // The record of one item, its stored password opened. False for bytes that do not read back.
    static bool Decode(std::string_view bytes, SmsRecord& out);
    // The bytes are in the layout the program writes now (older layouts are written anew).
    static bool InCurrentLayout(std::string_view bytes);
    // The file layout of a record, its password sealed.
    static std::string Encode(const SmsRecord& sms);

    std::vector<Item>::const_iterator begin() const { return m_items.begin(); }
    std::vector<Item>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<Item> m_items;
};

} // namespace quillon
