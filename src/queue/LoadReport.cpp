#include "queue/LoadReport.h"

#include "common/Cp1252.h"
#include "common/MessageBox.h"
#include "common/StringTable.h"
#include "queue/SmsQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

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

void LoadReport::Tell(const std::string& queuePath, const ListFileReader::Content& queue,
                      const std::string& archivePath, const ListFileReader::Content& archive,
                      const UnreadableFile& journalKept)
{
    std::vector<std::string> told;
    for (const UnreadableFile* unreadable : {&queue.unreadable, &archive.unreadable, &journalKept}) {
        if (!unreadable->IsSet() || std::find(told.begin(), told.end(), unreadable->Path()) != told.end())
            continue;
        told.push_back(unreadable->Path());
        unreadable->TellAtLoad();
    }
    const std::pair<const std::string*, const ListFileReader::Content*> files[] = {{&queuePath, &queue},
                                                                                   {&archivePath, &archive}};
    for (const auto& [path, r] : files) {
        if (!r->damaged)
            continue;
        const bool kept = !r->asidePath.empty();
        const std::string text =
            fillIn(StringTable::text(kept ? SmsQueue::kDamagedKeptText : SmsQueue::kDamagedNotKeptText),
                   Cp1252::fromUtf8(*path), Cp1252::fromUtf8(fileName(r->asidePath)));
        MessageBox::ask(text, kTitleAttenzione, MessageBox::Icon::Warning, MessageBox::Buttons::Ok);
    }
    for (int i = 0; i < archive.notSent; ++i)
        MessageBox::ask(SmsQueue::kArchiveInconsistentText, kTitleAttenzione, MessageBox::Icon::Warning,
                        MessageBox::Buttons::Ok);
}

} // namespace quillon
