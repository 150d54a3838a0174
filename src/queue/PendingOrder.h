#pragma once

#include "queue/SmsQueue.h"

#include <functional>
#include <optional>
#include <vector>

namespace quillon {

// The order of the pending folder: by `time`, earliest first, so records without a time (0) come
// first; records with the same time keep their queue order.
class PendingOrder
{
public:
    static std::vector<SmsQueue::Position> Of(const SmsQueue& queue);
    // The first record in that order for which pred is true (every record when pred is empty).
    // One pass over the queue, without sorting.
    static std::optional<SmsQueue::Position> First(const SmsQueue& queue,
                                                   const std::function<bool(const SmsRecord&)>& pred = {});
};

} // namespace quillon
