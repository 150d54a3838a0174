#include "gateway/HttpEngine.h"

#include "common/Cp1252.h"
#include "gateway/CurlErrorText.h"

#include "GatewaySim.h"
#include "ScopedEnv.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kLocal = "127.0.0.1";
const std::string kPage = GatewaySim::kGatewayPage;

// A well-formed gateway form for login mario (password "segreto").
std::string gatewayForm(const std::string& text = "Ciao a tutti")
{
    std::string encoded;
    for (char c : text)
        encoded += c == ' ' ? '+' : c;
    return "ticket=" + GatewaySim::ticketFor("mario", "TEXT", "+393471234567", "Mario", text, "segreto") +
           "&operation=TEXT&data=" + encoded + "&id=mario&rcpt=%2B393471234567&from=Mario";
}

// A port nothing listens on: taken by a server that then stops.
int closedPort()
{
    GatewaySim gone;
    EXPECT_TRUE(gone.start(kLocal, 0));
    int port = gone.port();
    gone.stop();
    return port;
}

class HttpEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sim.addAccount("mario", "segreto");
        ASSERT_TRUE(m_sim.start(kLocal, 0));
        ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessDirect, "", 0, false));
    }

    int connect(int method = HttpEngine::kMethodPost, const std::string& host = kLocal)
    {
        return m_engine.Connect(method, host, m_sim.port(), true);
    }

    test::ScriptedMessageBox m_boxes;
    GatewaySim m_sim;
    HttpEngine m_engine;
};

} // namespace

TEST_F(HttpEngineTest, PostSendsTheFormAsItIsWithTheFormContentType)
{
    int slot = connect();
    ASSERT_EQ(slot, 0);
    const std::string form = gatewayForm();
    HttpResponse response;
    ASSERT_TRUE(m_engine.Request(response, slot, kPage, form, ""));
    EXPECT_EQ(response.body, "OK\r\n");

    ASSERT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm("Seconda parte"), "http://example.org/"));
    EXPECT_EQ(response.body, "OK\r\nOK\r\n") << "answers are appended to the response";

    auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].method, "POST");
    EXPECT_EQ(messages[0].target, kPage);
    EXPECT_EQ(messages[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(messages[0].form, form);
    EXPECT_EQ(messages[0].userAgent, "Quillon 1.5");
    EXPECT_EQ(messages[0].referer, "");
    EXPECT_TRUE(messages[0].ticketValid);
    EXPECT_EQ(messages[1].referer, "http://example.org/");
    EXPECT_EQ(messages[1].remotePort, messages[0].remotePort)
        << "the connection is kept alive between requests";

    // The browser identity is a session of its own.
    m_engine.Disconnect(slot);
    slot = m_engine.Connect(HttpEngine::kMethodPost, kLocal, m_sim.port(), false);
    ASSERT_TRUE(m_engine.Request(response, slot, kPage, form, ""));
    EXPECT_EQ(m_sim.messages().back().userAgent, "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)");
}

TEST_F(HttpEngineTest, GetPutsTheFormInTheQueryString)
{
    int slot = connect(HttpEngine::kMethodGet);
    HttpResponse response;
    ASSERT_TRUE(m_engine.Request(response, slot, "send", "a=1", ""));
    EXPECT_EQ(m_sim.requests().back().method, "GET");
    EXPECT_EQ(m_sim.requests().back().target, "/send?a=1");
    EXPECT_NE(response.body.find("404"), std::string::npos) << "a missing page is an answer like any other";

    ASSERT_TRUE(m_engine.Request(response = {}, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(response.body, "OK\r\n");
    EXPECT_EQ(m_sim.messages().back().target, kPage + "?" + gatewayForm());

    // The same slot turns to POST when connected again with that method.
    EXPECT_EQ(connect(HttpEngine::kMethodPost), slot);
    ASSERT_TRUE(m_engine.Request(response = {}, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(m_sim.messages().back().method, "POST");

    EXPECT_EQ(m_engine.Connect(2, kLocal, m_sim.port(), true), -1) << "only GET (1) and POST (3) exist";
}

TEST_F(HttpEngineTest, SlotsAreReusedByExactHostAndPortAndTakenOverInTurn)
{
    GatewaySim other;
    ASSERT_TRUE(other.start(kLocal, 0));
    struct Peer
    {
        std::string host;
        GatewaySim* sim;
    };
    // Five different host and port pairs over two servers; letter case makes a host different.
    const Peer a{kLocal, &m_sim}, b{kLocal, &other}, c{"localhost", &m_sim}, d{"localhost", &other},
        e{"LocalHost", &m_sim};

    auto exchange = [&](const Peer& p) {
        int slot = m_engine.Connect(HttpEngine::kMethodGet, p.host, p.sim->port(), true);
        HttpResponse response;
        EXPECT_TRUE(m_engine.Request(response, slot, "/", "", "")) << p.host;
        return std::make_pair(slot, p.sim->requests().back().remotePort);
    };

    auto [slotA, portA] = exchange(a);
    EXPECT_EQ(slotA, 0);
    auto [slotA2, portA2] = exchange(a);
    EXPECT_EQ(slotA2, 0);
    EXPECT_EQ(portA2, portA) << "same host and port: same connection";
    EXPECT_EQ(exchange(b).first, 1);
    EXPECT_EQ(exchange(c).first, 0) << "first take-over uses slot 0";
    EXPECT_EQ(exchange(d).first, 1);
    EXPECT_EQ(exchange(e).first, 0);
    EXPECT_TRUE(m_engine.isConnected(0));
    EXPECT_TRUE(m_engine.isConnected(1));

    auto [slotA3, portA3] = exchange(a);
    EXPECT_EQ(slotA3, 1);
    EXPECT_NE(portA3, portA) << "the connection to A was closed by the take-over";

    m_engine.CloseConnections(-1);
    EXPECT_FALSE(m_engine.isConnected(0));
    EXPECT_FALSE(m_engine.isConnected(1));
    HttpResponse response;
    EXPECT_FALSE(m_engine.Request(response, 0, "/", "", "")) << "a closed slot has no connection";
    EXPECT_EQ(m_engine.Connect(HttpEngine::kMethodGet, kLocal, m_sim.port(), true), 0)
        << "free slots are taken before any take-over";
}

// The engine opens no box itself (the scripted service would fail the test): it says what to tell the
// user, and whether to, and the caller's window layer shows it.
TEST_F(HttpEngineTest, UnreachableHostAsksForTheConnectionMessageUnlessQuiet)
{
    const int port = closedPort();
    int slot = m_engine.Connect(HttpEngine::kMethodPost, kLocal, port, true);
    ASSERT_GE(slot, 0);
    HttpResponse response;
    EXPECT_FALSE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(response.errorText, "Impossibile stabilire una connessione.");
    EXPECT_TRUE(response.tellUser);
    EXPECT_TRUE(m_engine.isConnected(slot)) << "a failed exchange leaves the slot for the caller to close";

    ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessDirect, "", 0, true));
    HttpResponse quiet;
    EXPECT_FALSE(m_engine.Request(quiet, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(quiet.errorText, "Impossibile stabilire una connessione.");
    EXPECT_FALSE(quiet.tellUser) << "quiet: no box";
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(HttpEngineTest, AnyStatusReturnsTheAnswerLineByLine)
{
    struct Case
    {
        int status;
        std::string sent;
        std::string body;
    };
    const Case cases[] = {
        {500, "<html>\n<body>Errore interno</body>\n</html>\n",
         "<html>\r\n<body>Errore interno</body>\r\n</html>\r\n"},
        {200, "uno\ndue\ntre", "uno\r\ndue\r\ntre\r\n"},
        {200, "uno\r\ndue\r\n", "uno\r\ndue\r\n"},
        {200, "\n\nfine", "\r\n\r\nfine\r\n"},
        {503, "", ""},
    };
    int slot = connect();
    int number = 0;
    for (const Case& c : cases)
        m_sim.setReply(++number, GatewaySim::Reply::custom(c.status, c.sent));
    for (const Case& c : cases) {
        HttpResponse response;
        ASSERT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm(), "")) << c.sent;
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.status, c.status);
    }
}

TEST_F(HttpEngineTest, ConnectionClosedInMidAnswerFailsAndTheSlotStaysUsable)
{
    m_sim.setReply(1, GatewaySim::Reply::closeMidAnswer());
    int slot = connect();
    HttpResponse response;
    EXPECT_FALSE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
    // The library's own text for the broken transfer.
    EXPECT_TRUE(response.tellUser);
    EXPECT_EQ(response.errorText.find("Impossibile"), std::string::npos)
        << "the gateway was reached: " << response.errorText;
    EXPECT_EQ(response.body, "") << "nothing of a broken answer is returned";

    ASSERT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(response.body, "OK\r\n");
}

// Answers that are not a gateway's answer: each fails or comes back empty, is told in the error box
// (the library's own words, never "cannot connect": the gateway was reached), and the slot keeps working.
TEST_F(HttpEngineTest, BrokenAnswersFailAndTheSlotStaysUsable)
{
    struct Case
    {
        const char* what;
        GatewaySim::Reply reply;
        bool answered; // true: an answer, empty
        std::string box;
    };
    const Case cases[] = {
        {"not HTTP", GatewaySim::Reply::notHttp(), false, ""},
        {"status line only", GatewaySim::Reply::statusLineOnly(), true, ""},
        {"headers without a body", GatewaySim::Reply::raw("HTTP/1.1 200 OK\r\n\r\n"), true, ""},
        {"endless", GatewaySim::Reply::endless(), false, "la risposta del gestore è troppo lunga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_sim.clear();
        m_sim.setReply(1, c.reply);
        const int slot = connect();
        HttpResponse response;
        const auto start = Clock::now();
        EXPECT_EQ(m_engine.Request(response, slot, kPage, gatewayForm(), ""), c.answered);
        EXPECT_LT(Clock::now() - start, 10s);
        EXPECT_EQ(response.body, "");
        EXPECT_EQ(response.tellUser, !c.answered);
        if (!c.answered)
            EXPECT_NE(Cp1252::toUtf8(response.errorText).find(c.box), std::string::npos)
                << response.errorText;
        EXPECT_EQ(response.errorText.find("Impossibile"), std::string::npos) << response.errorText;

        ASSERT_TRUE(m_engine.Request(response = {}, slot, kPage, gatewayForm(), ""));
        EXPECT_EQ(response.body, "OK\r\n");
        m_engine.Disconnect(slot);
    }
}

// Network failures are told in the interface's language, whatever libcurl says; the request log, for
// whoever looks into a failure, keeps libcurl's own words after the request they belong to.
TEST_F(HttpEngineTest, NetworkFailuresAreToldInItalianAndTheRequestLogKeepsTheLibrarysWords)
{
    test::TempDir dir;
    HttpEngineSettings settings;
    settings.debugLevel = [] { return 2; };
    settings.requestLogPath = dir.file("post.txt");
    m_engine.setSettings(settings);
    m_engine.setTimeouts(5000, 500);

    struct Case
    {
        const char* what;
        GatewaySim::Reply reply;
        std::string told;   // UTF-8
        std::string logged; // the start of libcurl's text
    };
    const Case cases[] = {
        {"connection closed without a word", GatewaySim::Reply::raw(""),
         "Il server non ha inviato alcuna risposta", "Empty reply from server"},
        {"answer cut short", GatewaySim::Reply::closeMidAnswer(),
         "La risposta del server è arrivata incompleta", "transfer closed with"},
        {"silence", GatewaySim::Reply::slow(3000), "Tempo scaduto: nessuna risposta dal server per 500 ms",
         "Operation timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_sim.clear();
        m_sim.setReply(1, c.reply);
        std::filesystem::remove(settings.requestLogPath);
        const int slot = connect();
        HttpResponse response;
        EXPECT_FALSE(m_engine.Request(response, slot, kPage, "a=1", ""));
        EXPECT_TRUE(response.tellUser);
        EXPECT_EQ(Cp1252::toUtf8(response.errorText), c.told) << "the text the queue's details show";
        const std::string log = test::readAll(settings.requestLogPath);
        EXPECT_NE(log.find("\t\t\t\t\tThe data is a=1\r\n\t\t\t\t\tThe error is " + c.logged),
                  std::string::npos)
            << log;
        m_engine.Disconnect(slot);
    }
}

// Every libcurl code reads in Italian: the ones the program meets from the table, any other as a
// numbered network error, never libcurl's English.
TEST(CurlErrorTextTest, EveryCodeHasAnItalianText)
{
    for (int code = 1; code < CURL_LAST; ++code) {
        const std::string text = CurlErrorText::Of(static_cast<CURLcode>(code));
        SCOPED_TRACE(curl_easy_strerror(static_cast<CURLcode>(code)));
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, curl_easy_strerror(static_cast<CURLcode>(code)));
    }
    EXPECT_EQ(CurlErrorText::Of(CURLE_GOT_NOTHING), "Il server non ha inviato alcuna risposta");
    EXPECT_EQ(CurlErrorText::Of(CURLE_RECV_ERROR), "Errore nella ricezione dei dati dalla rete");
    EXPECT_EQ(CurlErrorText::Of(CURLE_TOO_MANY_REDIRECTS), "Errore di rete (codice 47)");
}

TEST_F(HttpEngineTest, HostNameThatDoesNotResolveCannotConnect)
{
    const int slot = m_engine.Connect(HttpEngine::kMethodPost, "nessun-host.invalid", 80, true);
    ASSERT_GE(slot, 0);
    HttpResponse response;
    EXPECT_FALSE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(response.errorText, "Impossibile stabilire una connessione.");
    EXPECT_TRUE(response.tellUser);
}

TEST_F(HttpEngineTest, AnswerSlowerThanTheSilenceTimeFails)
{
    m_engine.setTimeouts(5000, 1000);
    m_sim.setReply(1, GatewaySim::Reply::slow(200));
    m_sim.setReply(2, GatewaySim::Reply::slow(5000));
    int slot = connect();
    HttpResponse response;
    ASSERT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm(), "")) << "within the time allowed";

    auto start = Clock::now();
    EXPECT_FALSE(m_engine.Request(response = {}, slot, kPage, gatewayForm(), ""));
    EXPECT_LT(Clock::now() - start, 3500ms);
    EXPECT_EQ(response.body, "");
    EXPECT_TRUE(response.tellUser);
    EXPECT_EQ(response.errorText.find("Impossibile"), std::string::npos)
        << "the gateway was reached: " << response.errorText;
}

TEST_F(HttpEngineTest, CloseConnectionsFromAnotherThreadEndsARequestAtOnce)
{
    m_sim.setReply(GatewaySim::Reply::slow(20000));
    int slot = connect();
    std::atomic<bool> result{true};
    std::atomic<bool> tellUser{true};
    auto request = std::async(std::launch::async, [&] {
        HttpResponse response;
        result = m_engine.Request(response, slot, kPage, gatewayForm(), "");
        tellUser = response.tellUser;
    });
    // The whole request is in: the engine now waits for the answer the gateway holds back.
    ASSERT_TRUE(m_sim.waitForMessages(1, 5000)) << "the request reached the gateway";

    auto start = Clock::now();
    m_engine.CloseConnections(-1);
    EXPECT_LT(Clock::now() - start, 2s) << "the close does not wait for the 20 s answer";
    ASSERT_EQ(request.wait_for(1s), std::future_status::ready) << "the request failed within a second";
    EXPECT_FALSE(result);
    EXPECT_FALSE(m_engine.isConnected(slot));
    EXPECT_FALSE(tellUser) << "a stopped request is not an error to report";

    // The engine is usable at once afterwards.
    m_sim.setReply(GatewaySim::Reply::normal());
    slot = connect();
    HttpResponse response;
    EXPECT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
}

namespace {

class ScriptedProxyPrompt : public ProxyCredentialsPrompt
{
public:
    struct Answer
    {
        bool retry;
        std::string user, password;
    };
    std::vector<Answer> answers;
    std::vector<std::string> asked;

    bool askCredentials(const std::string& proxy, std::string& user, std::string& password) override
    {
        asked.push_back(proxy);
        if (asked.size() > answers.size())
            return false;
        const Answer& a = answers[asked.size() - 1];
        user = a.user;
        password = a.password;
        return a.retry;
    }
};

} // namespace

TEST_F(HttpEngineTest, ProxyAskingForCredentialsIsRetriedWithThePromptsAnswer)
{
    GatewaySim proxy; // answers as the gateway itself once the credentials are right
    proxy.addAccount("mario", "segreto");
    proxy.requireProxyCredentials("utente", "chiave");
    ASSERT_TRUE(proxy.start(kLocal, 0));
    const std::string proxyName = kLocal + ":" + std::to_string(proxy.port());
    ScriptedProxyPrompt prompt;
    prompt.answers = {{true, "utente", "sbagliata"}, {true, "utente", "chiave"}};
    m_engine.setProxyCredentialsPrompt(&prompt);
    ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessProxy, kLocal, proxy.port(), false));
    EXPECT_EQ(m_engine.proxy(), proxyName);

    int slot = connect();
    HttpResponse response;
    ASSERT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(prompt.asked, (std::vector<std::string>{proxyName, proxyName}));
    EXPECT_EQ(response.body, "OK\r\n");
    EXPECT_EQ(proxy.requests().back().target, "http://" + kLocal + ":" + std::to_string(m_sim.port()) + kPage)
        << "the request went through the proxy";
    EXPECT_EQ(proxy.messages().size(), 1u);
    EXPECT_TRUE(m_sim.messages().empty());

    ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessDirect, "", 0, false));
    slot = connect();
    ASSERT_TRUE(m_engine.Request(response = {}, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(m_sim.messages().size(), 1u) << "direct now";

    // Giving up at the prompt fails the request without a message box.
    ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessProxy, kLocal, proxy.port(), false));
    m_engine.CloseAll();
    prompt.answers = {{false, "", ""}};
    prompt.asked.clear();
    slot = connect();
    EXPECT_FALSE(m_engine.Request(response = {}, slot, kPage, gatewayForm(), ""));
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(proxy.requests().back().status, 407);
    EXPECT_EQ(response.errorText, "Il server proxy richiede l'autenticazione")
        << "the queue's detail, in Italian";
    m_engine.setProxyCredentialsPrompt(nullptr);
    m_engine.CloseAll();
}

// Every change of the connection settings holds from the next request on, in either direction, whether
// the slot's connection was kept open or closed in between; an unchanged setting keeps the connection.
TEST_F(HttpEngineTest, ChangedConnectionSettingsHoldFromTheNextRequest)
{
    // The system's settings here: no proxy at all.
    test::ScopedEnv noHttpProxy("http_proxy", "");
    test::ScopedEnv noProxy("no_proxy", "*");
    GatewaySim proxy; // answers as the gateway itself: where a message lands tells the way it took
    proxy.addAccount("mario", "segreto");
    ASSERT_TRUE(proxy.start(kLocal, 0));

    struct Step
    {
        int access;
        bool viaProxy;
    };
    const Step steps[] = {{HttpEngine::kAccessProxy, true},      {HttpEngine::kAccessDirect, false},
                          {HttpEngine::kAccessProxy, true},      {HttpEngine::kAccessProxy, true},
                          {HttpEngine::kAccessPreconfig, false}, {HttpEngine::kAccessProxy, true},
                          {HttpEngine::kAccessPreconfig, false}};
    for (bool disconnect : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message()
                         << "access " << step.access << (disconnect ? ", closed" : ", kept"));
            ASSERT_TRUE(m_engine.Configure(step.access, kLocal, proxy.port(), false));
            const size_t direct = m_sim.messages().size();
            const size_t proxied = proxy.messages().size();
            const int slot = connect();
            HttpResponse response;
            ASSERT_TRUE(m_engine.Request(response, slot, kPage, gatewayForm(), ""));
            EXPECT_EQ(response.body, "OK\r\n");
            EXPECT_EQ(proxy.messages().size(), proxied + (step.viaProxy ? 1 : 0));
            EXPECT_EQ(m_sim.messages().size(), direct + (step.viaProxy ? 0 : 1));
            if (disconnect)
                m_engine.Disconnect(slot);
        }
    }
    m_engine.CloseAll();
}

TEST_F(HttpEngineTest, ConfigureKeepsTheModeWhenTheProxyIsMissing)
{
    ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessProxy, "proxy.example", 3128, false));
    EXPECT_FALSE(m_engine.Configure(HttpEngine::kAccessProxy, "", 8080, true));
    EXPECT_EQ(m_engine.accessType(), HttpEngine::kAccessProxy);
    EXPECT_EQ(m_engine.proxy(), "proxy.example:3128");
    EXPECT_TRUE(m_engine.quiet()) << "quiet is taken whatever else happens";
    EXPECT_FALSE(m_engine.Configure(2, "", 0, false));
    EXPECT_EQ(m_engine.accessType(), HttpEngine::kAccessProxy);
    EXPECT_TRUE(m_engine.Configure(HttpEngine::kAccessPreconfig, "ignored", 1, false));
    EXPECT_EQ(m_engine.proxy(), "");
}

TEST_F(HttpEngineTest, RequestLogAtDebugLevelTwoForOtherHostsWithSecretsMasked)
{
    test::TempDir dir;
    int level = 1;
    HttpEngineSettings settings;
    settings.debugLevel = [&] { return level; };
    settings.gatewayDomainMarker = "localhost";
    settings.requestLogPath = dir.file("post.txt");
    settings.secretValues = [] { return std::vector<std::string>{"la mia chiave"}; };
    m_engine.setSettings(settings);

    const std::string form = "ticket=0123abcd&operation=TEXT&data=Ciao&id=mario&password=segreto&Pwd=x&"
                             "codice=la+mia+chiave&rcpt=%2B39";
    HttpResponse response;
    int slot = connect(HttpEngine::kMethodPost);
    ASSERT_TRUE(m_engine.Request(response, slot, kPage, form, ""));
    EXPECT_FALSE(std::filesystem::exists(settings.requestLogPath)) << "debug level 1 logs nothing";

    level = 2;
    int gatewaySlot = connect(HttpEngine::kMethodPost, "LOCALHOST");
    ASSERT_TRUE(m_engine.Request(response, gatewaySlot, kPage, form, ""));
    EXPECT_FALSE(std::filesystem::exists(settings.requestLogPath)) << "the built-in gateway is never logged";

    ASSERT_TRUE(m_engine.Request(response, slot, kPage, form, ""));
    int getSlot = connect(HttpEngine::kMethodGet);
    ASSERT_TRUE(m_engine.Request(response, getSlot, "send", "a=1", ""));

    const std::string entry =
        "Send: I'm opening a connection with the address 127.0.0.1\r\n"
        "\t\t\t\t\tThe metod is POST\r\n"
        "\t\t\t\t\tThe page is /sms-gw/sendsmart\r\n"
        "\t\t\t\t\tThe data is ticket=***&operation=TEXT&data=Ciao&id=mario&password=***"
        "&Pwd=***&codice=***&rcpt=%2B39\r\n"
        "Send: I'm opening a connection with the address 127.0.0.1\r\n"
        "\t\t\t\t\tThe metod is GET\r\n"
        "\t\t\t\t\tThe page is send\r\n"
        "\t\t\t\t\tThe data is a=1\r\n";
    EXPECT_EQ(test::readAll(settings.requestLogPath), entry);
    EXPECT_EQ(m_sim.messages().back().form.find("***"), std::string::npos)
        << "the wire carries the real form";
}

// A secret is masked wherever it stands in a logged request, not only as a whole field value: inside a
// text, inside an encoded number, in the page, in every spelling a form may give it.
TEST_F(HttpEngineTest, RequestLogMasksSecretsInsideTextsAndUrls)
{
    test::TempDir dir;
    HttpEngineSettings settings;
    settings.debugLevel = [] { return 2; };
    settings.requestLogPath = dir.file("post.txt");
    settings.secretValues = [] { return std::vector<std::string>{"s3gr3ta p@ss&x=1"}; };
    m_engine.setSettings(settings);

    const std::string ticket = "0123456789abcdef0123456789abcdef";
    struct Case
    {
        int method;
        std::string page;
        std::string form;
        std::string logged; // the form as the log must show it
    };
    const Case cases[] = {
        // Upper-case escapes and '+' for a space, inside a text and inside a number.
        {HttpEngine::kMethodPost, kPage,
         "ticket=" + ticket +
             "&data=la+chiave+%C8+s3gr3ta+p%40ss%26x%3D1+ok&rcpt=%2B39s3gr3ta+p%40ss%26x%3D1",
         "ticket=***&data=la+chiave+%C8+***+ok&rcpt=%2B39***"},
        // Lower-case escapes, "%20" for a space, a raw copy, and the ticket repeated in the text.
        {HttpEngine::kMethodPost, kPage,
         "ticket=" + ticket + "&data=s3gr3ta%20p%40ss%26x%3d1,s3gr3ta p@ss&x=1,firma+" + ticket,
         "ticket=***&data=***,***,firma+***"},
        // Every character escaped, and the second secret this request brings (the record's password).
        {HttpEngine::kMethodPost, kPage,
         "a=%73%33%67%72%33%74%61%20%70%40%73%73%26%78%3d%31&b=altra+chiave%21", "a=***&b=***"},
        // A GET carries the form in the address, and the page may hold a secret too.
        {HttpEngine::kMethodGet, "/invia/s3gr3ta%20p%40ss%26x%3D1", "a=s3gr3ta+p%40ss%26x%3D1&b=1",
         "a=***&b=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::filesystem::remove(settings.requestLogPath);
        HttpResponse response;
        const int slot = connect(c.method);
        ASSERT_GE(slot, 0);
        ASSERT_TRUE(m_engine.Request(response, slot, c.page, c.form, "", {"altra chiave!"}));
        m_engine.Disconnect(slot);
        const std::string page = c.method == HttpEngine::kMethodGet ? "/invia/***" : c.page;
        EXPECT_EQ(test::readAll(settings.requestLogPath),
                  "Send: I'm opening a connection with the address 127.0.0.1\r\n"
                  "\t\t\t\t\tThe metod is " +
                      std::string(c.method == HttpEngine::kMethodGet ? "GET" : "POST") +
                      "\r\n"
                      "\t\t\t\t\tThe page is " +
                      page + "\r\n\t\t\t\t\tThe data is " + c.logged + "\r\n");
    }
}

TEST_F(HttpEngineTest, NewsSessionFetchesWithItsOwnAgent)
{
    test::TempDir site;
    std::filesystem::create_directories(site.file("marrownews"));
    test::writeAll(site.file("marrownews/010601.nws"), "Titolo\r\nprima riga\nseconda riga\n");
    m_sim.setSiteFolder(site.path());

    auto session = m_engine.GetNewsSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->agent, "QUILCheckForVersion");
    EXPECT_EQ(m_engine.GetNewsSession(), session) << "one news session until it is closed";

    const std::string base = "http://127.0.0.1:" + std::to_string(m_sim.port()) + "/marrownews/";
    HttpFetch found, missing;
    ASSERT_TRUE(m_engine.Fetch(*session, base + "010601.nws", found));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, "Titolo\r\nprima riga\nseconda riga\n");
    EXPECT_EQ(m_sim.requests().back().userAgent, "QUILCheckForVersion");
    ASSERT_TRUE(m_engine.Fetch(*session, base + "010602.nws", missing));
    EXPECT_EQ(missing.status, 404);

    HttpFetch unreachable;
    EXPECT_FALSE(
        m_engine.Fetch(*session, "http://127.0.0.1:" + std::to_string(closedPort()) + "/", unreachable));
    EXPECT_TRUE(m_boxes.shown().empty()) << "the news check is silent";

    m_engine.CloseNewsSession();
    EXPECT_NE(m_engine.GetNewsSession(), session);
}
