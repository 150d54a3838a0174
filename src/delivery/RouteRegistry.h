#pragma once

#include "delivery/DeliveryRoute.h"

#include <memory>
#include <string>
#include <vector>

namespace quillon {

// The routes the program knows, built at start-up. A route is found by its name ignoring case, as INI
// sections are.
class RouteRegistry
{
public:
    static constexpr int kNoSuchRouteText = 40600;

    // The first route added is the default one. A route with a name already taken is not added.
    bool Add(std::unique_ptr<DeliveryRoute> route);
    DeliveryRoute* Find(const std::string& name) const;
    // The route of that name, or the default one when there is none (an option naming a route gone).
    DeliveryRoute* FindOrDefault(const std::string& name) const;
    DeliveryRoute* Default() const;
    std::vector<DeliveryRoute*> Routes() const;
    // Cancels every route's send in progress (any thread).
    void CancelAll() const;

    // Why a message naming a route that does not exist cannot be sent.
    static std::string NoSuchRouteText(const std::string& name);

private:
    std::vector<std::unique_ptr<DeliveryRoute>> m_routes;
};

} // namespace quillon
