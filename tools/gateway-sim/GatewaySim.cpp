#include "GatewaySim.h"

#include "common/HexDigit.h"
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/Cp1252.h"
#include "common/Md5.h"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace quillon {

namespace {

constexpr const char* kRefusedTicket = "ERRORE: ticket non valido";
constexpr const char* kRefusedLogin = "ERRORE: utente sconosciuto";
constexpr const char* kRefusedForm = "ERRORE: richiesta incompleta";
constexpr const char* kRefused = "ERRORE: messaggio rifiutato";

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string urlDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string base64(const std::string& data)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        unsigned v =
            (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// JSON string of Windows-1252 bytes.
std::string json(const std::string& cp1252)
{
    std::string utf8 = Cp1252::toUtf8(cp1252);
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A proxy receives "http://host:port/path": the path is what follows the authority.
std::string localPath(const std::string& path)
{
    if (path.rfind("http://", 0) != 0)
        return path;
    size_t slash = path.find('/', 7);
    return slash == std::string::npos ? "/" : path.substr(slash);
}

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

GatewaySim::Reply GatewaySim::Reply::notHttp()
{
    // A fixed pseudo-random run of bytes: nothing in it looks like a status line.
    std::string bytes(4096, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    bytes[0] = '\x8F';
    return raw(std::move(bytes));
}

std::string GatewaySim::Message::field(const std::string& name) const
{
    for (const auto& [n, v] : fields)
        if (n == name)
            return v;
    return {};
}

GatewaySim::GatewaySim() = default;

GatewaySim::~GatewaySim()
{
    stop();
}

void GatewaySim::addAccount(const std::string& login, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_accounts[login] = password;
}

bool GatewaySim::loadAccounts(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        addAccount(line.substr(0, eq), line.substr(eq + 1));
    }
    return true;
}

void GatewaySim::setRecordFile(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_recordFile = path;
}

void GatewaySim::setSiteFolder(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_siteFolder = path;
}

void GatewaySim::setReply(const Reply& reply)
{
    std::lock_guard lock(m_mutex);
    m_defaultReply = reply;
}

void GatewaySim::setReply(int number, const Reply& reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[number] = reply;
}

void GatewaySim::requireProxyCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_proxyAuthorization = "Basic " + base64(user + ":" + password);
}

bool GatewaySim::start(const std::string& host, int port)
{
    stop();
    m_server = std::make_unique<httplib::Server>();
    // Without it every request on a kept-alive connection waits for the peer's delayed ACK.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(1000000);
    // stop() waits for every kept-alive connection to go idle this long, so keep it short.
    m_server->set_keep_alive_timeout(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    if (port == 0) {
        port = m_server->bind_to_any_port(host);
        if (port <= 0) {
            m_server.reset();
            return false;
        }
    } else if (!m_server->bind_to_port(host, port)) {
        m_server.reset();
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_host = host;
    m_port = port;
    m_listenEnded = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, ended = m_listenEnded] {
        m_server->listen_after_bind();
        *ended = true;
    });
    // The server's stop() does nothing until it runs: wait for that, so that a stop at once works.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void GatewaySim::wakeListener() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_port));
    if (::inet_pton(AF_INET, m_host.c_str(), &addr.sin_addr) != 1)
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
}

void GatewaySim::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    // The library's accept loop can miss a stop that comes just as it starts waiting; a connection of
    // our own wakes it so that the stop is seen.
    for (int i = 0; i < 100 && !*m_listenEnded; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!*m_listenEnded && i % 5 == 4)
            wakeListener();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

std::vector<GatewaySim::Message> GatewaySim::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<GatewaySim::Request> GatewaySim::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool GatewaySim::waitForMessages(size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_messages.size() >= count; });
}

void GatewaySim::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_requests.clear();
    m_replies.clear();
    m_defaultReply = Reply();
    m_count = 0;
}

std::string GatewaySim::ticketFor(const std::string& login, const std::string& operation,
                                  const std::string& rcpt, const std::string& from, const std::string& text,
                                  const std::string& password)
{
    return Md5::hexDigest(login + operation + rcpt + from + text + password);
}

std::vector<std::pair<std::string, std::string>> GatewaySim::parseForm(const std::string& form)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start <= form.size() && !form.empty()) {
        size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        std::string item = form.substr(start, end - start);
        if (!item.empty()) {
            size_t eq = item.find('=');
            if (eq == std::string::npos)
                fields.emplace_back(urlDecode(item), std::string());
            else
                fields.emplace_back(urlDecode(item.substr(0, eq)), urlDecode(item.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

bool GatewaySim::sleepUnlessStopping(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stopping; });
}

void GatewaySim::handle(const httplib::Request& req, httplib::Response& res)
{
    Request seen;
    seen.method = req.method;
    seen.target = req.target;
    seen.path = localPath(req.path);
    seen.userAgent = req.get_header_value("User-Agent");
    seen.proxyAuthorization = req.get_header_value("Proxy-Authorization");
    seen.remotePort = req.remote_port;

    std::string wanted;
    {
        std::lock_guard lock(m_mutex);
        wanted = m_proxyAuthorization;
    }
    if (!wanted.empty() && seen.proxyAuthorization != wanted) {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"gateway-sim\"");
        res.set_content("<html><body>407 Proxy Authentication Required</body></html>\n", "text/html");
    } else if (seen.path == kGatewayPage) {
        handleGateway(req, res, seen.path);
    } else {
        handleSite(res, seen.path);
    }
    seen.status = res.status;
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(seen));
}

void GatewaySim::handleGateway(const httplib::Request& req, httplib::Response& res, const std::string&)
{
    Message m;
    m.method = req.method;
    m.target = req.target;
    m.contentType = req.get_header_value("Content-Type");
    m.userAgent = req.get_header_value("User-Agent");
    m.referer = req.get_header_value("Referer");
    m.remotePort = req.remote_port;
    m.receivedMs = steadyMs();
    if (req.method == "POST") {
        m.form = req.body;
    } else {
        size_t q = req.target.find('?');
        m.form = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    }
    m.fields = parseForm(m.form);

    const std::string login = m.field("id");
    const std::string operation = m.field("operation");
    const std::string ticket = m.field("ticket");

    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        m.number = ++m_count;
        auto it = m_replies.find(m.number);
        reply = it != m_replies.end() ? it->second : m_defaultReply;
        auto account = m_accounts.find(login);
        if (ticket.empty() || (operation != "TEXT" && operation != "FLASH") || m.field("rcpt").empty()) {
            m.answer = kRefusedForm;
        } else if (account == m_accounts.end()) {
            m.answer = kRefusedLogin;
        } else {
            m.ticketValid = ticket == ticketFor(login, operation, m.field("rcpt"), m.field("from"),
                                                m.field("data"), account->second);
            m.answer = m.ticketValid ? kAccepted : kRefusedTicket;
        }
    }
    m.status = 200;
    switch (reply.kind) {
    case Reply::Kind::Normal:
        break;
    case Reply::Kind::Refuse:
        m.answer = reply.body.empty() ? kRefused : reply.body;
        break;
    case Reply::Kind::Custom:
        m.status = reply.status;
        m.answer = reply.body;
        break;
    case Reply::Kind::CloseMidAnswer:
        m.answer = "OK, messaggio accettato: questa risposta si interrompe a meta'\n";
        break;
    case Reply::Kind::Raw:
        m.status = 0;
        m.answer = reply.body;
        break;
    case Reply::Kind::Endless:
        m.answer = "OK\r\n";
        break;
    }
    record(m);

    if (reply.delayMs > 0 && !sleepUnlessStopping(reply.delayMs))
        return;
    if (reply.kind == Reply::Kind::Raw || reply.kind == Reply::Kind::Endless) {
        answerOnSocket(req, reply, m.number);
        return;
    }
    res.status = m.status;
    if (reply.kind == Reply::Kind::CloseMidAnswer) {
        // Announce the whole answer, send a third of it, then give up: the server closes the connection.
        const std::string whole = m.answer;
        res.set_content_provider(whole.size(), "text/plain",
                                 [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0)
                                         sink.write(whole.data(), whole.size() / 3);
                                     return false;
                                 });
    } else {
        res.set_content(m.answer, "text/plain");
    }
}

void GatewaySim::answerOnSocket(const httplib::Request& req, const Reply& reply, int)
{
    const int fd = connectionSocket(m_port, req.remote_addr, req.remote_port);
    if (fd < 0)
        return; // the library then answers 200 with no body
    // Short send time-outs let a stop end an endless body that the client no longer reads.
    timeval tick{0, 100 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    const std::function<bool()> stopping = [this] {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    };
    if (reply.kind == Reply::Kind::Raw) {
        sendAll(fd, reply.body.data(), reply.body.size(), stopping);
    } else {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
        std::string lines;
        for (int i = 0; i < 4096; ++i)
            lines += "OK\r\n";
        size_t sent = 0;
        if (sendAll(fd, head.data(), head.size(), stopping)) {
            while (sent < Reply::kEndlessCap && sendAll(fd, lines.data(), lines.size(), stopping))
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

void GatewaySim::handleSite(httplib::Response& res, const std::string& path)
{
    std::string folder;
    {
        std::lock_guard lock(m_mutex);
        folder = m_siteFolder;
    }
    static const std::regex newsName(R"(/marrownews/([0-9]+\.nws))");
    std::smatch match;
    std::string file;
    if (std::regex_match(path, match, newsName))
        file = folder + "/marrownews/" + match[1].str();
    else if (path == "/" || path == "/index.html")
        file = folder + "/index.html";

    if (!file.empty() && !folder.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream data;
            data << in.rdbuf();
            res.status = 200;
            res.set_content(data.str(), path.rfind(kNewsFolder, 0) == 0 ? "text/plain" : "text/html");
            return;
        }
    }
    if (path == "/") {
        res.status = 200;
        res.set_content("<html><body><h1>Quillon</h1></body></html>\n", "text/html");
        return;
    }
    res.status = 404;
    res.set_content("<html><body><h1>404 Not Found</h1></body></html>\n", "text/html");
}

void GatewaySim::record(const Message& m)
{
    std::string file;
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(m);
        file = m_recordFile;
    }
    m_changed.notify_all();
    if (file.empty())
        return;
    std::string line = "{\"n\":" + std::to_string(m.number) + ",\"time\":" +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()) +
                       ",\"method\":" + json(m.method) + ",\"operation\":" + json(m.field("operation")) +
                       ",\"id\":" + json(m.field("id")) + ",\"rcpt\":" + json(m.field("rcpt")) +
                       ",\"from\":" + json(m.field("from")) + ",\"data\":" + json(m.field("data")) +
                       ",\"ticketValid\":" + (m.ticketValid ? "true" : "false") +
                       ",\"status\":" + std::to_string(m.status) + ",\"answer\":" + json(m.answer) + "}\n";
    std::lock_guard lock(m_mutex); // one line at a time
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line;
}

} // namespace quillon
