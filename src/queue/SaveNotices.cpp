#include "queue/SaveNotices.h"

#include "common/MessageBox.h"
#include "common/StringTable.h"

#include <algorithm>
#include <string>
#include <utility>

namespace quillon {

namespace {
thread_local std::vector<SendNotice>* tl_held = nullptr;
}

std::vector<SendNotice>* SaveNotices::Hold(std::vector<SendNotice>* held)
{
    return std::exchange(tl_held, held);
}

void SaveNotices::TellRefused(const std::vector<const UnreadableFile*>& files)
{
    std::vector<std::string> told;
    for (const UnreadableFile* offLimits : files) {
        if (std::find(told.begin(), told.end(), offLimits->Path()) != told.end())
            continue;
        told.push_back(offLimits->Path());
        if (tl_held)
            tl_held->push_back({SendNotice::Kind::SaveRefused, offLimits->SaveRefusedText()});
        else
            offLimits->TellSaveRefused();
    }
}

void SaveNotices::TellFailed(int text)
{
    if (tl_held)
        tl_held->push_back({SendNotice::Kind::SaveFailed, StringTable::text(text)});
    else
        MessageBox::ask(text, kTitleErrore, MessageBox::Icon::Error, MessageBox::Buttons::Ok);
}

} // namespace quillon
