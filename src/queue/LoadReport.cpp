#include "queue/LoadReport.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "queue/StoredLists.h"

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

// The text with %1 and %2 replaced in one pass (a path may hold a "%" of its own).
std::string fillIn(const std::string& text, const std::string& first, const std::string& second)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[++i] == '1' ? first : second;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

LoadReport::LoadReport(const std::string& queuePath, const std::string& archivePath,
                       const StoredLists& stored, SaveReport rewrite)
    : m_archiveNotSent(stored.archive.notSent), m_rewrite(std::move(rewrite))
{
    for (const UnreadableFile* file :
         {&stored.queue.unreadable, &stored.archive.unreadable, &stored.journalKept}) {
        const bool named =
            std::any_of(m_unreadable.begin(), m_unreadable.end(),
                        [&](const UnreadableFile& other) { return other.Path() == file->Path(); });
        if (file->IsSet() && !named)
            m_unreadable.push_back(*file);
    }
    if (stored.queue.damaged)
        m_damaged.push_back({queuePath, stored.queue.asidePath});
    if (stored.archive.damaged)
        m_damaged.push_back({archivePath, stored.archive.asidePath});
}

bool LoadReport::Empty() const
{
    return m_unreadable.empty() && m_damaged.empty() && m_archiveNotSent == 0 && m_rewrite.Ok();
}

std::string LoadReport::DamagedText(const DamagedFile& file)
{
    const bool kept = !file.asidePath.empty();
    return fillIn(StringTable::text(kept ? kDamagedKeptText : kDamagedNotKeptText),
                  Cp1252::fromUtf8(file.path), Cp1252::fromUtf8(fileName(file.asidePath)));
}

} // namespace quillon
