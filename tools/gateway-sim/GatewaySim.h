#pragma once

#include "SimAccounts.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace quillon {

class RecordingFront;

// The gateway, three common shapes of web SMS services and the program's web site on one small HTTP or
// HTTPS server, for tests, benchmarks and demo runs.
// Gateway: form requests (POST or GET) at kGatewayPage; every ticket is recomputed from the accounts
// (login, password) and answered "OK" or a refusal; its texts are Windows-1252 bytes.
// Services, with the same accounts and UTF-8 texts: kFormPage (a form POST with Basic credentials,
// answered in JSON), kJsonPage (a JSON POST with a Bearer key, the key being an account's password),
// kQueryPage (a GET with the credentials in the query, answered in plain text).
// Web site: news files under kNewsFolder and a home page for the connectivity probe, from a folder.
// Requests to the gateway and the services are numbered together from 1; faults can be asked for every
// one or for the n-th. Everything received is kept in memory, headers and body as the client sent them,
// and, when a record file is set, appended to it as JSON lines without passwords or keys.
class GatewaySim
{
public:
    static constexpr const char* kGatewayPage = "/sms-gw/sendsmart";
    static constexpr const char* kFormPage = "/api/form/send";
    static constexpr const char* kJsonPage = "/api/json/messages";
    static constexpr const char* kQueryPage = "/api/query/send";
    static constexpr const char* kNewsFolder = "/marrownews/";
    static constexpr const char* kAccepted = "OK";

    struct Reply
    {
        enum class Kind {
            Normal,         // the page's own answer: accepted, or a refusal for what is wrong
            Refuse,         // a refusal whatever the ticket or credentials (a service: 400, query 200)
            Custom,         // status and body as given
            CloseMidAnswer, // headers and part of the body, then the connection is closed
            Raw,            // the body's bytes instead of an HTTP answer, then the connection is closed
            Endless,        // a status line and headers, then a body that does not end
            Error,          // status with an error answer in the page's own form and words
            Later,          // as Error, with a Retry-After header
        };
        // An endless body stops only when the client hangs up, the server stops, or after this many
        // bytes (so that a client without a limit of its own still gets to the end of a test).
        static constexpr size_t kEndlessCap = size_t{64} << 20;
        Kind kind = Kind::Normal;
        int delayMs = 0; // silence before the answer
        int status = 200;
        std::string body;
        int retryAfterSeconds = 0; // for Later

        static Reply normal() { return {}; }
        static Reply refuse() { return {Kind::Refuse, 0, 200, {}}; }
        static Reply custom(int status, std::string body)
        {
            return {Kind::Custom, 0, status, std::move(body)};
        }
        static Reply closeMidAnswer() { return {Kind::CloseMidAnswer, 0, 200, {}}; }
        static Reply slow(int delayMs) { return {Kind::Normal, delayMs, 200, {}}; }
        static Reply raw(std::string bytes) { return {Kind::Raw, 0, 0, std::move(bytes)}; }
        // Bytes that are not HTTP at all (the same every time).
        static Reply notHttp();
        // "HTTP/1.1 200 OK" and nothing after it, not even the end of the headers.
        static Reply statusLineOnly() { return raw("HTTP/1.1 200 OK\r\n"); }
        // "OK" lines without end, as a body without length.
        static Reply endless() { return {Kind::Endless, 0, 200, {}}; }
        // The gateway's error page, or a service's error answer, for this status.
        static Reply error(int status) { return {Kind::Error, 0, status, {}}; }
        // "Try again later": status 429 (or 503) with Retry-After: seconds.
        static Reply later(int seconds, int status = 429) { return {Kind::Later, 0, status, {}, seconds}; }
    };

    // One request to the gateway page or to a service's page.
    struct Message
    {
        int number = 0;    // 1 for the first request to any of those pages
        std::string shape; // "gateway", "form", "json", "query"
        std::string method;
        std::string target; // as on the request line
        std::string contentType;
        std::string userAgent;
        std::string referer;
        std::string form; // the body of a POST or the query of a GET, as received (empty for json)
        std::vector<std::pair<std::string, std::string>> fields;  // decoded, in order (json: its members)
        std::vector<std::pair<std::string, std::string>> headers; // as sent, in order
        std::string body;                                         // as sent (after a chunked framing)
        std::string id;           // the message's id in the answer ("F3", "J3", "Q3"); empty for none
        bool ticketValid = false; // gateway: the ticket matched; services: the credentials were right
        int status = 0;
        std::string answer;     // the body answered (the whole intended body for CloseMidAnswer, the
                                // bytes for Raw, the first line of an endless body)
        int remotePort = 0;     // tells the client's connections apart
        int64_t receivedMs = 0; // steady clock

        // The decoded value of a field; empty when missing.
        std::string field(const std::string& name) const;
        // The first header of this name (any letter case), as sent; empty when missing.
        std::string header(const std::string& name) const;
    };

    // Every request the server saw, to any page.
    struct Request
    {
        std::string method;
        std::string target;
        std::string path; // without a proxy's "http://host:port" and without the query
        std::string userAgent;
        std::string proxyAuthorization;
        int remotePort = 0;
        int status = 0;
    };

    GatewaySim();
    ~GatewaySim();
    GatewaySim(const GatewaySim&) = delete;
    GatewaySim& operator=(const GatewaySim&) = delete;

    void addAccount(const std::string& login, const std::string& password);
    // Lines "login=password"; empty lines and lines starting with '#' or ';' are skipped.
    bool loadAccounts(const std::string& path);
    void setRecordFile(const std::string& path);
    // Folder of the web site: marrownews/NNNNNN.nws and an optional index.html.
    void setSiteFolder(const std::string& path);
    // The reply to every gateway or service request that has none of its own.
    void setReply(const Reply& reply);
    // The reply to the n-th gateway or service request (1 for the first; one count for all pages).
    void setReply(int number, const Reply& reply);
    // Acts as a proxy that wants these credentials (Basic): answers 407 to any request without them.
    void requireProxyCredentials(const std::string& user, const std::string& password);

    // Listens on host and port (0: a free port) and serves on a thread of its own.
    bool start(const std::string& host = "127.0.0.1", int port = 0);
    // The same in HTTPS, with this certificate chain and key (PEM files).
    bool startTls(const std::string& certFile, const std::string& keyFile,
                  const std::string& host = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return m_port; }
    const std::string& host() const { return m_host; }
    bool tls() const { return m_tls; }
    // "http://127.0.0.1:8080" or "https://127.0.0.1:8443".
    std::string baseUrl() const;
    // Why the last start failed.
    const std::string& startError() const { return m_startError; }

    std::vector<Message> messages() const;
    std::vector<Request> requests() const;
    // Waits until at least count gateway requests have been answered (or given up).
    bool waitForMessages(size_t count, int timeoutMs) const;
    // Waits until at least count gateway or service requests have arrived, answered or not (a slow
    // answer is under way once its request has arrived).
    bool waitForRequestsStarted(int count, int timeoutMs) const;
    void clear();

    // The ticket a client must send: MD5 of login, operation, recipient, sender, text and password.
    static std::string ticketFor(const std::string& login, const std::string& operation,
                                 const std::string& rcpt, const std::string& from, const std::string& text,
                                 const std::string& password);
    static std::vector<std::pair<std::string, std::string>> parseForm(const std::string& form);
    // The words of a service's error answer for a status (UTF-8).
    static std::string errorWords(int status);

private:
    bool startServing(const std::string& certFile, const std::string& keyFile, const std::string& host,
                      int port);
    void handle(const httplib::Request& req, httplib::Response& res);
    void handleMessage(const httplib::Request& req, httplib::Response& res, Message m);
    void handleSite(httplib::Response& res, const std::string& path);
    bool sleepUnlessStopping(int ms);
    void record(const Message& m);

    std::unique_ptr<httplib::Server> m_server; // behind the front, on a loopback port of its own
    std::unique_ptr<RecordingFront> m_front;
    void wakeListener() const;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_listenEnded;
    std::string m_host;
    int m_port = 0;
    int m_innerPort = 0;
    bool m_tls = false;
    std::string m_startError;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    SimAccounts m_accounts;
    std::string m_recordFile;
    std::string m_siteFolder;
    Reply m_defaultReply;
    std::map<int, Reply> m_replies;
    std::string m_proxyAuthorization; // expected header value; empty: not a proxy
    int m_count = 0;
    std::vector<Message> m_messages;
    std::vector<Request> m_requests;
};

} // namespace quillon
