/*
 * Judges whether the machine is online in two independent ways: one reads a routing table handed
 * over as text, the other opens a TCP connection and closes it again. The connection test resolves
 * the name, then tries the addresses in turn until one accepts or the shared deadline passes.
 * Sockets are non-blocking so that poll() can bound the wait for an answer.
 */
#include "platform/OnlineProbe.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon {

namespace {

constexpr unsigned long kRouteUp = 0x0001; // RTF_UP

bool connectOne(const addrinfo& ai, int timeoutMs)
{
    const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0)
        return false;
    bool ok = false;
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        // poll() also reports a refused connection as ready, so SO_ERROR decides: 0 means
        // connected, ECONNREFUSED for example does not.
        if (rc == 1) {
            int error = 0;
            socklen_t len = sizeof error;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

bool OnlineProbe::hasDefaultRoute(std::string_view routeTable)
{
    std::istringstream in{std::string(routeTable)};
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        // Flags are hexadecimal: "0003" gives 3, whose lowest bit marks the route as up. The
        // gateway is not looked at, so a default route over a point-to-point link counts too.
        const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp) && iface != "lo")
            return true;
    }
    return false;
}

bool OnlineProbe::canConnect(const std::string& hostName, int port, int timeoutMs)
{
    std::string host = hostName;
    // The brackets belong to URL notation and getaddrinfo() does not take them: "[::1]" becomes
    // "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || port <= 0 || port > 65535)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    // One time budget for all the addresses of the host.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ok = false;
    for (const addrinfo* ai = found; ai && !ok; ai = ai->ai_next) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        // What is passed on must be above 0, since poll() takes a negative timeout as a wait
        // without end.
        if (left <= 0)
            break;
        ok = connectOne(*ai, static_cast<int>(left));
    }
    ::freeaddrinfo(found);
    return ok;
}

} // namespace quillon
