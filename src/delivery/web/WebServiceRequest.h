#pragma once

#include "delivery/web/RequestTemplate.h"
#include "delivery/web/WebServiceDescription.h"
#include "gateway/HttpConnection.h"

#include <string>
#include <vector>

namespace quillon {

// The request of one part (or of a whole message, for a service that joins texts) to a web service:
// the exchange that goes out, and the same with its secrets masked for the request log.
class WebServiceRequest
{
public:
    // forLog: also make the masked forms the request log shows (work spared when nothing is logged).
    static WebServiceRequest Build(const WebServiceDescription& service, const RequestTemplate::Values& values,
                                   bool forLog = true);

    const HttpConnection::Exchange& Exchange() const { return m_exchange; }
    // The address's path and query, the body and the header lines as the request log shows them.
    const std::string& LoggedPage() const { return m_loggedPage; }
    const std::string& LoggedBody() const { return m_loggedBody; }
    const std::vector<std::string>& LoggedHeaders() const { return m_loggedHeaders; }

    // The spellings of a secret that a request may carry: as stored, in UTF-8, escaped for JSON.
    static std::vector<std::string> SecretSpellings(const std::string& secret);
    // A header whose value is a credential whatever it holds.
    static bool IsSecretHeader(const std::string& name);

private:
    HttpConnection::Exchange m_exchange;
    std::string m_loggedPage;
    std::string m_loggedBody;
    std::vector<std::string> m_loggedHeaders;
};

} // namespace quillon
