#pragma once

#include "delivery/web/WebServiceDescription.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon {

// What a web service's answer to one request says, by the rules of its description.
struct WebServiceAnswer
{
    enum class Kind { Accepted, Refused, Later };

    Kind kind = Kind::Refused;
    // Accepted: the message id the answer gives, if any.
    std::string id;
    // Refused or later: why, in the service's own words when it gives them (Windows-1252).
    std::string reason;
    // Later: seconds to wait, from Retry-After; none when the answer gives none.
    std::optional<int> retryAfterSeconds;

    // status and body as received; retryAfter: the header's value (seconds or an HTTP date); now: the
    // current time, for a date.
    static WebServiceAnswer Read(const WebServiceDescription& service, int status, const std::string& body,
                                 const std::string& retryAfter, int64_t now);
    // Retry-After as seconds from now (0 for a date gone by); none when it is neither form.
    static std::optional<int> RetryAfterSeconds(const std::string& value, int64_t now);
    // Longest wait a Retry-After is taken for.
    static constexpr int kLongestRetrySeconds = 24 * 3600;
};

} // namespace quillon
