#include "PageAnswers.h"

#include "SimAccounts.h"
#include "SimText.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quillon {

namespace {

constexpr const char* kAccepted = GatewaySim::kAccepted;
constexpr const char* kRefusedTicket = "ERRORE: ticket non valido";
constexpr const char* kRefusedLogin = "ERRORE: utente sconosciuto";
constexpr const char* kRefusedForm = "ERRORE: richiesta incompleta";
constexpr const char* kRefused = "ERRORE: messaggio rifiutato";

} // namespace

PageAnswers::PageAnswers(const SimAccounts& accounts) : m_accounts(accounts) {}

PageAnswer PageAnswers::answer(GatewaySim::Message& m, const GatewaySim::Reply& reply) const
{
    const bool gateway = m.shape == "gateway";
    PageAnswer answer = gateway             ? answerGateway(m)
                        : m.shape == "form" ? answerForm(m)
                        : m.shape == "json" ? answerJson(m)
                                            : answerQuery(m);
    switch (reply.kind) {
    case GatewaySim::Reply::Kind::Normal:
        break;
    case GatewaySim::Reply::Kind::Refuse:
        if (gateway) {
            answer = PageAnswer{200, "text/plain", reply.body.empty() ? kRefused : reply.body, {}, {}};
        } else {
            answer = failure(m.shape, m.shape == "query" ? 200 : 400,
                             reply.body.empty() ? "Messaggio rifiutato" : reply.body);
        }
        break;
    case GatewaySim::Reply::Kind::Custom:
        answer = PageAnswer{reply.status,
                            gateway || m.shape == "query" ? "text/plain" : "application/json",
                            reply.body,
                            {},
                            {}};
        break;
    case GatewaySim::Reply::Kind::Error:
    case GatewaySim::Reply::Kind::Later:
        answer = failure(m.shape, reply.status, errorWords(reply.status));
        if (reply.kind == GatewaySim::Reply::Kind::Later)
            answer.headers.emplace_back("Retry-After", std::to_string(reply.retryAfterSeconds));
        break;
    case GatewaySim::Reply::Kind::CloseMidAnswer:
        // A service took the message (it has its id) but the client never learns it.
        if (gateway)
            answer = PageAnswer{200,
                                "text/plain",
                                "OK, messaggio accettato: questa risposta si interrompe a meta'\n",
                                {},
                                {}};
        break;
    case GatewaySim::Reply::Kind::Raw:
        answer = PageAnswer{0, {}, reply.body, {}, {}};
        break;
    case GatewaySim::Reply::Kind::Endless:
        answer = PageAnswer{200, "text/plain", "OK\r\n", {}, {}};
        break;
    }
    return answer;
}

// The gateway's error page, a service's JSON or text.
PageAnswer PageAnswers::failure(const std::string& shape, int status, const std::string& words)
{
    PageAnswer a;
    a.status = status;
    if (shape == "form") {
        a.contentType = "application/json";
        a.body = "{\"error\":{\"code\":" + std::to_string(status) +
                 ",\"message\":" + simtext::jsonEscaped(words) + "}}";
    } else if (shape == "json") {
        a.contentType = "application/json";
        a.body = "{\"message\":" + simtext::jsonEscaped(words) + "}";
    } else if (shape == "query") {
        a.body = "ERR " + simtext::lowerAscii(words);
    } else {
        a.contentType = "text/html";
        a.body = simtext::errorPage(status);
    }
    return a;
}

PageAnswer PageAnswers::wrongMethod(const std::string& shape, const char* allowed)
{
    PageAnswer a = failure(shape, 405, errorWords(405));
    a.headers.emplace_back("Allow", allowed);
    return a;
}

namespace {

// The first of the fields named that is missing or empty; empty when all are there.
std::string missingField(const GatewaySim::Message& m, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (m.field(name).empty())
            return name;
    return {};
}

} // namespace

std::string PageAnswers::errorWords(int status)
{
    switch (status) {
    case 401:
        return "Credenziali non valide";
    case 402:
        return "Credito insufficiente";
    case 429:
        return "Troppe richieste, riprovare pi\xc3\xb9 tardi"; // "più" in UTF-8
    case 500:
        return "Errore interno del servizio";
    default:
        return "Errore " + std::to_string(status);
    }
}

PageAnswer PageAnswers::answerGateway(GatewaySim::Message& m) const
{
    m.fields = simtext::parseForm(m.form);
    const std::string login = m.field("id");
    const std::string operation = m.field("operation");
    const std::string ticket = m.field("ticket");
    PageAnswer a;
    const std::optional<std::string> password = m_accounts.passwordOf(login);
    if (ticket.empty() || (operation != "TEXT" && operation != "FLASH") || m.field("rcpt").empty()) {
        a.body = kRefusedForm;
    } else if (!password) {
        a.body = kRefusedLogin;
    } else {
        m.ticketValid = ticket == GatewaySim::ticketFor(login, operation, m.field("rcpt"), m.field("from"),
                                                        m.field("data"), *password);
        a.body = m.ticketValid ? kAccepted : kRefusedTicket;
    }
    return a;
}

PageAnswer PageAnswers::answerForm(GatewaySim::Message& m) const
{
    m.form = m.body;
    m.fields = simtext::parseForm(m.body);
    if (m.method != "POST")
        return wrongMethod(m.shape, "POST");
    std::string pair;
    const bool decoded =
        simtext::base64Decode(simtext::credentials(m.header("Authorization"), "Basic"), pair);
    const size_t colon = pair.find(':');
    if (!decoded || colon == std::string::npos ||
        !m_accounts.known(pair.substr(0, colon), pair.substr(colon + 1))) {
        PageAnswer a = failure(m.shape, 401, "Credenziali non valide");
        a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"gateway-sim\"");
        return a;
    }
    m.ticketValid = true;
    const std::string missing = missingField(m, {"to", "text"});
    if (!missing.empty())
        return failure(m.shape, 400, "Campo mancante: " + missing);
    PageAnswer a;
    a.contentType = "application/json";
    a.id = "F" + std::to_string(m.number);
    a.body = "{\"status\":\"accepted\",\"id\":" + simtext::jsonEscaped(a.id) + "}";
    return a;
}

PageAnswer PageAnswers::answerJson(GatewaySim::Message& m) const
{
    if (m.method != "POST")
        return wrongMethod(m.shape, "POST");
    if (!m_accounts.knownKey(simtext::credentials(m.header("Authorization"), "Bearer"))) {
        PageAnswer a = failure(m.shape, 401, "Chiave non valida");
        a.headers.emplace_back("WWW-Authenticate", "Bearer");
        return a;
    }
    m.ticketValid = true;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(m.body.data(), static_cast<qsizetype>(m.body.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(m.shape, 400, "JSON non valido");
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        std::string text;
        if (value.isString())
            text = value.toString().toStdString();
        else if (value.isObject())
            text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
        else if (value.isArray())
            text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
        else if (value.isBool())
            text = value.toBool() ? "true" : "false";
        else if (value.isDouble())
            text = QString::number(value.toDouble(), 'g', 17).toStdString();
        else
            text = "null";
        m.fields.emplace_back(it.key().toStdString(), text);
    }
    for (const char* name : {"to", "text"})
        if (!object.value(name).isString() || object.value(name).toString().isEmpty())
            return failure(m.shape, 400, std::string("Campo mancante: ") + name);
    PageAnswer a;
    a.status = 201;
    a.contentType = "application/json";
    a.id = "J" + std::to_string(m.number);
    a.body = "{\"id\":" + simtext::jsonEscaped(a.id) + ",\"status\":\"queued\"}";
    return a;
}

PageAnswer PageAnswers::answerQuery(GatewaySim::Message& m) const
{
    const size_t q = m.target.find('?');
    m.form = q == std::string::npos ? std::string() : m.target.substr(q + 1);
    m.fields = simtext::parseForm(m.form);
    if (m.method != "GET")
        return wrongMethod(m.shape, "GET");
    // Refusals of this service are answers like any other, with status 200.
    if (!m_accounts.known(m.field("user"), m.field("pass")))
        return failure(m.shape, 200, "Credenziali errate");
    m.ticketValid = true;
    const std::string missing = missingField(m, {"to", "text"});
    if (!missing.empty())
        return failure(m.shape, 200, "Parametro mancante: " + missing);
    PageAnswer a;
    a.id = "Q" + std::to_string(m.number);
    a.body = "OK " + a.id;
    return a;
}

} // namespace quillon
