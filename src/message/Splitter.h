#pragma once

#include "message/SmsRecord.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quillon {

// Cuts a message body into SMS parts, each led by its header. A backslash forces a break and is never
// sent; with breakOnSpace a part that cannot take the rest ends at a space where it can; with
// cutStartingSpaces the spaces at the start of a part are dropped.
class Splitter
{
public:
    // Length of the header of part k when c parts are assumed.
    using HeaderLength = std::function<int(int partNumber, int partCount)>;

    // No result when some part cannot hold its header. When the headers' length depends on the part
    // count, the cut is made again with the count found until the last header's length settles; a
    // count that comes back would start the same cuts again, so the cut found then is the result.
    static std::optional<SmsPartList> Split(std::string_view body, int maxLength, bool breakOnSpace,
                                            bool cutStartingSpaces, const HeaderLength& headerLength);
};

} // namespace quillon
