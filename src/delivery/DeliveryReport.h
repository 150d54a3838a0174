#pragma once

#include <cstdint>
#include <string>

namespace quillon {

// What the network said of one part that a route sent: matched to the sent message by the route's
// reference for that part.
struct DeliveryReport
{
    enum class State { Pending, Delivered, Failed };

    std::string reference;
    State state = State::Pending;
    // When the network says it happened (seconds since 1970); 0: unknown.
    int64_t time = 0;
    // Failed: why, in Italian (Windows-1252).
    std::string reason;
};

} // namespace quillon
