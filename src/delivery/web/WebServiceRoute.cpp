#include "delivery/web/WebServiceRoute.h"

#include "common/StringTable.h"
#include "delivery/RouteCounters.h"
#include "delivery/web/WebServiceAnswer.h"
#include "delivery/web/WebServiceRequest.h"
#include "gateway/CertificateProblemText.h"
#include "gateway/HttpConnection.h"
#include "gateway/RequestLog.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace quillon {

namespace {

constexpr int kRefusedText = 40670;
constexpr int kPartText = 40673;
constexpr int kDroppedText = 40675;

int64_t nowSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The part named when a message of several parts fails.
std::string ofPart(int k, int n, const std::string& reason)
{
    return n > 1 ? StringTable::filled(kPartText, {std::to_string(k), std::to_string(n), reason}) : reason;
}

} // namespace

WebServiceRoute::WebServiceRoute(WebServiceDescription service) : m_service(std::move(service)) {}

WebServiceRoute::~WebServiceRoute() = default;

RouteCapabilities WebServiceRoute::Capabilities() const
{
    RouteCapabilities caps;
    if (m_service.joins) {
        // A service that joins long texts sends them over the phone network as one message: counted so.
        caps.alphabet = RouteCapabilities::Alphabet::Gsm7OrUcs2;
        caps.concatenates = true;
    } else {
        caps.alphabet = RouteCapabilities::Alphabet::Windows1252;
        caps.partChars = m_service.partChars;
    }
    caps.senderName = m_service.senderName;
    caps.needsLogin = m_service.needsLogin;
    return caps;
}

void WebServiceRoute::SetSession(HttpSession session)
{
    std::lock_guard lock(m_mutex);
    m_session = std::move(session);
    // A connection made under other settings is not used again.
    m_connection.reset();
}

void WebServiceRoute::SetRequestLog(std::string path)
{
    std::lock_guard lock(m_mutex);
    m_requestLog = std::move(path);
}

void WebServiceRoute::SetTimeouts(long connectMs, long silenceMs)
{
    std::lock_guard lock(m_mutex);
    m_connectMs = connectMs;
    m_silenceMs = silenceMs;
}

void WebServiceRoute::BeginRun()
{
    std::lock_guard lock(m_mutex);
    m_cancel = false;
}

void WebServiceRoute::EndRun()
{
    dropConnection();
    std::lock_guard lock(m_mutex);
    m_cancel = false;
}

void WebServiceRoute::Cancel()
{
    std::shared_ptr<HttpConnection> current;
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
        current = m_connection;
    }
    m_cancelled.notify_all();
    if (current)
        current->abort();
}

std::shared_ptr<HttpConnection> WebServiceRoute::connection()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection || m_connection->aborted())
        m_connection = std::make_shared<HttpConnection>(m_session, m_connectMs, m_silenceMs);
    if (m_cancel)
        m_connection->abort();
    m_connection->setMaxBodyBytes(HttpEngine::kMaxAnswerBytes);
    return m_connection;
}

void WebServiceRoute::dropConnection()
{
    std::shared_ptr<HttpConnection> old;
    std::lock_guard lock(m_mutex);
    old.swap(m_connection);
}

bool WebServiceRoute::waitSeconds(int seconds)
{
    std::unique_lock lock(m_mutex);
    return !m_cancelled.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_cancel; });
}

void WebServiceRoute::log(const SendSettings& settings, const WebServiceRequest& request,
                          const std::string& error) const
{
    if (settings.debugLevel != 2)
        return;
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        path = m_requestLog;
    }
    if (error.empty()) {
        RequestLog::append(path, m_service.host,
                           request.Exchange().post ? HttpEngine::kMethodPost : HttpEngine::kMethodGet,
                           request.LoggedPage(), request.LoggedBody());
        RequestLog::appendHeaders(path, request.LoggedHeaders());
    } else {
        RequestLog::appendError(path, error);
    }
}

RouteOutcome WebServiceRoute::Send(const SmsRecord& sms, const SendSettings& settings)
{
    const RouteCapabilities caps = Capabilities();
    const std::string body = sms.Body();
    // A joining service takes the text as it is: only the program's own splitting can find no parts.
    const SmsPartList parts = m_service.joins ? SmsPartList{} : RouteCounters::Parts(sms, caps);
    if (m_service.joins ? body.empty() && sms.header.empty() : parts.empty())
        return RouteOutcome::Failed(StringTable::text(SendSmartProvider::kNoPartsText));

    // A joining service takes the whole text in one request, its header once.
    struct Piece
    {
        int number;
        std::string text;
        int charsLeft;
    };
    std::vector<Piece> pieces;
    if (m_service.joins) {
        pieces.push_back({1, sms.Expand(sms.header, 1, 1, 0) + body, 0});
    } else {
        const int count = static_cast<int>(parts.size());
        for (int i = 0; i < count; ++i) {
            const SmsPart& part = parts[static_cast<size_t>(i)];
            std::string text = sms.Expand(sms.header, i + 1, count, 0);
            if (part.start < part.end && part.start < body.size())
                text.append(body, part.start, part.end - part.start);
            pieces.push_back(
                {i + 1, std::move(text), m_service.partChars - static_cast<int>(part.end - part.start)});
        }
        if (sms.recipient.ordine == 0)
            std::reverse(pieces.begin(), pieces.end());
    }

    const int count = static_cast<int>(pieces.size());
    std::vector<std::string> ids(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        RequestTemplate::Values values;
        values.sms = &sms;
        values.partNumber = piece.number;
        values.partCount = count;
        values.text = piece.text;
        values.charsLeft = piece.charsLeft;
        const WebServiceRequest request =
            WebServiceRequest::Build(m_service, values, settings.debugLevel == 2);

        for (int attempt = 1;; ++attempt) {
            log(settings, request);
            const std::shared_ptr<HttpConnection> line = connection();
            const HttpConnection::Result result = line->perform(request.Exchange());
            if (result.aborted || result.code != CURLE_OK) {
                if (!result.aborted)
                    log(settings, request, result.errorText);
                if (!result.aborted && CertificateProblemText::IsCertificateFailure(result.code)) {
                    // Nothing went out: the user has a description or an authority to mend.
                    return RouteOutcome::Failed(
                        ofPart(piece.number, count,
                               CertificateProblemText::Of(result.code, result.verifyResult, m_service.host,
                                                          result.errorText)),
                        true);
                }
                if (!result.aborted && !result.connected && i == 0) {
                    // Not a word reached the service: the message waits for the network.
                    return RouteOutcome::NotNow(result.reason);
                }
                const std::string why =
                    result.connected && !result.aborted ? StringTable::text(kDroppedText) : result.reason;
                return RouteOutcome::Failed(ofPart(piece.number, count, why), !result.aborted);
            }
            const WebServiceAnswer answer = WebServiceAnswer::Read(m_service, result.status, result.body,
                                                                   result.retryAfter, nowSeconds());
            if (answer.kind == WebServiceAnswer::Kind::Accepted) {
                ids[i] = answer.id;
                break;
            }
            if (answer.kind == WebServiceAnswer::Kind::Later) {
                if (i == 0) {
                    std::optional<int32_t> at;
                    at = static_cast<int32_t>(nowSeconds() +
                                              answer.retryAfterSeconds.value_or(kLongestWaitInSendSeconds));
                    return RouteOutcome::NotNow(answer.reason, at);
                }
                const int wait = answer.retryAfterSeconds.value_or(kLongestWaitInSendSeconds);
                if (wait <= kLongestWaitInSendSeconds && attempt < kTriesOfAPart) {
                    if (!waitSeconds(wait))
                        return RouteOutcome::Failed(ofPart(piece.number, count, answer.reason));
                    continue;
                }
                return RouteOutcome::Failed(ofPart(piece.number, count, answer.reason));
            }
            return RouteOutcome::Failed(
                ofPart(piece.number, count, StringTable::filled(kRefusedText, {answer.reason})));
        }
    }
    // The references go in the parts' order, whatever order they were sent in.
    if (sms.recipient.ordine == 0 && !m_service.joins)
        std::reverse(ids.begin(), ids.end());
    if (std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return id.empty(); }))
        ids.clear();
    return RouteOutcome::Sent(std::move(ids));
}

std::string WebServiceRoute::Check()
{
    HttpSession session;
    long connectMs = 0;
    {
        std::lock_guard lock(m_mutex);
        session = m_session;
        connectMs = std::min(m_connectMs, 10000L);
    }
    HttpConnection probe(session, connectMs, connectMs);
    const std::string address =
        m_service.scheme + "://" +
        (m_service.host.find(':') != std::string::npos ? "[" + m_service.host + "]" : m_service.host) + ":" +
        std::to_string(m_service.port) + "/";
    const HttpConnection::Result result = probe.connectOnly(address, m_service.caFile);
    if (result.code == CURLE_OK)
        return {};
    if (CertificateProblemText::IsCertificateFailure(result.code))
        return CertificateProblemText::Of(result.code, result.verifyResult, m_service.host, result.errorText);
    return result.reason;
}

} // namespace quillon
