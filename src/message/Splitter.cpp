#include "message/Splitter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace quillon {

std::optional<SmsPartList> Splitter::Split(std::string_view body, int maxLength, bool breakOnSpace,
                                           bool cutStartingSpaces, const HeaderLength& headerLength)
{
    int lastHeader = headerLength(1, 1);
    if (maxLength - lastHeader <= 0)
        return std::nullopt;
    // Part positions are 32-bit.
    if (body.size() > UINT32_MAX)
        return std::nullopt;

    const char* b = body.data();
    const size_t length = body.size();
    SmsPartList parts;
    int count = 0;
    // A pass is decided by the count it starts from; the first one behaves as if it started from 1.
    std::unordered_set<int> startCounts{1};

    for (;;) {
        parts.clear();
        size_t p = 0;
        int k = 0;
        while (length > 0) {
            ++k;
            count = std::max(count, k);
            const int room = maxLength - headerLength(k, count);
            if (room <= 0)
                return std::nullopt;

            if (cutStartingSpaces) {
                while (p < length && (b[p] == ' ' || b[p] == '\\'))
                    ++p;
            } else {
                while (p < length && b[p] == '\\')
                    ++p;
            }

            const size_t limit = p + static_cast<size_t>(room);
            size_t e = std::min(length, limit);
            if (const void* slash = std::memchr(b + p, '\\', e - p))
                e = static_cast<size_t>(static_cast<const char*>(slash) - b);
            if (breakOnSpace && limit < length) {
                for (size_t q = e; q > p; --q) {
                    if (b[q] == ' ') {
                        e = q;
                        break;
                    }
                }
            }

            parts.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(e)});
            p = e;
            if (e >= length)
                break;
        }

        const int n = static_cast<int>(parts.size());
        const int header = headerLength(n, n);
        if (header == lastHeader)
            return parts;
        lastHeader = header;
        count = n;
        if (!startCounts.insert(std::max(count, 1)).second)
            return parts;
    }
}

} // namespace quillon
