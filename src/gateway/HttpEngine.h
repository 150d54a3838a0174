#pragma once

#include "gateway/HttpResponse.h"
#include "gateway/ProxyCredentialsPrompt.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

class HttpConnection;

// What the engine needs to know of the program's settings, given as callbacks so that it depends
// on no window and no options record.
struct HttpEngineSettings
{
    // The options' "DebugLevel" at the moment of a request; 0 when unset.
    std::function<int()> debugLevel;
    // Requests to a host containing this marker (compared ignoring case) are never written to the
    // request log. Empty: every host is logged.
    std::string gatewayDomainMarker;
    // The request log; a relative path is taken from the current directory.
    std::string requestLogPath = "post.txt";
    // Values that must never reach the request log in the clear (the current password, for one),
    // in addition to the fields whose names say they are secret. May be unset.
    std::function<std::vector<std::string>()> secretValues;
};

// A session: a user agent with the access settings in force when it was created. Configure gives the
// sessions up when the settings change, so that every later request follows the new ones.
struct HttpSession
{
    std::string agent;
    int accessType = 0; // HttpEngine::kAccess*
    std::string proxy;  // "host:port" for kAccessProxy, else empty
};

// The result of fetching one address through a session (the news check).
struct HttpFetch
{
    int status = 0;
    std::string body; // the answer's bytes as received
};

// An HTTP client: three sessions by user agent and two reusable connection slots. The news check and
// each route that speaks HTTP own one.
// Connect, Request and Disconnect run on the send worker thread; CloseConnections may be called
// from any thread and makes a request in progress on that slot fail at once.
class HttpEngine
{
public:
    static constexpr int kMethodGet = 1;
    static constexpr int kMethodPost = 3;

    static constexpr int kAccessPreconfig = 0; // the system's settings (http_proxy and friends)
    static constexpr int kAccessDirect = 1;
    static constexpr int kAccessProxy = 3;

    static constexpr const char* kNewsAgent = "QUILCheckForVersion";
    static constexpr const char* kBrowserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)";
    static constexpr const char* kOwnAgent = "Quillon 1.5";

    static constexpr int kSlotCount = 2;

    HttpEngine();
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    void setSettings(HttpEngineSettings settings);
    // Not owned; nullptr: a 407 answer gives the request up.
    void setProxyCredentialsPrompt(ProxyCredentialsPrompt* prompt);
    // Time allowed to open a connection, and silence allowed once a request is under way (nothing
    // sent or received). Defaults: 60 s and 30 s. Applies to connections made later.
    void setTimeouts(long connectMs, long silenceMs);

    bool Configure(int accessType, const std::string& proxyHost, int proxyPort, bool quiet);

    // The news session, created on first use with the access settings then in force.
    std::shared_ptr<const HttpSession> GetNewsSession();
    // Fetches an address through a session (GET, no cache). False on a network error (nothing is
    // shown); otherwise the status and the body are filled whatever the status. maxBytes > 0 keeps
    // only the start of a longer answer (and stops downloading it). CloseAll aborts a fetch under way.
    bool Fetch(const HttpSession& session, const std::string& url, HttpFetch& result, size_t maxBytes = 0);
    // Releases the news session; the next GetNewsSession creates it again.
    void CloseNewsSession();

    // Longest answer a request takes: a gateway's answer is a line or a short page, and a peer that
    // never stops talking must not fill the memory. A longer answer fails the request.
    static constexpr size_t kMaxAnswerBytes = size_t{1} << 20;

    // Returns the slot (0 or 1) or -1.
    int Connect(int method, const std::string& host, int port, bool useOwnAgent);
    // secrets: values of this request that the request log must never show (the sender's password,
    // the request's signature), besides the settings' own.
    bool Request(HttpResponse& response, int slot, const std::string& page, const std::string& body,
                 const std::string& referer, const std::vector<std::string>& secrets = {});
    void Disconnect(int slot);
    // slot -1: both.
    void CloseConnections(int slot = -1);
    void CloseAll();

    // For tests and diagnostics.
    int accessType() const;
    std::string proxy() const;
    bool quiet() const;
    bool isConnected(int slot) const;

private:
    struct Slot
    {
        std::string host;
        int port = 80;
        int method = kMethodPost;
        std::shared_ptr<HttpConnection> connection;
    };

    std::shared_ptr<const HttpSession> sessionFor(std::shared_ptr<const HttpSession>& holder,
                                                  const char* agent);
    void closeSlotLocked(int slot, std::shared_ptr<HttpConnection>& out);

    mutable std::mutex m_mutex; // guards everything below
    HttpEngineSettings m_settings;
    ProxyCredentialsPrompt* m_prompt = nullptr;
    long m_connectTimeoutMs = 60000;
    long m_silenceMs = 30000;

    std::shared_ptr<const HttpSession> m_newsSession;
    std::shared_ptr<const HttpSession> m_browserSession;
    std::shared_ptr<const HttpSession> m_ownSession;
    std::array<Slot, kSlotCount> m_slots;
    int m_evictIndex = -1;
    std::vector<std::shared_ptr<HttpConnection>> m_fetches; // fetches under way, for CloseAll
    int m_accessType = kAccessPreconfig;
    std::string m_proxy;
    bool m_quiet = false;
};

} // namespace quillon
