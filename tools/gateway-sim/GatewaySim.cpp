#include "GatewaySim.h"

#include "PageAnswers.h"
#include "RawAnswer.h"
#include "RecordLine.h"
#include "RecordingFront.h"
#include "RequestSplitter.h"
#include "SimText.h"
#include "SitePages.h"

#include "common/Md5.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace quillon {

namespace {

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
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
        if (simtext::lowerAscii(n) == simtext::lowerAscii(name))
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
    m_accounts.add(login, password);
}

bool GatewaySim::loadAccounts(const std::string& path)
{
    return m_accounts.load(path);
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
    m_proxyAuthorization = "Basic " + simtext::base64(user + ":" + password);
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
    return simtext::parseForm(form);
}

std::string GatewaySim::errorWords(int status)
{
    return PageAnswers::errorWords(status);
}

bool GatewaySim::sleepUnlessStopping(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stopping; });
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
            if (simtext::lowerAscii(n) == simtext::lowerAscii(name))
                return v;
        return std::string();
    };

    Request seen;
    seen.method = req.method;
    seen.target = req.target;
    seen.path = simtext::localPath(req.path);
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
    const PageAnswer answer = PageAnswers(m_accounts).answer(m, reply);
    m.status = answer.status;
    m.answer = answer.body;
    m.id = answer.id;
    record(m);

    if (reply.delayMs > 0 && !sleepUnlessStopping(reply.delayMs))
        return;
    if (reply.kind == Reply::Kind::Raw || reply.kind == Reply::Kind::Endless) {
        RawAnswer(m_innerPort, req.remote_addr, req.remote_port)
            .send(reply.body, reply.kind == Reply::Kind::Endless, Reply::kEndlessCap, [this] {
                std::lock_guard lock(m_mutex);
                return m_stopping;
            });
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

void GatewaySim::handleSite(httplib::Response& res, const std::string& path)
{
    std::string folder;
    {
        std::lock_guard lock(m_mutex);
        folder = m_siteFolder;
    }
    const SitePages::Page page = SitePages::page(folder, path);
    res.status = page.status;
    res.set_content(page.body, page.contentType);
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
    const std::string line = recordLine(m);
    std::lock_guard lock(m_mutex); // one line at a time
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line;
}

} // namespace quillon
