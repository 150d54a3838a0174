#include "RecordingFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;

// How long a TLS handshake may take, and how long a blocking TLS call waits before it looks whether the
// front is stopping.
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr int kTickMs = 100;
// A connection that ended with requests the server never handed on is forgotten after this.
constexpr auto kForgetAfter = std::chrono::seconds(60);
constexpr size_t kMaxWaiting = 64;

std::string sslError(const std::string& what)
{
    std::string text = what;
    if (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

int localPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

int peerPort(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

void noDelay(int fd)
{
    // Without it every small answer on a kept-alive connection waits for the peer's delayed ACK.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Sends everything; false when the peer is gone or the front stops while the peer does not read.
bool sendAll(int fd, const char* data, size_t size, const std::atomic<bool>& stopping)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (stopping)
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

// One client's side of a relay: plain, or TLS over the socket.
class ClientSide
{
public:
    ClientSide(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    ~ClientSide()
    {
        if (m_ssl) {
            if (!m_broken)
                SSL_shutdown(m_ssl); // our close_notify; the client's is not waited for
            SSL_free(m_ssl);
        }
        ::close(m_fd);
    }

    bool handshake(const std::atomic<bool>& stopping)
    {
        if (!m_ssl)
            return true;
        const auto deadline = Clock::now() + kHandshakeTime;
        for (;;) {
            const int r = SSL_accept(m_ssl);
            if (r == 1)
                return true;
            const int e = SSL_get_error(m_ssl, r);
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || stopping ||
                Clock::now() > deadline) {
                m_broken = true;
                ERR_clear_error();
                return false;
            }
        }
    }

    bool pending() const { return m_ssl && SSL_pending(m_ssl) > 0; }

    // Bytes read; 0 when the client closed its side; -1 when nothing came yet.
    ssize_t read(char* buffer, size_t size)
    {
        if (!m_ssl) {
            const ssize_t n = ::recv(m_fd, buffer, size, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return -1;
            return n < 0 ? 0 : n;
        }
        const int n = SSL_read(m_ssl, buffer, static_cast<int>(size));
        if (n > 0)
            return n;
        const int e = SSL_get_error(m_ssl, n);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            return -1;
        if (e != SSL_ERROR_ZERO_RETURN)
            m_broken = true;
        ERR_clear_error();
        return 0;
    }

    bool write(const char* data, size_t size, const std::atomic<bool>& stopping)
    {
        if (!m_ssl)
            return sendAll(m_fd, data, size, stopping);
        while (size > 0) {
            const int n = SSL_write(m_ssl, data, static_cast<int>(size));
            if (n > 0) {
                data += n;
                size -= static_cast<size_t>(n);
                continue;
            }
            const int e = SSL_get_error(m_ssl, n);
            if ((e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) || stopping) {
                m_broken = e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ;
                ERR_clear_error();
                return false;
            }
        }
        return true;
    }

private:
    int m_fd;
    SSL* m_ssl;
    bool m_broken = false; // after a fatal TLS error no close_notify may be sent
};

} // namespace

RecordingFront::RecordingFront() : m_tls(nullptr, SSL_CTX_free) {}

RecordingFront::~RecordingFront()
{
    stop();
}

bool RecordingFront::useTls(const std::string& certFile, const std::string& keyFile, std::string* error)
{
    ERR_clear_error();
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    const char* failed = nullptr;
    if (!ctx)
        failed = "cannot set up TLS";
    else if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1)
        failed = "cannot set up TLS";
    else if (SSL_CTX_use_certificate_chain_file(ctx.get(), certFile.c_str()) != 1)
        failed = "cannot read the certificate";
    else if (SSL_CTX_use_PrivateKey_file(ctx.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        failed = "cannot read the key";
    else if (SSL_CTX_check_private_key(ctx.get()) != 1)
        failed = "the key does not belong to the certificate";
    if (failed) {
        if (error)
            *error = sslError(failed);
        return false;
    }
    // A client's write may be retried with its buffer moved: the relay writes from one buffer anyway.
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    m_tls = std::move(ctx);
    return true;
}

bool RecordingFront::start(const std::string& host, int port, int innerPort, std::string* error)
{
    stop();
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 ||
        !found) {
        if (error)
            *error = "cannot resolve " + host;
        return false;
    }
    int bindErrno = 0;
    for (addrinfo* a = found; a && m_listen < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        // Only a port left in TIME_WAIT is taken again; one that a server listens on stays refused.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
            m_listen = fd;
        } else {
            bindErrno = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (m_listen < 0) {
        errno = bindErrno;
        return fail("cannot listen on " + host + ":" + service);
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return fail("cannot make a pipe");
    m_port = localPort(m_listen);
    m_innerPort = innerPort;
    m_stopping = false;
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void RecordingFront::stop()
{
    if (m_listen < 0)
        return;
    m_stopping = true;
    const char byte = 0;
    while (::write(m_wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::list<std::unique_ptr<Relay>> relays;
    {
        std::lock_guard lock(m_mutex);
        relays.swap(m_relays);
    }
    for (auto& relay : relays)
        relay->thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
    std::lock_guard lock(m_mutex);
    m_connections.clear();
}

void RecordingFront::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int client = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        for (auto it = m_relays.begin(); it != m_relays.end();) {
            if ((*it)->done) {
                (*it)->thread.join();
                it = m_relays.erase(it);
            } else {
                ++it;
            }
        }
        auto relayed = std::make_unique<Relay>();
        Relay* self = relayed.get();
        const int clientPort = peerPort(peer);
        relayed->thread = std::thread([this, self, client, clientPort] {
            relay(client, clientPort);
            self->done = true;
        });
        m_relays.push_back(std::move(relayed));
    }
}

void RecordingFront::relay(int client, int clientPort)
{
    // A peer that hung up makes a write raise SIGPIPE; on this thread it only makes the write fail.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    noDelay(client);
    // Blocking TLS calls come back this often to see whether the front stops.
    timeval tick{0, kTickMs * 1000};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_tls.get());
        if (!ssl || SSL_set_fd(ssl, client) != 1) {
            SSL_free(ssl);
            ERR_clear_error();
            ::close(client);
            return;
        }
    }
    ClientSide side(client, ssl);
    if (!side.handshake(m_stopping))
        return;

    const int inner = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (inner < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_innerPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(inner, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(inner);
        return;
    }
    noDelay(inner);
    ::setsockopt(inner, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    const int relayPort = localPort(inner);
    {
        std::lock_guard lock(m_mutex);
        const auto now = Clock::now();
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (it->second.ended && (it->second.requests.empty() || now - it->second.endedAt > kForgetAfter))
                it = m_connections.erase(it);
            else
                ++it;
        }
        m_connections[relayPort] = Connection{clientPort, {}, false, {}};
    }

    RequestSplitter splitter;
    std::string buffer(size_t{16} << 10, '\0');
    bool clientOpen = true;
    while (!m_stopping) {
        pollfd fds[3] = {{clientOpen ? client : -1, POLLIN, 0}, {inner, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const bool buffered = clientOpen && side.pending();
        if (!buffered && ::poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (fds[2].revents)
            break;
        if (buffered || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = side.read(buffer.data(), buffer.size());
            if (n > 0) {
                // Kept before the server can see the request, so its handler always finds it.
                if (!splitter.lost())
                    keep(relayPort, splitter.feed(buffer.data(), static_cast<size_t>(n)));
                if (!sendAll(inner, buffer.data(), static_cast<size_t>(n), m_stopping))
                    break;
            } else if (n == 0) {
                // The client will send no more; the server may still answer what it got.
                clientOpen = false;
                ::shutdown(inner, SHUT_WR);
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(inner, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0 || !side.write(buffer.data(), static_cast<size_t>(n), m_stopping))
                break; // the server closed: so does the client's connection
        }
    }
    ::close(inner);
    ended(relayPort);
}

void RecordingFront::keep(int relayPort, std::vector<RequestSplitter::Captured> requests)
{
    if (requests.empty())
        return;
    std::lock_guard lock(m_mutex);
    auto& waiting = m_connections[relayPort].requests;
    for (auto& r : requests)
        waiting.push_back(std::move(r));
    while (waiting.size() > kMaxWaiting)
        waiting.pop_front();
}

void RecordingFront::ended(int relayPort)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(relayPort);
    if (it == m_connections.end())
        return;
    if (it->second.requests.empty()) {
        m_connections.erase(it);
    } else {
        it->second.ended = true;
        it->second.endedAt = Clock::now();
    }
}

bool RecordingFront::take(int relayPort, const std::string& method, const std::string& target, Received& out)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(relayPort);
    if (it == m_connections.end())
        return false;
    Connection& c = it->second;
    out.clientPort = c.clientPort;
    const std::string line = method + " " + target;
    bool found = false;
    while (!c.requests.empty() && !found) {
        RequestSplitter::Captured& first = c.requests.front();
        if (RequestSplitter::requestLine(first.head) == line) {
            out.head = std::move(first.head);
            out.body = std::move(first.body);
            found = true;
        }
        c.requests.pop_front();
    }
    if (c.ended && c.requests.empty())
        m_connections.erase(it);
    return found;
}

} // namespace quillon
