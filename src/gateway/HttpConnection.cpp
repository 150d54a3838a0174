#include "gateway/HttpConnection.h"

#include "gateway/CurlErrorText.h"

#include <algorithm>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>

namespace quillon {

namespace {

void globalInit()
{
    // Connections may be made on several threads, and libcurl's global set-up is not thread-safe
    // in every build, so it runs once before the first handle exists.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpConnection::Result failedInit()
{
    HttpConnection::Result result;
    result.code = CURLE_FAILED_INIT;
    result.errorText = curl_easy_strerror(result.code);
    result.reason = CurlErrorText::Of(result.code);
    return result;
}

} // namespace

HttpConnection::HttpConnection(const HttpSession& session, long connectTimeoutMs, long silenceMs)
    : m_session(session), m_silenceMs(std::max(1L, silenceMs))
{
    globalInit();
    m_easy = curl_easy_init();
    if (!m_easy)
        return;
    // Without this libcurl may use signals for its time-outs, which do not mix with several
    // threads.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, m_session.agent.c_str());
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // At least 1, because libcurl reads 0 as its own default of several minutes.
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, connectTimeoutMs));
    // Silence once connected is watched by progress(): libcurl's own low-speed check averages over
    // several seconds and so would let a short limit pass.
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &HttpConnection::progress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    // Opening and closing sockets here is what lets abort() know which descriptors to shut down.
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &HttpConnection::openSocket);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETFUNCTION, &HttpConnection::closeSocket);
    curl_easy_setopt(m_easy, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &HttpConnection::write);

    switch (m_session.accessType) {
    case HttpEngine::kAccessDirect:
        curl_easy_setopt(m_easy, CURLOPT_PROXY, ""); // also ignores http_proxy and friends
        break;
    case HttpEngine::kAccessProxy:
        curl_easy_setopt(m_easy, CURLOPT_PROXY, m_session.proxy.c_str());
        curl_easy_setopt(m_easy, CURLOPT_NOPROXY, ""); // no bypass list, whatever no_proxy says
        break;
    default: // the system's settings: libcurl follows http_proxy, https_proxy and no_proxy
        break;
    }

    m_formHeaders = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // The gateway expects the body at once, never a 100-continue handshake.
    m_formHeaders = curl_slist_append(m_formHeaders, "Expect:");
}

HttpConnection::~HttpConnection()
{
    if (m_easy)
        curl_easy_cleanup(m_easy);
    // Freed after the handle, since libcurl keeps a pointer to the list and does not copy it.
    curl_slist_free_all(m_formHeaders);
}

HttpConnection::Result HttpConnection::perform(bool post, const std::string& url, const std::string& body,
                                               const std::string& referer)
{
    Result result;
    if (!m_easy)
        return failedInit();
    m_errorBuffer[0] = 0;
    curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
    if (post) {
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_formHeaders);
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
    }
    curl_easy_setopt(m_easy, CURLOPT_REFERER, referer.empty() ? nullptr : referer.c_str());
    run(result);
    return result;
}

void HttpConnection::run(Result& result)
{
    m_target = &result.body;
    m_truncated = false;
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);

    m_underWay = false;
    m_lastBytes = -1;
    m_silent = false;
    result.code = m_aborted ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(m_easy);
    // The form lives in the caller's string: never leave a pointer to it behind.
    curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, nullptr);
    m_target = nullptr;
    if (m_truncated && result.code == CURLE_WRITE_ERROR) {
        result.code = CURLE_OK;
        result.truncated = true;
    }

    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    // The request only goes out once a connection stands.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(m_easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    result.connected = pretransfer > 0 || status != 0;
    curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &result.verifyResult);
    curl_header* retry = nullptr;
    if (status != 0 && curl_easy_header(m_easy, "Retry-After", 0, CURLH_HEADER, -1, &retry) == CURLHE_OK &&
        retry)
        result.retryAfter = retry->value;
    result.aborted = m_aborted.load();
    result.silent = m_silent;
    if (m_silent && !result.aborted) {
        result.code = CURLE_OPERATION_TIMEDOUT;
        result.errorText = "Operation timed out: no answer for " + std::to_string(m_silenceMs) + " ms";
        result.reason = CurlErrorText::Silence(m_silenceMs);
    } else if (result.code != CURLE_OK) {
        result.errorText = m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(result.code);
        result.reason = CurlErrorText::Of(result.code);
    }
}

HttpConnection::Result HttpConnection::perform(const Exchange& exchange)
{
    Result result;
    if (!m_easy)
        return failedInit();
    m_errorBuffer[0] = 0;
    curl_slist* headers = nullptr;
    for (const std::string& line : exchange.headers)
        headers = curl_slist_append(headers, line.c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(m_easy, CURLOPT_URL, exchange.url.c_str());
    if (exchange.post) {
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, exchange.body.data());
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(m_easy, CURLOPT_REFERER, nullptr);
    if (!exchange.caFile.empty())
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, exchange.caFile.c_str());
    run(result);
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return result;
}

HttpConnection::Result HttpConnection::connectOnly(const std::string& url, const std::string& caFile)
{
    Result result;
    if (!m_easy)
        return failedInit();
    m_errorBuffer[0] = 0;
    curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_easy, CURLOPT_CONNECT_ONLY, 1L);
    if (!caFile.empty())
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, caFile.c_str());
    run(result);
    curl_easy_setopt(m_easy, CURLOPT_CONNECT_ONLY, 0L);
    return result;
}

void HttpConnection::setProxyCredentials(const std::string& user, const std::string& password)
{
    if (!m_easy)
        return;
    curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, user.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, password.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
}

void HttpConnection::abort()
{
    // The flag is set before the lock is taken, and openSocket tests it under the same lock. A new
    // socket is therefore either in the list when the loop below runs or refused.
    m_aborted = true;
    // Wakes a transfer blocked on the socket now, instead of at the next progress call.
    std::lock_guard lock(m_socketMutex);
    // Shut down but not closed: libcurl still owns the descriptor and closes it through
    // closeSocket.
    for (curl_socket_t s : m_sockets)
        ::shutdown(s, SHUT_RDWR);
}

curl_socket_t HttpConnection::openSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* c = static_cast<HttpConnection*>(self);
    std::lock_guard lock(c->m_socketMutex);
    if (c->m_aborted)
        return CURL_SOCKET_BAD;
    curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (s != CURL_SOCKET_BAD)
        c->m_sockets.push_back(s);
    return s;
}

int HttpConnection::closeSocket(void* self, curl_socket_t socket)
{
    auto* c = static_cast<HttpConnection*>(self);
    std::lock_guard lock(c->m_socketMutex);
    // Removal and close share one lock. Otherwise abort() could shut down a descriptor number that
    // the system had already given to something else.
    std::erase(c->m_sockets, socket);
    return ::close(socket);
}

int HttpConnection::progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* c = static_cast<HttpConnection*>(self);
    if (c->m_aborted)
        return 1;
    // libcurl calls this at least once a second, also while nothing arrives.
    const auto now = std::chrono::steady_clock::now();
    if (!c->m_underWay) {
        // The connect time-out rules until the request goes out.
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(c->m_easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (pretransfer <= 0)
            return 0;
        c->m_underWay = true;
    }
    // m_lastBytes starts at -1, so the first call after the request goes out always counts as
    // activity and starts the clock, even with 0 bytes moved.
    if (dlnow + ulnow != c->m_lastBytes) {
        c->m_lastBytes = dlnow + ulnow;
        c->m_lastActivity = now;
    } else if (now - c->m_lastActivity > std::chrono::milliseconds(c->m_silenceMs)) {
        // The limit is checked only when libcurl calls, so a limit of 300 ms may be noticed as
        // much as about a second late.
        c->m_silent = true;
        return 1;
    }
    return 0;
}

size_t HttpConnection::write(char* data, size_t size, size_t count, void* self)
{
    auto* c = static_cast<HttpConnection*>(self);
    const size_t n = size * count;
    if (!c || !c->m_target)
        return n;
    // With a limit of 1000, 900 bytes held and 300 arriving, the first 100 are kept and the
    // transfer ends. An answer of exactly 1000 bytes is not truncated.
    if (c->m_maxBody && c->m_target->size() + n > c->m_maxBody) {
        c->m_target->append(data, c->m_maxBody - c->m_target->size());
        c->m_truncated = true;
        return 0; // ends the transfer: the rest is not wanted
    }
    c->m_target->append(data, n);
    return n;
}

} // namespace quillon
