#include "RawAnswer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillon {

namespace {

// The server's socket of the connection a request came on: the one whose local port is the server's and
// whose peer is the request's. The library does not hand its sockets out, and a raw answer needs one.
int connectionSocket(int localPort, const std::string& peerAddress, int peerPort)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        char address[INET6_ADDRSTRLEN] = {};
        int lport = 0, pport = 0;
        if (local.ss_family == AF_INET && peer.ss_family == AF_INET) {
            const auto& l = reinterpret_cast<const sockaddr_in&>(local);
            const auto& p = reinterpret_cast<const sockaddr_in&>(peer);
            lport = ntohs(l.sin_port);
            pport = ntohs(p.sin_port);
            ::inet_ntop(AF_INET, &p.sin_addr, address, sizeof address);
        } else if (local.ss_family == AF_INET6 && peer.ss_family == AF_INET6) {
            const auto& l = reinterpret_cast<const sockaddr_in6&>(local);
            const auto& p = reinterpret_cast<const sockaddr_in6&>(peer);
            lport = ntohs(l.sin6_port);
            pport = ntohs(p.sin6_port);
            ::inet_ntop(AF_INET6, &p.sin6_addr, address, sizeof address);
        } else {
            continue;
        }
        if (lport == localPort && pport == peerPort && peerAddress == address) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool sendAll(int fd, const char* data, size_t size, const std::function<bool()>& stopping)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (stopping())
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

RawAnswer::RawAnswer(int innerPort, std::string peerAddress, int peerPort)
    : m_innerPort(innerPort), m_peerAddress(std::move(peerAddress)), m_peerPort(peerPort)
{
}

void RawAnswer::send(const std::string& bytes, bool endless, size_t cap,
                     const std::function<bool()>& stopping)
{
    const int fd = connectionSocket(m_innerPort, m_peerAddress, m_peerPort);
    if (fd < 0)
        return; // the library then answers 200 with no body
    // Short send time-outs let a stop end an endless body that the client no longer reads.
    timeval tick{0, 100 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    if (!endless) {
        sendAll(fd, bytes.data(), bytes.size(), stopping);
    } else {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
        std::string lines;
        for (int i = 0; i < 4096; ++i)
            lines += "OK\r\n";
        size_t sent = 0;
        if (sendAll(fd, head.data(), head.size(), stopping)) {
            while (sent < cap && sendAll(fd, lines.data(), lines.size(), stopping))
                sent += lines.size();
        }
    }
    // The connection ends here. The library still writes its own answer and reads the next request on
    // this descriptor: give it an empty file in the socket's place, so both come to nothing and its
    // close closes that file.
    ::shutdown(fd, SHUT_RDWR);
    const int empty = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (empty >= 0) {
        ::dup3(empty, fd, O_CLOEXEC);
        ::close(empty);
    }
}

} // namespace quillon
