#include "queue/ArchiveList.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/SealedSecret.h"
#include "queue/SmsListFile.h"

#include <algorithm>

namespace quillon {

void ArchiveList::clear()
{
    m_items.clear();
    m_bytes.clear();
    m_live = 0;
    m_decoded.clear();
}

void ArchiveList::Adopt(ByteArena bytes)
{
    m_bytes = std::move(bytes);
}

void ArchiveList::AppendAt(uint64_t pos, uint64_t offset, uint32_t length)
{
    m_items.push_back(Item{pos, offset, length});
    m_live += length;
}

void ArchiveList::Append(uint64_t pos, std::string_view bytes)
{
    const uint64_t offset = m_bytes.size();
    m_bytes.append(bytes);
    AppendAt(pos, offset, static_cast<uint32_t>(bytes.size()));
}

ptrdiff_t ArchiveList::IndexOf(uint64_t pos) const
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), pos,
                                     [](const Item& item, uint64_t p) { return item.pos < p; });
    return it != m_items.end() && it->pos == pos ? it - m_items.begin() : -1;
}

void ArchiveList::Replace(size_t index, std::string_view bytes)
{
    Item& item = m_items[index];
    m_live -= item.length;
    item.offset = m_bytes.size();
    item.length = static_cast<uint32_t>(bytes.size());
    m_bytes.append(bytes);
    m_live += item.length;
    compactIfWorth();
}

void ArchiveList::Update(size_t index, SmsRecord sms)
{
    Replace(index, Encode(sms));
    if (const auto cached = m_decoded.find(m_items[index].pos); cached != m_decoded.end())
        *cached->second = std::move(sms);
}

const SmsRecord* ArchiveList::Find(uint64_t pos) const
{
    const ptrdiff_t index = IndexOf(pos);
    if (index < 0)
        return nullptr;
    std::unique_ptr<SmsRecord>& decoded = m_decoded[pos];
    if (!decoded) {
        decoded = std::make_unique<SmsRecord>();
        Decode(BytesAt(static_cast<size_t>(index)), *decoded);
    }
    return decoded.get();
}

bool ArchiveList::Remove(uint64_t pos)
{
    const ptrdiff_t index = IndexOf(pos);
    if (index < 0)
        return false;
    m_decoded.erase(pos);
    m_live -= m_items[static_cast<size_t>(index)].length;
    m_items.erase(m_items.begin() + index);
    compactIfWorth();
    return true;
}

void ArchiveList::AppendTo(std::string& out) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        out.append(BytesAt(i));
}

void ArchiveList::compactIfWorth()
{
    const size_t garbage = m_bytes.size() - m_live;
    if (garbage < (size_t(1) << 20) || garbage < m_live)
        return;
    ByteArena compact;
    compact.reset(m_live);
    for (Item& item : m_items) {
        const uint64_t offset = compact.size();
        compact.append(m_bytes.view().substr(item.offset, item.length));
        item.offset = offset;
    }
    m_bytes = std::move(compact);
}

bool ArchiveList::Decode(std::string_view bytes, SmsRecord& out)
{
    // Older layouts leave fields unread: they must start from a fresh record.
    out = SmsRecord();
    ArchiveReader ar(bytes);
    if (!out.Read(ar))
        return false;
    out.password = SealedSecret::Open(out.password);
    return true;
}

bool ArchiveList::InCurrentLayout(std::string_view bytes)
{
    ArchiveReader ar(bytes);
    return ar.readU32() == SmsRecord::kArchiveVersion && ar.ok();
}

std::string ArchiveList::Encode(const SmsRecord& sms)
{
    ArchiveWriter ar;
    SmsListFile::WriteRecord(sms, ar);
    return ar.take();
}

} // namespace quillon
