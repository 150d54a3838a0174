#include "queue/ArchiveList.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/SealedSecret.h"

#include <algorithm>

namespace quillon {

ptrdiff_t ArchiveList::IndexOf(uint64_t pos) const
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), pos,
                                     [](const Item& item, uint64_t p) { return item.pos < p; });
    return it != m_items.end() && it->pos == pos ? it - m_items.begin() : -1;
}

bool ArchiveList::Remove(uint64_t pos)
{
    const ptrdiff_t index = IndexOf(pos);
    if (index < 0)
        return false;
    m_items.erase(m_items.begin() + index);
    return true;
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
    if (sms.password.empty()) {
        sms.Write(ar);
    } else {
        // A message queued with a password the user chose not to remember still needs it after a
        // restart; the file holds it sealed, never in the clear.
        SmsRecord copy = sms;
        copy.password = SealedSecret::Seal(copy.password);
        copy.Write(ar);
    }
    return ar.take();
}

} // namespace quillon
