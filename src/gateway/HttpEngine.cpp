/*
 * Keeps the sessions, a fixed set of connection slots and the fetches under way, and runs HTTP
 * requests on them. A caller gets a slot from Connect, sends through Request and gives it back
 * with Disconnect; Fetch makes a connection of its own and needs no slot. m_mutex guards the
 * shared state but is not held during a transfer. Request and Fetch therefore hold their own
 * reference to the connection, which lets another thread close and abort it while they run.
 */
#include "gateway/HttpEngine.h"

#include "common/StringTable.h"
#include "gateway/HttpConnection.h"
#include "gateway/RequestLog.h"

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

constexpr int kCannotConnect = 32802;
constexpr int kAnswerTooLong = 32963;
constexpr int kProxyRefused = 40542;

bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// The answer line by line, each line followed by CR LF, as the gateway's callers expect it.
std::string toCrLfLines(const std::string& raw)
{
    // "a\nb" becomes "a\r\nb\r\n": a last line without a break gains one, while a text that
    // already ends in a break gets no extra line. An empty answer stays empty.
    std::string out;
    out.reserve(raw.size() + raw.size() / 16 + 2);
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        size_t stop = end == std::string::npos ? raw.size() : end;
        size_t len = stop - start;
        if (len > 0 && raw[stop - 1] == '\r')
            --len;
        out.append(raw, start, len);
        out += "\r\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

bool hostUnreachable(const HttpConnection::Result& r)
{
    // A time-out counts only if no connection was made. Once connected, or after a silence stop,
    // the host was evidently there and the more exact reason is shown instead.
    switch (r.code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return !r.connected && !r.silent;
    default:
        return false;
    }
}

bool sameAccess(const HttpSession& a, const HttpSession& b)
{
    return a.accessType == b.accessType && a.proxy == b.proxy;
}

} // namespace

HttpEngine::HttpEngine() = default;

HttpEngine::~HttpEngine()
{
    // Aborting does not wait for the transfers to end, and Fetch locks m_mutex again afterwards,
    // so calls on other threads must have returned before the engine is destroyed.
    CloseAll();
}

void HttpEngine::setSettings(HttpEngineSettings settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
}

void HttpEngine::setProxyCredentialsPrompt(ProxyCredentialsPrompt* prompt)
{
    std::lock_guard lock(m_mutex);
    // Only the pointer is kept, and Request uses its copy without the lock, so the prompt has to
    // outlive any request under way.
    m_prompt = prompt;
}

void HttpEngine::setTimeouts(long connectMs, long silenceMs)
{
    std::lock_guard lock(m_mutex);
    // Both limits go into connections made from now on; those already in a slot keep the old ones.
    m_connectTimeoutMs = std::max(1L, connectMs);
    m_silenceMs = std::max(1L, silenceMs);
}

bool HttpEngine::Configure(int accessType, const std::string& proxyHost, int proxyPort, bool quiet)
{
    std::lock_guard lock(m_mutex);
    m_quiet = quiet;
    std::string proxy;
    switch (accessType) {
    case kAccessPreconfig:
    case kAccessDirect:
        break;
    case kAccessProxy:
        if (proxyHost.empty())
            return false;
        proxy = proxyHost + ":" + std::to_string(proxyPort);
        break;
    default:
        return false;
    }
    // The slots are left alone here. Connect compares access settings and passes over connections
    // made under the old ones.
    if (accessType != m_accessType || proxy != m_proxy) {
        m_accessType = accessType;
        m_proxy = std::move(proxy);
        // The user expects a change of the connection settings to hold from the next request on: the
        // sessions made under the old ones are given up and made again on their next use. A request
        // under way finishes on the session it started with.
        m_newsSession.reset();
        m_browserSession.reset();
        m_ownSession.reset();
    }
    return true;
}

// Takes no lock, so the caller must hold m_mutex. The returned reference keeps the session alive
// even if the holder is reset meanwhile.
std::shared_ptr<const HttpSession> HttpEngine::sessionFor(std::shared_ptr<const HttpSession>& holder,
                                                          const char* agent)
{
    // A session keeps the access settings in force when it was made, until they change or CloseAll.
    if (!holder)
        holder = std::make_shared<const HttpSession>(HttpSession{agent, m_accessType, m_proxy});
    return holder;
}

std::shared_ptr<const HttpSession> HttpEngine::GetNewsSession()
{
    std::lock_guard lock(m_mutex);
    return sessionFor(m_newsSession, kNewsAgent);
}

void HttpEngine::CloseNewsSession()
{
    std::lock_guard lock(m_mutex);
    m_newsSession.reset();
}

bool HttpEngine::Fetch(const HttpSession& session, const std::string& url, HttpFetch& result, size_t maxBytes)
{
    std::shared_ptr<HttpConnection> connection;
    {
        std::lock_guard lock(m_mutex);
        connection = std::make_shared<HttpConnection>(session, m_connectTimeoutMs, m_silenceMs);
        // Listed before the transfer starts so that CloseAll can abort it.
        m_fetches.push_back(connection);
    }
    connection->setMaxBodyBytes(maxBytes);
    HttpConnection::Result r = connection->perform(false, url, std::string(), std::string());
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_fetches, connection);
    }
    // Only a failed transfer returns false, and it leaves result untouched. A 404 returns true
    // with its status, and an answer cut at maxBytes returns true with its start.
    if (r.code != CURLE_OK)
        return false;
    result.status = r.status;
    result.body = std::move(r.body);
    return true;
}

int HttpEngine::Connect(int method, const std::string& host, int port, bool useOwnAgent)
{
    std::shared_ptr<HttpConnection> evicted; // released after the lock
    std::lock_guard lock(m_mutex);
    std::shared_ptr<const HttpSession> session =
        useOwnAgent ? sessionFor(m_ownSession, kOwnAgent) : sessionFor(m_browserSession, kBrowserAgent);
    if (method != kMethodPost && method != kMethodGet)
        return -1;

    for (int i = 0; i < kSlotCount; ++i) {
        Slot& s = m_slots[i];
        // A connection made under other access settings goes no further: it would still use them.
        if (s.connection && s.host == host && s.port == port &&
            sameAccess(s.connection->session(), *session)) {
            s.method = method;
            return i;
        }
    }

    int index = -1;
    for (int i = 0; i < kSlotCount && index < 0; ++i)
        if (!m_slots[i].connection)
            index = i;
    if (index < 0) {
        // With no slot free, victims are taken in turn, going from the last slot back to the
        // first.
        m_evictIndex = (m_evictIndex + 1) % kSlotCount;
        index = m_evictIndex;
        evicted = std::move(m_slots[index].connection);
        // A request still running on the evicted connection ends with an error on its own thread,
        // which holds a reference of its own.
        evicted->abort();
    }

    Slot& slot = m_slots[index];
    slot.method = method;
    slot.host = host;
    slot.port = port;
    // This only prepares a handle; nothing goes over the network until the first request.
    auto connection = std::make_shared<HttpConnection>(*session, m_connectTimeoutMs, m_silenceMs);
    // Stored only when valid, so a failure leaves the slot free for the next call.
    if (!connection->valid())
        return -1;
    slot.connection = std::move(connection);
    return index;
}

bool HttpEngine::Request(HttpResponse& response, int slotIndex, const std::string& page,
                         const std::string& body, const std::string& referer,
                         const std::vector<std::string>& requestSecrets)
{
    std::shared_ptr<HttpConnection> connection;
    Slot slot;
    HttpEngineSettings settings;
    ProxyCredentialsPrompt* prompt;
    bool quiet;
    {
        // Everything the request needs is copied in this block. Later changes to settings, prompt
        // or slot do not affect a request that has begun.
        std::lock_guard lock(m_mutex);
        if (slotIndex < 0 || slotIndex >= kSlotCount || !m_slots[slotIndex].connection)
            return false;
        slot = m_slots[slotIndex];
        connection = slot.connection;
        settings = m_settings;
        prompt = m_prompt;
        quiet = m_quiet;
    }

    const bool post = slot.method == kMethodPost;
    std::string path = page;
    // A GET carries the form in its address: page "send" with body "a=1" gives "/send?a=1". A POST
    // page is used as it stands, so it must bring its own leading slash.
    if (!post) {
        if (path.empty() || path[0] != '/')
            path.insert(0, "/");
        path += "?" + body;
    }

    // Requests are logged at debug level 2 only, and not for hosts containing the marker. An empty
    // marker excludes no host.
    const bool logged = settings.debugLevel && settings.debugLevel() == 2 &&
                        (settings.gatewayDomainMarker.empty() ||
                         !containsIgnoringCase(slot.host, settings.gatewayDomainMarker));
    // Filled before the first log entry and kept for the whole request, because a later libcurl
    // error text is masked with the same values.
    std::vector<std::string> secrets;
    if (logged) {
        secrets = requestSecrets;
        if (settings.secretValues) {
            for (std::string& v : settings.secretValues())
                secrets.push_back(std::move(v));
        }
        for (std::string& v : RequestLog::secretFieldValues(body))
            secrets.push_back(std::move(v));
        RequestLog::append(settings.requestLogPath, RequestLog::maskText(slot.host, secrets), slot.method,
                           RequestLog::maskText(page, secrets), RequestLog::maskSecrets(body, secrets));
    }

    const std::string url = "http://" + slot.host + ":" + std::to_string(slot.port) + path;
    std::string proxyUser, proxyPassword;
    connection->setMaxBodyBytes(kMaxAnswerBytes);
    // Goes round again only after a 407. Each refusal asks anew, handing the prompt the previous
    // user and password, until the proxy accepts or the prompt declines.
    while (true) {
        HttpConnection::Result r = connection->perform(post, url, post ? body : std::string(), referer);
        if (r.code != CURLE_OK) {
            // The log keeps libcurl's own words, which say more than the user's message.
            if (logged)
                RequestLog::appendError(settings.requestLogPath, RequestLog::maskText(r.errorText, secrets));
            // A request stopped on purpose (the user's "Stop!") is not an error to report.
            response.errorText = hostUnreachable(r) ? StringTable::text(kCannotConnect) : r.reason;
            response.tellUser = !r.aborted && !quiet;
            return false;
        }
        if (r.truncated) {
            response.errorText = StringTable::text(kAnswerTooLong);
            response.tellUser = !quiet;
            return false;
        }
        if (r.status == 407) {
            if (!prompt || !prompt->askCredentials(connection->session().proxy, proxyUser, proxyPassword)) {
                response.errorText = StringTable::text(kProxyRefused);
                return false;
            }
            connection->setProxyCredentials(proxyUser, proxyPassword);
            continue;
        }
        // Any status other than 407 counts as an answer, so a 500 returns true too and the caller
        // has to look at status. The text is appended to whatever response.body already holds.
        response.status = r.status;
        response.body += toCrLfLines(r.body);
        return true;
    }
}

void HttpEngine::closeSlotLocked(int slot, std::shared_ptr<HttpConnection>& out)
{
    // The caller must hold m_mutex. The reference is handed out so that the handle can be released
    // after the lock; an empty slot hands out null.
    out = std::move(m_slots[slot].connection);
    if (out)
        out->abort();
}

void HttpEngine::Disconnect(int slot)
{
    // The caller's own request on the slot has ended: the handle is released, which closes its socket.
    // Only a close from another thread (CloseConnections) has to cut a running request short.
    std::shared_ptr<HttpConnection> released;
    // Declared after released, so the mutex is unlocked first and cleaning up the handle does not
    // hold up other threads.
    std::lock_guard lock(m_mutex);
    if (slot >= 0 && slot < kSlotCount)
        released = std::move(m_slots[slot].connection);
}

void HttpEngine::CloseConnections(int slot)
{
    // Stands before the lock for the same reason: the handles are destroyed once the mutex is
    // free. Slot -1 closes them all, and another number out of range closes none.
    std::shared_ptr<HttpConnection> closed[kSlotCount];
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kSlotCount; ++i)
        if (slot == -1 || slot == i)
            closeSlotLocked(i, closed[i]);
    // A request still running on a closed connection holds its own reference and frees it when it
    // returns; otherwise the handle goes when `closed` does.
}

void HttpEngine::CloseAll()
{
    // Called before the lock below because it takes m_mutex itself.
    CloseConnections(-1);
    std::lock_guard lock(m_mutex);
    // The entries stay in the list; each Fetch removes its own when its transfer returns.
    for (const auto& fetch : m_fetches)
        fetch->abort();
    m_newsSession.reset();
    m_browserSession.reset();
    m_ownSession.reset();
}

int HttpEngine::accessType() const
{
    std::lock_guard lock(m_mutex);
    return m_accessType;
}

std::string HttpEngine::proxy() const
{
    std::lock_guard lock(m_mutex);
    return m_proxy;
}

bool HttpEngine::quiet() const
{
    std::lock_guard lock(m_mutex);
    return m_quiet;
}

bool HttpEngine::isConnected(int slot) const
{
    std::lock_guard lock(m_mutex);
    // True means the slot holds a handle, not that a socket is open: it already holds after
    // Connect, before any request, and may still hold after the peer has hung up.
    return slot >= 0 && slot < kSlotCount && m_slots[slot].connection != nullptr;
}

} // namespace quillon
