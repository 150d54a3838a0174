#include "delivery/web/WebServiceRoute.h"
#include "delivery/web/WebServiceDescriptionReader.h"
#include "message/SmsRecord.h"

#include "GatewaySim.h"
#include "TempDir.h"
#include "TestCertificates.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>
#include <thread>

namespace quillon {
namespace {

using test::TempDir;

// Windows-1252 text with what every encoding must carry: quotes, a backslash, a line break, accents, "€".
const std::string kTricky = "Disse \"ciao\" \\ a\r\nte: caff\xE8 alle 8 (2\x80)";
const std::string kTrickyUtf8 = "Disse \"ciao\" \\ a\r\nte: caff\xC3\xA8 alle 8 (2\xE2\x82\xAC)";
// A backslash ends a part for a service that takes the parts one by one: this text has none.
const std::string kPlain = "Disse \"ciao\" a\r\nte: caff\xE8 alle 8 (2\x80)";
const std::string kPlainUtf8 = "Disse \"ciao\" a\r\nte: caff\xC3\xA8 alle 8 (2\xE2\x82\xAC)";

// The three common shapes, as a user would describe them for the simulator's pages.
const char* const kJsonShape = R"([service]
name=Servizio JSON
url=https://127.0.0.1:%PORT%/api/json/messages
ca_file=%CA%
json={"to":"<recipient>","text":"<text>","sender":"<sender>"}
joins=1
[headers]
Authorization=Bearer <password>
[answer]
success_status=201
reason_json=message
id_json=id
)";

const char* const kFormShape = R"([service]
name=Servizio modulo
url=https://127.0.0.1:%PORT%/api/form/send
ca_file=%CA%
auth=basic
[form]
to=<recipient>
text=<text>
from=<sender>
[answer]
success_status=200
reason_json=error.message
id_json=id
)";

const char* const kQueryShape = R"([service]
name=Servizio GET
url=https://127.0.0.1:%PORT%/api/query/send
ca_file=%CA%
method=GET
[query]
user=<login>
pass=<password>
to=<recipient>
text=<text>
[answer]
success_pattern=^OK
id_pattern=^OK (\S+)
reason_pattern=^ERR (.*)
)";

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

SmsRecord messageTo(const std::string& text)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.recipient.nome = "Mario";
    sms.sender.nome = "Anna";
    sms.login = "mario";
    sms.password = "segreto";
    sms.text = text;
    sms.header.clear();
    sms.signature.clear();
    return sms;
}

class WebServiceRouteTest : public ::testing::Test
{
protected:
    void SetUp() override { startServer(TestCertificates::Kind::Good); }

    void startServer(TestCertificates::Kind kind)
    {
        m_sim.stop();
        std::string error;
        ASSERT_TRUE(TestCertificates::Make(m_certs.path(), kind, &error)) << error;
        m_sim.addAccount("mario", "segreto");
        ASSERT_TRUE(m_sim.startTls(m_certs.file(TestCertificates::kServerCertFile),
                                   m_certs.file(TestCertificates::kServerKeyFile)));
    }

    std::unique_ptr<WebServiceRoute> route(const char* shape, const std::string& ca = "%DEFAULT%")
    {
        std::string text = replaced(shape, "%PORT%", std::to_string(m_sim.port()));
        text = replaced(text, "ca_file=%CA%",
                        ca == "%DEFAULT%" ? "ca_file=" + m_certs.file(TestCertificates::kCaFile) : ca);
        auto read = WebServiceDescriptionReader::Read(text, m_certs.file("servizio.ini"));
        EXPECT_TRUE(read.description) << (read.problems.empty() ? "" : read.problems.front().Text());
        if (!read.description)
            return nullptr;
        auto r = std::make_unique<WebServiceRoute>(std::move(*read.description));
        r->SetRequestLog(m_certs.file("post.txt"));
        return r;
    }

    RouteOutcome sendOne(WebServiceRoute& r, const SmsRecord& sms, int debugLevel = 0)
    {
        r.BeginRun();
        RouteOutcome outcome = r.Send(sms, SendSettings{debugLevel});
        r.EndRun();
        return outcome;
    }

    TempDir m_certs;
    GatewaySim m_sim;
};

struct Shape
{
    const char* name;
    const char* description;
    const char* id;
};

class EachShape : public WebServiceRouteTest, public ::testing::WithParamInterface<Shape>
{
};

TEST_P(EachShape, AMessageGoesOverHttpsAsTheServiceWantsIt)
{
    const Shape& shape = GetParam();
    auto r = route(shape.description);
    ASSERT_TRUE(r);
    const std::string name = shape.name;
    const RouteOutcome outcome = sendOne(*r, messageTo(name == "json" ? kTricky : kPlain));
    ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
    EXPECT_EQ(outcome.references, std::vector<std::string>{shape.id});

    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 1u);
    const GatewaySim::Message& m = messages[0];
    EXPECT_EQ(m.shape, shape.name);
    const auto header = [&m](const std::string& name) {
        for (const auto& [n, v] : m.headers)
            if (QString::fromStdString(n).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return v;
        return std::string("(none)");
    };
    if (name == "json") {
        EXPECT_EQ(m.method, "POST");
        EXPECT_EQ(header("Authorization"), "Bearer segreto");
        EXPECT_EQ(header("Content-Type"), "application/json");
        EXPECT_EQ(
            m.body,
            "{\"to\":\"+393471234567\",\"text\":\"Disse \\\"ciao\\\" \\\\ a\\r\\nte: caff\xC3\xA8 alle 8 "
            "(2\xE2\x82\xAC)\",\"sender\":\"Anna\"}");
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(m.body)).object();
        EXPECT_EQ(o.value("text").toString().toStdString(), kTrickyUtf8);
    } else if (name == "form") {
        EXPECT_EQ(m.method, "POST");
        EXPECT_EQ(header("Authorization"), "Basic bWFyaW86c2VncmV0bw=="); // mario:segreto
        EXPECT_EQ(header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(m.body,
                  "to=%2B393471234567&text=Disse+%22ciao%22+a%0D%0Ate%3A+caff%C3%A8+alle+8+%282%E2%82%AC%29"
                  "&from=Anna");
        EXPECT_EQ(m.field("text"), kPlainUtf8);
    } else {
        EXPECT_EQ(m.method, "GET");
        EXPECT_EQ(m.target,
                  "/api/query/send?user=mario&pass=segreto&to=%2B393471234567&text=Disse+%22ciao%22+a"
                  "%0D%0Ate%3A+caff%C3%A8+alle+8+%282%E2%82%AC%29");
        EXPECT_EQ(m.field("text"), kPlainUtf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EachShape,
                         ::testing::Values(Shape{"json", kJsonShape, "J1"}, Shape{"form", kFormShape, "F1"},
                                           Shape{"query", kQueryShape, "Q1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebServiceRouteTest, RefusalsFailWithTheServicesOwnWords)
{
    struct Case
    {
        const char* shape;
        int status;
        const char* words;
    };
    for (const Case& c :
         {Case{kJsonShape, 401, "Credenziali non valide"}, Case{kJsonShape, 402, "Credito insufficiente"},
          Case{kFormShape, 402, "Credito insufficiente"},
          Case{kJsonShape, 500, "Errore interno del servizio"}}) {
        m_sim.clear();
        m_sim.setReply(GatewaySim::Reply::error(c.status));
        auto r = route(c.shape);
        ASSERT_TRUE(r);
        const RouteOutcome outcome = sendOne(*r, messageTo("ciao"));
        EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForGood) << c.status;
        EXPECT_NE(outcome.reason.find(c.words), std::string::npos) << outcome.reason;
    }
    // A wrong key, as the service itself answers it.
    m_sim.setReply(GatewaySim::Reply::normal());
    auto r = route(kJsonShape);
    SmsRecord sms = messageTo("ciao");
    sms.password = "sbagliata";
    const RouteOutcome outcome = sendOne(*r, sms);
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_NE(outcome.reason.find("Chiave non valida"), std::string::npos) << outcome.reason;
}

TEST_F(WebServiceRouteTest, ALaterAnswerKeepsTheMessageForTheTimeTheServiceAsksThenItGoes)
{
    auto r = route(kJsonShape);
    m_sim.setReply(1, GatewaySim::Reply::later(120));
    const int64_t before = std::time(nullptr);
    const RouteOutcome first = sendOne(*r, messageTo("ciao"));
    ASSERT_EQ(first.kind, RouteOutcome::Kind::FailedForNow);
    ASSERT_TRUE(first.retryAt);
    EXPECT_GE(*first.retryAt, before + 120);
    EXPECT_LE(*first.retryAt, std::time(nullptr) + 120);
    const RouteOutcome again = sendOne(*r, messageTo("ciao"));
    EXPECT_TRUE(again.IsSent()) << again.reason;
}

TEST_F(WebServiceRouteTest, ALaterAnswerToALaterPartIsWaitedForWithinTheSend)
{
    auto r = route(kFormShape);
    m_sim.setReply(2, GatewaySim::Reply::later(1));
    const RouteOutcome outcome = sendOne(*r, messageTo(std::string(200, 'a')));
    ASSERT_TRUE(outcome.IsSent()) << outcome.reason;
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 3u); // part 1, part 2 answered "later", part 2 again
    EXPECT_EQ(messages[1].field("text"), messages[2].field("text"));
    EXPECT_GE(messages[2].receivedMs - messages[1].receivedMs, 900);
    EXPECT_EQ(outcome.references, (std::vector<std::string>{"F1", "F3"}));
}

TEST_F(WebServiceRouteTest, APartThatFailsIsNamed)
{
    auto r = route(kFormShape);
    m_sim.setReply(2, GatewaySim::Reply::error(402));
    const RouteOutcome outcome = sendOne(*r, messageTo(std::string(200, 'a')));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_EQ(outcome.reason.rfind("Parte 2 di 2: ", 0), 0u) << outcome.reason;
}

TEST_F(WebServiceRouteTest, OneConnectionCarriesTheMessagesOfARun)
{
    auto r = route(kJsonShape);
    r->BeginRun();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(r->Send(messageTo("ciao " + std::to_string(i)), SendSettings{}).IsSent());
    r->EndRun();
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].remotePort, messages[0].remotePort);
    EXPECT_EQ(messages[2].remotePort, messages[0].remotePort);
}

TEST_F(WebServiceRouteTest, AnUntrustedCertificateSendsNothingAndSaysWhy)
{
    // The system's authorities do not know the simulator's one.
    auto r = route(kJsonShape, "");
    const RouteOutcome outcome = sendOne(*r, messageTo("ciao"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_NE(outcome.reason.find("autorit\xE0 sconosciuta"), std::string::npos) << outcome.reason;
    EXPECT_TRUE(m_sim.messages().empty());
}

TEST_F(WebServiceRouteTest, ProvaNamesTheCertificatesProblem)
{
    struct Case
    {
        TestCertificates::Kind kind;
        const char* words; // empty: ready
    };
    for (const Case& c :
         {Case{TestCertificates::Kind::Good, ""}, Case{TestCertificates::Kind::Expired, "scaduto"},
          Case{TestCertificates::Kind::WrongName, "non \xE8 intestato a \"127.0.0.1\""},
          Case{TestCertificates::Kind::SelfSigned, "autofirmato"}}) {
        startServer(c.kind);
        auto r = route(kJsonShape);
        const std::string problem = r->Check();
        if (std::string(c.words).empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.words), std::string::npos)
                << static_cast<int>(c.kind) << ": " << problem;
    }
    EXPECT_TRUE(m_sim.messages().empty());
}

TEST_F(WebServiceRouteTest, AServiceThatCannotBeReachedKeepsTheMessageWaiting)
{
    auto r = route(kJsonShape);
    m_sim.stop();
    const RouteOutcome outcome = sendOne(*r, messageTo("ciao"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForNow);
    EXPECT_FALSE(outcome.reason.empty());
}

TEST_F(WebServiceRouteTest, AnAnswerCutShortMayHaveBeenTakenAndIsNotSentAgainByItself)
{
    auto r = route(kJsonShape);
    m_sim.setReply(1, GatewaySim::Reply::closeMidAnswer());
    const RouteOutcome outcome = sendOne(*r, messageTo("ciao"));
    EXPECT_EQ(outcome.kind, RouteOutcome::Kind::FailedForGood);
    EXPECT_NE(outcome.reason.find("potrebbe essere stato accettato"), std::string::npos) << outcome.reason;
}

TEST_F(WebServiceRouteTest, CancelEndsASlowSendAtOnce)
{
    auto r = route(kJsonShape);
    m_sim.setReply(GatewaySim::Reply::slow(20000));
    r->BeginRun();
    auto sent = std::async(std::launch::async, [&] { return r->Send(messageTo("ciao"), SendSettings{}); });
    ASSERT_TRUE(m_sim.waitForRequestsStarted(1, 5000));
    const auto start = std::chrono::steady_clock::now();
    r->Cancel();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(sent.get().IsSent());
    r->EndRun();
}

TEST_F(WebServiceRouteTest, TheRequestLogNeverShowsTheKeyOrThePassword)
{
    for (const char* shape : {kJsonShape, kFormShape, kQueryShape}) {
        auto r = route(shape);
        SmsRecord sms = messageTo("ciao");
        sms.password = "Segr3to!Lungo";
        m_sim.addAccount("mario", sms.password);
        ASSERT_TRUE(sendOne(*r, sms, 2).IsSent());
    }
    const std::string log = test::readAll(m_certs.file("post.txt"));
    EXPECT_NE(log.find("The data is"), std::string::npos);
    EXPECT_NE(log.find("Authorization: ***"), std::string::npos);
    EXPECT_EQ(log.find("Segr3to"), std::string::npos) << log;
    EXPECT_EQ(log.find("bWFyaW86"), std::string::npos) << log; // "mario:" in base64
}

} // namespace
} // namespace quillon
