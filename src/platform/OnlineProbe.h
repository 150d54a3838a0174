#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The machine's own idea of being online when no connection manager answers, and the probe that
// checks a web site can really be reached.
class OnlineProbe
{
public:
    // True when a routing table in the layout of /proc/net/route holds a default route that is up.
    static bool hasDefaultRoute(std::string_view routeTable);

    // Opens and closes a TCP connection to host (a name, an address, or an IPv6 address in brackets)
    // and port within timeoutMs.
    static bool canConnect(const std::string& host, int port, int timeoutMs);
};

} // namespace quillon
