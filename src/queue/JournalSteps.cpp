#include "queue/JournalSteps.h"

namespace quillon {

void JournalSteps::FileHolds(const std::vector<uint64_t>& order)
{
    // Records added since the copy are not in the file.
    m_places.clear();
    m_places.reserve(order.size());
    for (size_t ordinal = 0; ordinal < order.size(); ++ordinal)
        m_places.emplace(order[ordinal], static_cast<uint32_t>(ordinal));
}

bool JournalSteps::Append(SendJournal::Kind kind, uint64_t pos, std::string_view data,
                          SendJournal::Flush flush)
{
    const auto found = m_places.find(pos);
    return found != m_places.end() && m_journal.Append(kind, found->second, data, flush);
}

} // namespace quillon
