#include "delivery/RouteRegistry.h"

#include "common/StringTable.h"

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool RouteRegistry::Add(std::unique_ptr<DeliveryRoute> route)
{
    if (!route || Find(route->Name()))
        return false;
    m_routes.push_back(std::move(route));
    return true;
}

DeliveryRoute* RouteRegistry::Find(const std::string& name) const
{
    for (const auto& route : m_routes)
        if (sameName(route->Name(), name))
            return route.get();
    return nullptr;
}

DeliveryRoute* RouteRegistry::FindOrDefault(const std::string& name) const
{
    DeliveryRoute* route = Find(name);
    return route ? route : Default();
}

DeliveryRoute* RouteRegistry::Default() const
{
    return m_routes.empty() ? nullptr : m_routes.front().get();
}

std::vector<DeliveryRoute*> RouteRegistry::Routes() const
{
    std::vector<DeliveryRoute*> out;
    for (const auto& route : m_routes)
        out.push_back(route.get());
    return out;
}

void RouteRegistry::CancelAll() const
{
    for (const auto& route : m_routes)
        route->Cancel();
}

std::string RouteRegistry::NoSuchRouteText(const std::string& name)
{
    return StringTable::filled(kNoSuchRouteText, {name});
}

} // namespace quillon
