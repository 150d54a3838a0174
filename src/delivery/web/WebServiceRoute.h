#pragma once

#include "delivery/DeliveryRoute.h"
#include "delivery/web/WebServiceDescription.h"
#include "gateway/HttpEngine.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace quillon {

class HttpConnection;
class WebServiceRequest;

// A web SMS service described in a file: one request per part (or per message, when the service joins
// long texts itself) over one kept-alive connection for the whole run, its answers read by the
// description's rules.
class WebServiceRoute : public DeliveryRoute
{
public:
    explicit WebServiceRoute(WebServiceDescription service);
    ~WebServiceRoute() override;

    std::string Name() const override { return m_service.name; }
    std::string Comment() const override { return m_service.comment; }
    RouteCapabilities Capabilities() const override;
    void BeginRun() override;
    void EndRun() override;
    RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) override;
    void Cancel() override;
    // Connects (with the TLS handshake) and checks the certificate, sending nothing.
    std::string Check() override;

    const WebServiceDescription& Service() const { return m_service; }

    // The user agent and access settings of the connections made from now on.
    void SetSession(HttpSession session);
    // Where "DebugLevel" 2 appends the requests.
    void SetRequestLog(std::string path);
    void SetTimeouts(long connectMs, long silenceMs);

    // A "later" answer to a part after the first is waited for within the send when it asks no longer
    // than this (the parts before it are already taken); a longer one fails the message.
    static constexpr int kLongestWaitInSendSeconds = 60;
    // Tries of one part that the service keeps answering "later".
    static constexpr int kTriesOfAPart = 3;

private:
    std::shared_ptr<HttpConnection> connection();
    void dropConnection();
    // Waits, unless cancelled first; false when cancelled.
    bool waitSeconds(int seconds);
    void log(const SendSettings& settings, const WebServiceRequest& request,
             const std::string& error = {}) const;

    const WebServiceDescription m_service;
    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_cancelled;
    bool m_cancel = false;
    HttpSession m_session;
    std::string m_requestLog = "post.txt";
    long m_connectMs = 60000;
    long m_silenceMs = 30000;
    std::shared_ptr<HttpConnection> m_connection;
};

} // namespace quillon
