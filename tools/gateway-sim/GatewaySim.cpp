#include "GatewaySim.h"

#include "RecordingFront.h"
#include "RequestSplitter.h"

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
#include "common/PeopleText.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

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

// The bytes of "login:password" in Basic credentials; false when the text is not base64.
bool base64Decode(const std::string& text, std::string& data)
{
    data.clear();
    unsigned value = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        else if (c == '=' && ++padding <= 2)
            continue;
        else
            return false;
        if (padding > 0)
            return false; // nothing after the padding
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            data += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return (text.size() % 4) == 0 || padding == 0;
}

std::string jsonEscaped(const std::string& utf8)
{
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

// JSON string of Windows-1252 bytes.
std::string json(const std::string& cp1252)
{
    return jsonEscaped(Cp1252::toUtf8(cp1252));
}

// JSON string of a service's text: UTF-8 as it came, other bytes read as Windows-1252.
std::string jsonText(const std::string& bytes)
{
    return jsonEscaped(PeopleText::IsUtf8(bytes) ? bytes : Cp1252::toUtf8(bytes));
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Headers and fields whose values are never written to the record: credentials of any kind.
bool isSecretName(const std::string& name)
{
    const std::string n = lowerAscii(name);
    if (n == "authorization" || n == "proxy-authorization" || n == "cookie")
        return true;
    for (const char* part : {"pass", "key", "token", "secret"})
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

// [["name","value"],...] with secret values masked.
std::string jsonPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out = "[";
    for (const auto& [name, value] : pairs) {
        if (out.size() > 1)
            out += ',';
        out += "[" + jsonText(name) + "," + (isSecretName(name) ? std::string("\"***\"") : jsonText(value)) +
               "]";
    }
    return out + "]";
}

// The credentials of an Authorization header of this scheme ("Basic", "Bearer"); empty for another.
std::string credentials(const std::string& header, const std::string& scheme)
{
    if (header.size() <= scheme.size() || lowerAscii(header.substr(0, scheme.size())) != lowerAscii(scheme) ||
        header[scheme.size()] != ' ')
        return {};
    size_t start = header.find_first_not_of(' ', scheme.size());
    return start == std::string::npos ? std::string() : header.substr(start);
}

std::string errorPage(int status)
{
    return "<html><body><h1>" + std::to_string(status) +
           " Errore del server</h1><p>Riprovare piu' tardi.</p></body></html>\n";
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

std::string GatewaySim::Message::header(const std::string& name) const
{
    for (const auto& [n, v] : headers)
        if (lowerAscii(n) == lowerAscii(name))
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
    return startServing({}, {}, host, port);
}

bool GatewaySim::startTls(const std::string& certFile, const std::string& keyFile, const std::string& host,
                          int port)
{
    if (certFile.empty() || keyFile.empty()) {
        stop();
        m_startError = "HTTPS needs a certificate and a key";
        return false;
    }
    return startServing(certFile, keyFile, host, port);
}

// The clients reach a front that keeps their requests as sent and relays them to this HTTP server on a
// loopback port; TLS ends at the front.
bool GatewaySim::startServing(const std::string& certFile, const std::string& keyFile,
                              const std::string& host, int port)
{
    stop();
    m_startError.clear();
    const bool tls = !certFile.empty();
    m_front = std::make_unique<RecordingFront>();
    if (tls && !m_front->useTls(certFile, keyFile, &m_startError)) {
        m_front.reset();
        return false;
    }
    m_server = std::make_unique<httplib::Server>();
    // Without it every request on a kept-alive connection waits for the peer's delayed ACK.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(1000000);
    // stop() waits for every kept-alive connection to go idle this long, so keep it short.
    m_server->set_keep_alive_timeout(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    // Every method reaches the handler, so that every request the front kept is also taken.
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);
    m_innerPort = m_server->bind_to_any_port("127.0.0.1");
    if (m_innerPort <= 0) {
        m_server.reset();
        m_front.reset();
        m_startError = "cannot listen on a loopback port";
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    m_listenEnded = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, ended = m_listenEnded] {
        m_server->listen_after_bind();
        *ended = true;
    });
    // The server's stop() does nothing until it runs: wait for that, so that a stop at once works.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_front->start(host, port, m_innerPort, &m_startError)) {
        const std::string error = m_startError;
        stop();
        m_startError = error;
        return false;
    }
    m_host = host;
    m_port = m_front->port();
    m_tls = tls;
    return true;
}

std::string GatewaySim::baseUrl() const
{
    const std::string host = m_host.find(':') != std::string::npos ? "[" + m_host + "]" : m_host;
    return std::string(m_tls ? "https" : "http") + "://" + host + ":" + std::to_string(m_port);
}

void GatewaySim::wakeListener() const
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(m_innerPort));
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
    // The clients' connections go first: the server's own then end as their relays close them.
    m_front->stop();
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
    m_front.reset();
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

bool GatewaySim::waitForRequestsStarted(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_count >= count; });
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

struct GatewaySim::Answer
{
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::string id;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The gateway's error page, a service's JSON or text.
GatewaySim::Answer GatewaySim::failure(const std::string& shape, int status, const std::string& words)
{
    GatewaySim::Answer a;
    a.status = status;
    if (shape == "form") {
        a.contentType = "application/json";
        a.body =
            "{\"error\":{\"code\":" + std::to_string(status) + ",\"message\":" + jsonEscaped(words) + "}}";
    } else if (shape == "json") {
        a.contentType = "application/json";
        a.body = "{\"message\":" + jsonEscaped(words) + "}";
    } else if (shape == "query") {
        a.body = "ERR " + lowerAscii(words);
    } else {
        a.contentType = "text/html";
        a.body = errorPage(status);
    }
    return a;
}

GatewaySim::Answer GatewaySim::wrongMethod(const std::string& shape, const char* allowed)
{
    Answer a = failure(shape, 405, errorWords(405));
    a.headers.emplace_back("Allow", allowed);
    return a;
}

namespace {

// The first of the fields named that is missing or empty; empty when all are there.
std::string missingField(const GatewaySim::Message& m, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (m.field(name).empty())
            return name;
    return {};
}

} // namespace

std::string GatewaySim::errorWords(int status)
{
    switch (status) {
    case 401:
        return "Credenziali non valide";
    case 402:
        return "Credito insufficiente";
    case 429:
        return "Troppe richieste, riprovare pi\xc3\xb9 tardi"; // "più" in UTF-8
    case 500:
        return "Errore interno del servizio";
    default:
        return "Errore " + std::to_string(status);
    }
}

void GatewaySim::handle(const httplib::Request& req, httplib::Response& res)
{
    // The request as the client sent it; the library's own copy has its header values decoded.
    RecordingFront::Received received;
    const bool captured = m_front && m_front->take(req.remote_port, req.method, req.target, received);
    std::vector<std::pair<std::string, std::string>> headers;
    if (captured) {
        headers = RequestSplitter::headerFields(received.head);
    } else {
        for (const auto& [name, value] : req.headers)
            if (name != "LOCAL_ADDR" && name != "LOCAL_PORT" && name != "REMOTE_ADDR" &&
                name != "REMOTE_PORT")
                headers.emplace_back(name, value);
    }
    auto headerValue = [&](const char* name) {
        for (const auto& [n, v] : headers)
            if (lowerAscii(n) == lowerAscii(name))
                return v;
        return std::string();
    };

    Request seen;
    seen.method = req.method;
    seen.target = req.target;
    seen.path = localPath(req.path);
    seen.userAgent = headerValue("User-Agent");
    seen.proxyAuthorization = headerValue("Proxy-Authorization");
    seen.remotePort = received.clientPort ? received.clientPort : req.remote_port;

    std::string wanted;
    {
        std::lock_guard lock(m_mutex);
        wanted = m_proxyAuthorization;
    }
    std::string shape;
    if (seen.path == kGatewayPage)
        shape = "gateway";
    else if (seen.path == kFormPage)
        shape = "form";
    else if (seen.path == kJsonPage)
        shape = "json";
    else if (seen.path == kQueryPage)
        shape = "query";

    if (!wanted.empty() && seen.proxyAuthorization != wanted) {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"gateway-sim\"");
        res.set_content("<html><body>407 Proxy Authentication Required</body></html>\n", "text/html");
    } else if (!shape.empty()) {
        Message m;
        m.shape = shape;
        m.method = req.method;
        m.target = req.target;
        m.contentType = headerValue("Content-Type");
        m.userAgent = seen.userAgent;
        m.referer = headerValue("Referer");
        m.remotePort = seen.remotePort;
        m.receivedMs = steadyMs();
        m.headers = std::move(headers);
        m.body = captured ? received.body : req.body;
        if (shape == "gateway") {
            if (req.method == "POST") {
                m.form = req.body;
            } else {
                size_t q = req.target.find('?');
                m.form = q == std::string::npos ? std::string() : req.target.substr(q + 1);
            }
        }
        handleMessage(req, res, std::move(m));
    } else {
        handleSite(res, seen.path);
    }
    seen.status = res.status;
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(seen));
}

bool GatewaySim::knownAccount(const std::string& login, const std::string& password) const
{
    std::lock_guard lock(m_mutex);
    auto account = m_accounts.find(login);
    return !login.empty() && account != m_accounts.end() && account->second == password;
}

bool GatewaySim::knownKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    if (key.empty())
        return false;
    for (const auto& [login, password] : m_accounts)
        if (password == key)
            return true;
    return false;
}

GatewaySim::Answer GatewaySim::answerGateway(Message& m)
{
    m.fields = parseForm(m.form);
    const std::string login = m.field("id");
    const std::string operation = m.field("operation");
    const std::string ticket = m.field("ticket");
    Answer a;
    std::lock_guard lock(m_mutex);
    auto account = m_accounts.find(login);
    if (ticket.empty() || (operation != "TEXT" && operation != "FLASH") || m.field("rcpt").empty()) {
        a.body = kRefusedForm;
    } else if (account == m_accounts.end()) {
        a.body = kRefusedLogin;
    } else {
        m.ticketValid = ticket == ticketFor(login, operation, m.field("rcpt"), m.field("from"),
                                            m.field("data"), account->second);
        a.body = m.ticketValid ? kAccepted : kRefusedTicket;
    }
    return a;
}

GatewaySim::Answer GatewaySim::answerForm(Message& m)
{
    m.form = m.body;
    m.fields = parseForm(m.body);
    if (m.method != "POST")
        return wrongMethod(m.shape, "POST");
    std::string pair;
    const bool decoded = base64Decode(credentials(m.header("Authorization"), "Basic"), pair);
    const size_t colon = pair.find(':');
    if (!decoded || colon == std::string::npos ||
        !knownAccount(pair.substr(0, colon), pair.substr(colon + 1))) {
        Answer a = failure(m.shape, 401, "Credenziali non valide");
        a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"gateway-sim\"");
        return a;
    }
    m.ticketValid = true;
    const std::string missing = missingField(m, {"to", "text"});
    if (!missing.empty())
        return failure(m.shape, 400, "Campo mancante: " + missing);
    Answer a;
    a.contentType = "application/json";
    a.id = "F" + std::to_string(m.number);
    a.body = "{\"status\":\"accepted\",\"id\":" + jsonEscaped(a.id) + "}";
    return a;
}

GatewaySim::Answer GatewaySim::answerJson(Message& m)
{
    if (m.method != "POST")
        return wrongMethod(m.shape, "POST");
    if (!knownKey(credentials(m.header("Authorization"), "Bearer"))) {
        Answer a = failure(m.shape, 401, "Chiave non valida");
        a.headers.emplace_back("WWW-Authenticate", "Bearer");
        return a;
    }
    m.ticketValid = true;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(m.body.data(), static_cast<qsizetype>(m.body.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(m.shape, 400, "JSON non valido");
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        std::string text;
        if (value.isString())
            text = value.toString().toStdString();
        else if (value.isObject())
            text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
        else if (value.isArray())
            text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
        else if (value.isBool())
            text = value.toBool() ? "true" : "false";
        else if (value.isDouble())
            text = QString::number(value.toDouble(), 'g', 17).toStdString();
        else
            text = "null";
        m.fields.emplace_back(it.key().toStdString(), text);
    }
    for (const char* name : {"to", "text"})
        if (!object.value(name).isString() || object.value(name).toString().isEmpty())
            return failure(m.shape, 400, std::string("Campo mancante: ") + name);
    Answer a;
    a.status = 201;
    a.contentType = "application/json";
    a.id = "J" + std::to_string(m.number);
    a.body = "{\"id\":" + jsonEscaped(a.id) + ",\"status\":\"queued\"}";
    return a;
}

GatewaySim::Answer GatewaySim::answerQuery(Message& m)
{
    const size_t q = m.target.find('?');
    m.form = q == std::string::npos ? std::string() : m.target.substr(q + 1);
    m.fields = parseForm(m.form);
    if (m.method != "GET")
        return wrongMethod(m.shape, "GET");
    // Refusals of this service are answers like any other, with status 200.
    if (!knownAccount(m.field("user"), m.field("pass")))
        return failure(m.shape, 200, "Credenziali errate");
    m.ticketValid = true;
    const std::string missing = missingField(m, {"to", "text"});
    if (!missing.empty())
        return failure(m.shape, 200, "Parametro mancante: " + missing);
    Answer a;
    a.id = "Q" + std::to_string(m.number);
    a.body = "OK " + a.id;
    return a;
}

void GatewaySim::handleMessage(const httplib::Request& req, httplib::Response& res, Message m)
{
    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        m.number = ++m_count;
        auto it = m_replies.find(m.number);
        reply = it != m_replies.end() ? it->second : m_defaultReply;
    }
    m_changed.notify_all();
    const bool gateway = m.shape == "gateway";
    Answer answer = gateway             ? answerGateway(m)
                    : m.shape == "form" ? answerForm(m)
                    : m.shape == "json" ? answerJson(m)
                                        : answerQuery(m);
    switch (reply.kind) {
    case Reply::Kind::Normal:
        break;
    case Reply::Kind::Refuse:
        if (gateway) {
            answer = Answer{200, "text/plain", reply.body.empty() ? kRefused : reply.body, {}, {}};
        } else {
            answer = failure(m.shape, m.shape == "query" ? 200 : 400,
                             reply.body.empty() ? "Messaggio rifiutato" : reply.body);
        }
        break;
    case Reply::Kind::Custom:
        answer = Answer{reply.status,
                        gateway || m.shape == "query" ? "text/plain" : "application/json",
                        reply.body,
                        {},
                        {}};
        break;
    case Reply::Kind::Error:
    case Reply::Kind::Later:
        answer = failure(m.shape, reply.status, errorWords(reply.status));
        if (reply.kind == Reply::Kind::Later)
            answer.headers.emplace_back("Retry-After", std::to_string(reply.retryAfterSeconds));
        break;
    case Reply::Kind::CloseMidAnswer:
        // A service took the message (it has its id) but the client never learns it.
        if (gateway)
            answer = Answer{200,
                            "text/plain",
                            "OK, messaggio accettato: questa risposta si interrompe a meta'\n",
                            {},
                            {}};
        break;
    case Reply::Kind::Raw:
        answer = Answer{0, {}, reply.body, {}, {}};
        break;
    case Reply::Kind::Endless:
        answer = Answer{200, "text/plain", "OK\r\n", {}, {}};
        break;
    }
    m.status = answer.status;
    m.answer = answer.body;
    m.id = answer.id;
    const int number = m.number;
    record(m);

    if (reply.delayMs > 0 && !sleepUnlessStopping(reply.delayMs))
        return;
    if (reply.kind == Reply::Kind::Raw || reply.kind == Reply::Kind::Endless) {
        answerOnSocket(req, reply, number);
        return;
    }
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        res.set_header(name, value);
    if (reply.kind == Reply::Kind::CloseMidAnswer) {
        // Announce the whole answer, send a third of it, then give up: the server closes the connection.
        const std::string whole = answer.body;
        res.set_content_provider(whole.size(), answer.contentType,
                                 [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0)
                                         sink.write(whole.data(), whole.size() / 3);
                                     return false;
                                 });
    } else {
        res.set_content(answer.body, answer.contentType);
    }
}

void GatewaySim::answerOnSocket(const httplib::Request& req, const Reply& reply, int)
{
    const int fd = connectionSocket(m_innerPort, req.remote_addr, req.remote_port);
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
    // Passwords, keys and tickets stay out: the gateway's line names its fields, a service's line masks
    // the values of credentials in its headers and fields, and neither holds the raw body or query.
    std::string line = "{\"n\":" + std::to_string(m.number) + ",\"time\":" +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()) +
                       ",\"shape\":" + jsonEscaped(m.shape) + ",\"method\":" + json(m.method);
    if (m.shape == "gateway") {
        line += ",\"operation\":" + json(m.field("operation")) + ",\"id\":" + json(m.field("id")) +
                ",\"rcpt\":" + json(m.field("rcpt")) + ",\"from\":" + json(m.field("from")) +
                ",\"data\":" + json(m.field("data")) +
                ",\"ticketValid\":" + (m.ticketValid ? "true" : "false");
    } else {
        line += ",\"path\":" + jsonText(m.target.substr(0, m.target.find('?'))) +
                ",\"fields\":" + jsonPairs(m.fields) +
                ",\"credentialsValid\":" + (m.ticketValid ? "true" : "false") +
                ",\"messageId\":" + jsonEscaped(m.id);
    }
    line += ",\"headers\":" + jsonPairs(m.headers) + ",\"status\":" + std::to_string(m.status) +
            ",\"answer\":" + (m.shape == "gateway" ? json(m.answer) : jsonText(m.answer)) + "}\n";
    std::lock_guard lock(m_mutex); // one line at a time
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line;
}

} // namespace quillon
