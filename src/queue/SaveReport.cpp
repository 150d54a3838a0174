#include "queue/SaveReport.h"

#include "common/StringTable.h"

#include <algorithm>

namespace quillon {

void SaveReport::AddFailed(int text)
{
    m_failed.push_back(text);
}

void SaveReport::AddRefused(const UnreadableFile& file)
{
    const bool named = std::any_of(m_refused.begin(), m_refused.end(),
                                   [&](const UnreadableFile& other) { return other.Path() == file.Path(); });
    if (!named)
        m_refused.push_back(file);
}

std::vector<SendNotice> SaveReport::Notices() const
{
    std::vector<SendNotice> out;
    for (int text : m_failed)
        out.push_back({SendNotice::Kind::SaveFailed, StringTable::text(text)});
    for (const UnreadableFile& file : m_refused)
        out.push_back({SendNotice::Kind::SaveRefused, file.SaveRefusedText()});
    return out;
}

} // namespace quillon
