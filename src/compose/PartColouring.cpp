#include "compose/PartColouring.h"

#include <algorithm>

namespace quillon {

std::vector<PartColouring::Range> PartColouring::SecondColourRanges(const SmsPartList& parts, int textLength)
{
    std::vector<Range> ranges;
    if (textLength <= 0)
        return ranges;
    const auto length = static_cast<uint32_t>(textLength);
    for (size_t i = 1; i < parts.size(); i += 2) {
        const uint32_t start = std::min(parts[i].start, length);
        const uint32_t end = std::min(parts[i].end, length);
        if (start >= end)
            continue;
        ranges.push_back({static_cast<int>(start), static_cast<int>(end)});
    }
    return ranges;
}

std::vector<PartColouring::Range> PartColouring::BeyondFirstPart(const SmsPartList& parts, int textLength)
{
    if (parts.size() < 2 || textLength <= 0 || parts[1].start >= static_cast<uint32_t>(textLength))
        return {};
    return {{static_cast<int>(parts[1].start), textLength}};
}

} // namespace quillon
