#pragma once

#include "common/UnreadableFile.h"
#include "queue/SendNotice.h"

#include <vector>

namespace quillon {

// Where the store's save problems go: shown at once, or kept for the window layer while a thread holds
// them (see SmsQueue::HeldNotices).
class SaveNotices
{
public:
    // From now on this thread's notices go into held (null: they are shown); returns where they went
    // before.
    static std::vector<SendNotice>* Hold(std::vector<SendNotice>* held);

    // Files the store refused to write over; each is named once.
    static void TellRefused(const std::vector<const UnreadableFile*>& files);
    // A file that could not be written; text names it.
    static void TellFailed(int text);
};

} // namespace quillon
