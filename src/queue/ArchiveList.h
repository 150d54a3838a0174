#pragma once

#include "common/ByteArena.h"
#include "message/SmsRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// The archive in memory: every sent record kept as the bytes of its file layout, all of them in one
// buffer (at start-up, the archive file as it was read), and decoded only when it is read. Records are
// named by positions that only grow along the list, so a position is found by binary search, and saving
// is a concatenation. Bytes of records removed or replaced stay in the buffer until they outweigh the
// live ones; then the buffer is compacted. A record asked for by Find is kept decoded until it leaves.
class ArchiveList
{
public:
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear();
    void reserve(size_t n) { m_items.reserve(n); }

    // Takes a buffer holding records; AppendAt then adds them by their place in it. Only on an empty list.
    void Adopt(ByteArena bytes);
    // A record already in the buffer. pos must be greater than every position in the list.
    void AppendAt(uint64_t pos, uint64_t offset, uint32_t length);
    // A record copied to the end of the buffer; pos as above.
    void Append(uint64_t pos, std::string_view bytes);

    // The index of pos, or -1.
    ptrdiff_t IndexOf(uint64_t pos) const;
    uint64_t PositionAt(size_t index) const { return m_items[index].pos; }
    void SetPositionAt(size_t index, uint64_t pos) { m_items[index].pos = pos; }
    std::string_view BytesAt(size_t index) const
    {
        return m_bytes.view().substr(m_items[index].offset, m_items[index].length);
    }
    // The record at index takes new bytes.
    void Replace(size_t index, std::string_view bytes);
    // The record at index becomes sms (its bytes encoded anew); a pointer given by Find shows the change.
    void Update(size_t index, SmsRecord sms);
    // The record at pos, decoded once and kept so until it leaves the list, so the pointer stays valid;
    // null when pos is not in the list.
    const SmsRecord* Find(uint64_t pos) const;
    bool Remove(uint64_t pos);
    // Keeps the records for which drop(pos, bytes) is false, in order; returns how many went.
    template <typename Drop> size_t RemoveIf(Drop drop)
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (drop(m_items[i].pos, BytesAt(i))) {
                m_live -= m_items[i].length;
                m_decoded.erase(m_items[i].pos);
            } else
                m_items[kept++] = m_items[i];
        }
        const size_t removed = m_items.size() - kept;
        m_items.resize(kept);
        compactIfWorth();
        return removed;
    }
    // Every record's bytes, in order, appended to out.
    void AppendTo(std::string& out) const;

    // The record of some bytes, its stored password opened. False for bytes that do not read back.
    static bool Decode(std::string_view bytes, SmsRecord& out);
    // The bytes are in the layout the program writes now (older layouts are written anew).
    static bool InCurrentLayout(std::string_view bytes);
    // The file layout of a record, its password sealed.
    static std::string Encode(const SmsRecord& sms);

private:
    struct Item
    {
        uint64_t pos;
        uint64_t offset;
        uint32_t length;
    };

    void compactIfWorth();

    ByteArena m_bytes;
    std::vector<Item> m_items;
    size_t m_live = 0; // bytes of the buffer that records use
    mutable std::unordered_map<uint64_t, std::unique_ptr<SmsRecord>> m_decoded;
};

} // namespace quillon
