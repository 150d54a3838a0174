#include "delivery/web/WebServiceRequest.h"

#include "common/Cp1252.h"
#include "gateway/RequestLog.h"
#include "message/SmsRecord.h"

#include <QByteArray>

#include <cctype>

namespace quillon {

namespace {

using Encoding = WebServiceDescription::Encoding;

std::string inEncoding(const std::string& cp1252, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? Cp1252::toUtf8(cp1252) : cp1252;
}

std::string fields(const std::vector<WebServiceDescription::Template>& templates,
                   const RequestTemplate::Values& values, Encoding encoding)
{
    std::string out;
    for (const auto& [name, value] : templates) {
        if (!out.empty())
            out += '&';
        out += RequestTemplate::PercentEncode(inEncoding(name, encoding), true);
        out += '=';
        out += RequestTemplate::Fill(value, values, RequestTemplate::Escape::FormValue, encoding);
    }
    return out;
}

} // namespace

bool WebServiceRequest::IsSecretHeader(const std::string& name)
{
    const std::string n = Cp1252::lowerAscii(name);
    for (const char* part : {"auth", "key", "token", "secret", "pass", "cookie", "signature"})
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> WebServiceRequest::SecretSpellings(const std::string& secret)
{
    if (secret.empty())
        return {};
    const std::string utf8 = Cp1252::toUtf8(secret);
    return {secret, utf8, RequestTemplate::JsonEscape(utf8), RequestTemplate::JsonEscape(secret)};
}

WebServiceRequest WebServiceRequest::Build(const WebServiceDescription& service,
                                           const RequestTemplate::Values& values, bool forLog)
{
    WebServiceRequest request;
    HttpConnection::Exchange& x = request.m_exchange;
    const Encoding encoding = service.encoding;
    x.post = service.method == WebServiceDescription::Method::Post;
    x.caFile = service.caFile;

    std::string url = RequestTemplate::Fill(service.url, values, RequestTemplate::Escape::Address, encoding);
    const std::string query = fields(service.query, values, encoding);
    if (!query.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    x.url = url;

    switch (service.body) {
    case WebServiceDescription::Body::Form:
        x.body = fields(service.form, values, encoding);
        x.headers.push_back("Content-Type: application/x-www-form-urlencoded");
        break;
    case WebServiceDescription::Body::Json:
        x.body = RequestTemplate::Fill(service.json, values, RequestTemplate::Escape::Json, Encoding::Utf8);
        x.headers.push_back("Content-Type: application/json");
        break;
    case WebServiceDescription::Body::None:
        break;
    }

    if (service.auth == WebServiceDescription::Auth::Basic) {
        const std::string pair = inEncoding(values.sms->login + ":" + values.sms->password, encoding);
        x.headers.push_back("Authorization: Basic " +
                            QByteArray::fromStdString(pair).toBase64().toStdString());
    }
    for (const auto& [name, value] : service.headers) {
        // A header the description gives replaces the program's own of that name.
        std::erase_if(x.headers, [&name = name](const std::string& line) {
            return line.size() > name.size() && line[name.size()] == ':' &&
                   Cp1252::equalsIgnoringCase(std::string_view(line).substr(0, name.size()), name);
        });
        x.headers.push_back(name + ": " +
                            RequestTemplate::Fill(value, values, RequestTemplate::Escape::Header, encoding));
    }

    if (!forLog)
        return request;
    // What the request log may show: credentials in headers never, the password nowhere.
    std::vector<std::string> secrets = SecretSpellings(values.sms->password);
    for (const std::string& line : x.headers) {
        const std::string name = line.substr(0, line.find(':'));
        request.m_loggedHeaders.push_back(IsSecretHeader(name) ? name + ": ***"
                                                               : RequestLog::maskText(line, secrets));
    }
    const size_t pathStart = url.find('/', url.find("://") + 3);
    const std::string page = pathStart == std::string::npos ? std::string("/") : url.substr(pathStart);
    const size_t q = page.find('?');
    request.m_loggedPage = q == std::string::npos ? RequestLog::maskText(page, secrets)
                                                  : RequestLog::maskText(page.substr(0, q + 1), secrets) +
                                                        RequestLog::maskSecrets(page.substr(q + 1), secrets);
    request.m_loggedBody = service.body == WebServiceDescription::Body::Form
                               ? RequestLog::maskSecrets(x.body, secrets)
                               : RequestLog::maskText(x.body, secrets);
    return request;
}

} // namespace quillon
