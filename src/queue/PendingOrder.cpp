#include "queue/PendingOrder.h"

#include <algorithm>
#include <utility>

namespace quillon {

std::vector<SmsQueue::Position> PendingOrder::Of(const SmsQueue& queue)
{
    std::vector<std::pair<int32_t, SmsQueue::Position>> items;
    queue.ForEach(SmsQueue::List::Queue,
                  [&](SmsQueue::Position pos, const SmsRecord& sms) { items.emplace_back(sms.time, pos); });
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SmsQueue::Position> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(item.second);
    return out;
}

std::optional<SmsQueue::Position> PendingOrder::First(const SmsQueue& queue,
                                                      const std::function<bool(const SmsRecord&)>& pred)
{
    std::optional<SmsQueue::Position> best;
    int32_t bestTime = 0;
    queue.ForEach(SmsQueue::List::Queue, [&](SmsQueue::Position pos, const SmsRecord& sms) {
        if (pred && !pred(sms))
            return;
        // Strictly earlier only: of equal times the first in queue order stays.
        if (!best || sms.time < bestTime) {
            best = pos;
            bestTime = sms.time;
        }
    });
    return best;
}

} // namespace quillon
