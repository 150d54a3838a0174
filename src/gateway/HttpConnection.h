#pragma once

#include "gateway/HttpEngine.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace quillon {

// One kept-alive HTTP connection: a libcurl easy handle set up with a session's agent and access
// settings. abort() may be called from any thread while perform() runs on another one: the transfer
// then ends at once with an error.
class HttpConnection
{
public:
    struct Result
    {
        CURLcode code = CURLE_OK;
        int status = 0;
        std::string body;       // the answer's bytes as received
        std::string errorText;  // libcurl's own text for a failed transfer (English), for the request log
        std::string reason;     // the same in the words of the user interface
        bool aborted = false;   // ended by abort()
        bool silent = false;    // ended by the silence time-out
        bool connected = false; // a connection to the peer (or proxy) was made
        bool truncated = false; // the answer was longer than the byte limit; body holds its start
        std::string retryAfter; // the answer's Retry-After header, when it has one
        long verifyResult = 0;  // the TLS peer check's result (an X509_V_ERR code, 0 when none)
    };

    // One request of any shape (a web service's).
    struct Exchange
    {
        bool post = true;
        std::string url;
        std::vector<std::string> headers; // "Name: value" lines
        std::string body;                 // sent with a POST
        std::string caFile; // the authority to trust instead of the system's; empty: the system's
    };

    HttpConnection(const HttpSession& session, long connectTimeoutMs, long silenceMs);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool valid() const { return m_easy != nullptr; }
    const HttpSession& session() const { return m_session; }

    // One exchange. post: body is the form, sent with the form content type; else GET of url.
    Result perform(bool post, const std::string& url, const std::string& body, const std::string& referer);
    // One exchange of a web service, on the kept-alive connection when there is one.
    Result perform(const Exchange& exchange);
    // Makes the connection (and its TLS handshake) without sending a request.
    Result connectOnly(const std::string& url, const std::string& caFile);
    void setProxyCredentials(const std::string& user, const std::string& password);

    // Longest answer kept (0: no limit); a longer one ends the transfer with the start kept.
    void setMaxBodyBytes(size_t bytes) { m_maxBody = bytes; }

    void abort();
    bool aborted() const { return m_aborted.load(); }

private:
    static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int closeSocket(void* self, curl_socket_t socket);
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t write(char* data, size_t size, size_t count, void* target);
    // Runs the transfer set up on the handle and fills the result from it.
    void run(Result& result);

    HttpSession m_session;
    CURL* m_easy = nullptr;
    curl_slist* m_formHeaders = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::atomic<bool> m_aborted{false};
    size_t m_maxBody = 0;
    std::string* m_target = nullptr;
    bool m_truncated = false;

    // Silence watch of the transfer under way (used on the transfer's own thread only).
    long m_silenceMs;
    bool m_underWay = false;
    curl_off_t m_lastBytes = -1;
    std::chrono::steady_clock::time_point m_lastActivity;
    bool m_silent = false;

    std::mutex m_socketMutex; // guards m_sockets against a close racing a shutdown
    std::vector<curl_socket_t> m_sockets;
};

} // namespace quillon
