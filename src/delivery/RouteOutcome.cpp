#include "delivery/RouteOutcome.h"

namespace quillon {

RouteOutcome RouteOutcome::Sent(std::vector<std::string> references)
{
    RouteOutcome outcome;
    outcome.kind = Kind::Sent;
    outcome.references = std::move(references);
    return outcome;
}

RouteOutcome RouteOutcome::Failed(std::string reason, bool tellUser)
{
    RouteOutcome outcome;
    outcome.kind = Kind::FailedForGood;
    outcome.reason = std::move(reason);
    outcome.tellUser = tellUser;
    return outcome;
}

RouteOutcome RouteOutcome::NotNow(std::string reason, std::optional<int32_t> retryAt)
{
    RouteOutcome outcome;
    outcome.kind = Kind::FailedForNow;
    outcome.reason = std::move(reason);
    outcome.retryAt = retryAt;
    return outcome;
}

} // namespace quillon
