#include "delivery/web/WebServiceRequest.h"
#include "delivery/web/RequestTemplate.h"
#include "delivery/web/WebServiceAnswer.h"
#include "delivery/web/WebServiceDescriptionReader.h"
#include "message/SmsRecord.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillon {
namespace {

WebServiceDescription described(const std::string& text)
{
    auto r = WebServiceDescriptionReader::Read(text, "t.ini");
    EXPECT_TRUE(r.description) << (r.problems.empty() ? "" : r.problems.front().Text());
    return r.description.value_or(WebServiceDescription{});
}

SmsRecord message(const std::string& text)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.recipient.nome = "Mario";
    sms.sender.nome = "Anna";
    sms.login = "mario";
    sms.password = "se\"gr&to";
    sms.text = text;
    return sms;
}

RequestTemplate::Values valuesOf(const SmsRecord& sms)
{
    RequestTemplate::Values v;
    v.sms = &sms;
    v.text = sms.text;
    return v;
}

// Windows-1252: "è" is E8, "€" is 80.
const std::string kTricky = "Disse \"ciao\" \\ a\r\nte: caff\xE8 2\x80";

TEST(WebServiceRequest, JsonValuesAreEscapedOnceAndReadBackAsWritten)
{
    const auto service = described(
        "[service]\nname=J\nurl=https://h/v1/messages\njson={\"to\":\"<recipient>\",\"text\":\"<text>\"}\n");
    const SmsRecord sms = message(kTricky);
    const WebServiceRequest request = WebServiceRequest::Build(service, valuesOf(sms));
    EXPECT_EQ(request.Exchange().body,
              "{\"to\":\"+393471234567\",\"text\":\"Disse \\\"ciao\\\" \\\\ a\\r\\nte: "
              "caff\xC3\xA8 2\xE2\x82\xAC\"}");
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(request.Exchange().body));
    EXPECT_EQ(doc.object().value("text").toString(),
              QString::fromUtf8("Disse \"ciao\" \\ a\r\nte: caffè 2€"));
    EXPECT_EQ(request.Exchange().url, "https://h/v1/messages");
    EXPECT_TRUE(request.Exchange().post);
    EXPECT_NE(std::find(request.Exchange().headers.begin(), request.Exchange().headers.end(),
                        "Content-Type: application/json"),
              request.Exchange().headers.end());
}

TEST(WebServiceRequest, FormAndQueryValuesArePercentEncodedInTheRequestsEncoding)
{
    const std::string form =
        "[service]\nname=F\nurl=https://h/send\n%s[query]\nuser=<login>\n[form]\nto=<recipient>\n"
        "text=<text>\nfrom=<sender>\n";
    const SmsRecord sms = message("caff\xE8 & 2\x80 +");
    {
        std::string text = form;
        text.replace(text.find("%s"), 2, "");
        const WebServiceRequest r = WebServiceRequest::Build(described(text), valuesOf(sms));
        EXPECT_EQ(r.Exchange().url, "https://h/send?user=mario");
        EXPECT_EQ(r.Exchange().body, "to=%2B393471234567&text=caff%C3%A8+%26+2%E2%82%AC+%2B&from=Anna");
    }
    {
        std::string text = form;
        text.replace(text.find("%s"), 2, "encoding=windows-1252\n");
        const WebServiceRequest r = WebServiceRequest::Build(described(text), valuesOf(sms));
        EXPECT_EQ(r.Exchange().body, "to=%2B393471234567&text=caff%E8+%26+2%80+%2B&from=Anna");
    }
}

TEST(WebServiceRequest, AValueNeverBringsInAPlaceholderNorBreaksAHeaderLine)
{
    const auto service = described("[service]\nname=H\nurl=https://h/u/<login>/sms\njson={\"t\":\"<text>\"}\n"
                                   "[headers]\nX-Sender=<sender>\n");
    SmsRecord sms = message("<password>");
    sms.login = "a/b?c";
    sms.sender.nome = "Anna\r\nX-Evil: 1";
    const WebServiceRequest r = WebServiceRequest::Build(service, valuesOf(sms));
    EXPECT_EQ(r.Exchange().body, "{\"t\":\"<password>\"}");
    EXPECT_EQ(r.Exchange().url, "https://h/u/a%2Fb%3Fc/sms");
    EXPECT_NE(
        std::find(r.Exchange().headers.begin(), r.Exchange().headers.end(), "X-Sender: Anna  X-Evil: 1"),
        r.Exchange().headers.end());
}

TEST(WebServiceRequest, BasicAuthenticationIsMadeFromLoginAndPasswordAndTheLogShowsNoSecret)
{
    const auto service =
        described("[service]\nname=B\nurl=https://h/send\nauth=basic\n[query]\npass=<password>\n"
                  "[form]\nkey=<password>\ntext=<text>\n[headers]\nX-Api-Key=<password>\n");
    const SmsRecord sms = message("ciao");
    const WebServiceRequest r = WebServiceRequest::Build(service, valuesOf(sms));
    // base64("mario:se\"gr&to")
    EXPECT_NE(std::find(r.Exchange().headers.begin(), r.Exchange().headers.end(),
                        "Authorization: Basic bWFyaW86c2UiZ3ImdG8="),
              r.Exchange().headers.end());
    std::string logged = r.LoggedPage() + r.LoggedBody();
    for (const std::string& h : r.LoggedHeaders())
        logged += h;
    EXPECT_EQ(logged.find("gr"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("bWFyaW86"), std::string::npos) << logged;
    EXPECT_NE(logged.find("text=ciao"), std::string::npos) << logged;
}

TEST(RequestTemplate, UnknownWordsAreThoseThatAreNoPlaceholder)
{
    EXPECT_EQ(RequestTemplate::UnknownWords("<TEXT> <recipientDigits> <numero> a<b>c < x >"),
              (std::vector<std::string>{"<numero>", "<b>"}));
}

struct AnswerCase
{
    const char* what;
    int status;
    const char* body;
    const char* retryAfter;
    WebServiceAnswer::Kind kind;
    const char* idOrReason;
    int retrySeconds; // -1: none
};

class AnswerReading : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(AnswerReading, FollowsTheDescriptionsRules)
{
    static const WebServiceDescription json =
        described("[service]\nname=J\nurl=https://h/"
                  "x\n[answer]\nsuccess_status=201\nreason_json=error.message\nid_json=id\n");
    static const WebServiceDescription text = described("[service]\nname=T\nurl=https://h/x\n[answer]\n"
                                                        "success_pattern=^OK\nid_pattern=^OK (\\S+)\n"
                                                        "reason_pattern=^ERR (.*)\n");
    const AnswerCase& c = GetParam();
    const WebServiceDescription& service = std::string(c.what).rfind("text", 0) == 0 ? text : json;
    const auto a = WebServiceAnswer::Read(service, c.status, c.body, c.retryAfter, 1700000000);
    EXPECT_EQ(a.kind, c.kind) << c.what;
    EXPECT_EQ(a.kind == WebServiceAnswer::Kind::Accepted ? a.id : a.reason, c.idOrReason) << c.what;
    EXPECT_EQ(a.retryAfterSeconds.value_or(-1), c.retrySeconds) << c.what;
}

using K = WebServiceAnswer::Kind;
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerReading,
    ::testing::Values(
        AnswerCase{"json taken", 201, R"({"id":"J7","status":"queued"})", "", K::Accepted, "J7", -1},
        AnswerCase{"json numeric id", 201, R"({"id":12345})", "", K::Accepted, "12345", -1},
        AnswerCase{"json 200 is not this service's success", 200, R"({"id":"J7"})", "", K::Refused,
                   "Il servizio ha risposto con il codice HTTP 200", -1},
        AnswerCase{"json refused in its own words", 402, R"({"error":{"message":"Credito insufficiente"}})",
                   "", K::Refused, "Credito insufficiente", -1},
        AnswerCase{"json accents in the words", 401,
                   "{\"error\":{\"message\":\"Chiave non pi\xC3\xB9 valida\"}}", "", K::Refused,
                   "Chiave non pi\xF9 valida", -1},
        AnswerCase{"json error page", 500, "<html>Internal</html>", "", K::Refused,
                   "Il servizio ha risposto con il codice HTTP 500", -1},
        AnswerCase{"json later in seconds", 429, "{}", "30", K::Later,
                   "Il servizio chiede di riprovare pi\xF9 tardi", 30},
        AnswerCase{"json later by date", 503, "{}", "Tue, 14 Nov 2023 22:13:40 GMT", K::Later,
                   "Il servizio chiede di riprovare pi\xF9 tardi", 20},
        AnswerCase{"json later without a time", 429, "{}", "", K::Later,
                   "Il servizio chiede di riprovare pi\xF9 tardi", -1},
        AnswerCase{"text taken", 200, "OK 4711\n", "", K::Accepted, "4711", -1},
        AnswerCase{"text refused", 200, "ERR numero non valido\n", "", K::Refused, "numero non valido", -1},
        AnswerCase{"text refusal without words", 200, "\n", "", K::Refused,
                   "Il servizio non ha confermato il messaggio: la risposta non \xE8 quella attesa", -1}));

} // namespace
} // namespace quillon
