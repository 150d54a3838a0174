#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// What became of one message handed to a route.
struct RouteOutcome
{
    enum class Kind {
        // Every part was accepted.
        Sent,
        // The message will not go this way as it stands: it is marked failed with the reason.
        FailedForGood,
        // The route or the network is not ready (no registration, a rate limit): the message stays
        // waiting with the reason, and the run pauses until retryAt, or ends when there is none.
        FailedForNow,
    };

    Kind kind = Kind::FailedForGood;
    // Sent: what the route got back for each part, in the parts' order; empty when it gets nothing.
    std::vector<std::string> references;
    // Sent: what the route can say of the message's way (Italian), kept with it and shown among its
    // lines; empty: nothing (a route that hands a message to a phone that never reports says so).
    std::string sentNote;
    // Failed: why, in Italian (Windows-1252).
    std::string reason;
    // Failed for now: when to try again (seconds since 1970); none: the run ends.
    std::optional<int32_t> retryAt;
    // Failed: the reason deserves an error box now (a network error the user has not silenced), not
    // just the record's failure note.
    bool tellUser = false;

    static RouteOutcome Sent(std::vector<std::string> references = {});
    static RouteOutcome Failed(std::string reason, bool tellUser = false);
    static RouteOutcome NotNow(std::string reason, std::optional<int32_t> retryAt = std::nullopt);

    bool IsSent() const { return kind == Kind::Sent; }
};

} // namespace quillon
