// The simulator's web SMS services over HTTPS, with certificates made for each test.

#include "GatewaySim.h"
#include "TestCertificates.h"

#include "RunningPhone.h"
#include "TempDir.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

using namespace quillon;

namespace {

// What a client got back from one request.
struct Answer
{
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string retryAfter; // the Retry-After header, empty when missing
    std::string error;      // libcurl's words when code is not CURLE_OK
};

struct Call
{
    std::string path;
    std::vector<std::string> headers;
    std::optional<std::string> body; // POST when given, GET otherwise
    std::string userPassword;        // Basic credentials, "login:password"
    bool chunked = false;            // the body without a length, in chunks
};

// An HTTPS client with libcurl's verification on, trusting only the authority it is given. One handle,
// so that requests share a kept-alive connection.
class HttpsClient
{
public:
    HttpsClient(std::string caFile, std::string base) : m_ca(std::move(caFile)), m_base(std::move(base)) {}
    ~HttpsClient() { curl_easy_cleanup(m_curl); }
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    Answer send(const Call& call)
    {
        Answer answer;
        char error[CURL_ERROR_SIZE] = {};
        curl_easy_reset(m_curl);
        const std::string url = m_base + call.path;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_ca.c_str());
        curl_easy_setopt(m_curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &HttpsClient::collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &HttpsClient::header);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &answer.retryAfter);
        if (!call.userPassword.empty()) {
            curl_easy_setopt(m_curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(m_curl, CURLOPT_USERPWD, call.userPassword.c_str());
        }
        curl_slist* headers = nullptr;
        for (const std::string& h : call.headers)
            headers = curl_slist_append(headers, h.c_str());
        std::string unsent;
        if (call.body && call.chunked) {
            unsent = *call.body;
            headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
            curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &HttpsClient::supply);
            curl_easy_setopt(m_curl, CURLOPT_READDATA, &unsent);
        } else if (call.body) {
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body->size()));
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, call.body->data());
        }
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
        answer.code = curl_easy_perform(m_curl);
        curl_slist_free_all(headers);
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &answer.status);
        answer.error = error;
        return answer;
    }

private:
    static size_t collect(char* data, size_t size, size_t count, void* body)
    {
        static_cast<std::string*>(body)->append(data, size * count);
        return size * count;
    }
    static size_t header(char* data, size_t size, size_t count, void* retryAfter)
    {
        const std::string line(data, size * count);
        if (line.rfind("Retry-After:", 0) == 0)
            *static_cast<std::string*>(retryAfter) = line.substr(13, line.find_first_of("\r\n") - 13);
        return size * count;
    }
    // A few bytes at a time, so that the body goes in several chunks.
    static size_t supply(char* buffer, size_t size, size_t count, void* unsent)
    {
        auto& rest = *static_cast<std::string*>(unsent);
        const size_t n = std::min({size * count, rest.size(), size_t{7}});
        std::copy_n(rest.data(), n, buffer);
        rest.erase(0, n);
        return n;
    }

    std::string m_ca;
    std::string m_base;
    CURL* m_curl = curl_easy_init();
};

const char* kJson = "Content-Type: application/json";
const char* kBearer = "Authorization: Bearer segreto";

class GatewaySimHttpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(TestCertificates::Make(m_certs.path(), TestCertificates::Kind::Good, &error)) << error;
        m_sim.addAccount("mario", "segreto");
        m_sim.addAccount("anna", "a:b");
        m_sim.setRecordFile(m_records.file("received.jsonl"));
        ASSERT_TRUE(m_sim.startTls(m_certs.file(TestCertificates::kServerCertFile),
                                   m_certs.file(TestCertificates::kServerKeyFile)))
            << m_sim.startError();
        EXPECT_EQ(m_sim.baseUrl(), "https://127.0.0.1:" + std::to_string(m_sim.port()));
        m_client.emplace(m_certs.file(TestCertificates::kCaFile), m_sim.baseUrl());
    }

    Answer send(const Call& call) { return m_client->send(call); }

    static Call form(const std::string& body, const std::string& userPassword = "mario:segreto")
    {
        return {GatewaySim::kFormPage, {}, body, userPassword};
    }
    static Call json(const std::string& body, const std::string& authorization = kBearer)
    {
        return {GatewaySim::kJsonPage, {kJson, authorization}, body};
    }
    static Call query(const std::string& query)
    {
        return {std::string(GatewaySim::kQueryPage) + "?" + query};
    }

    test::TempDir m_certs;
    test::TempDir m_records;
    GatewaySim m_sim;
    std::optional<HttpsClient> m_client;
};

} // namespace

TEST_F(GatewaySimHttpsTest, EachServiceAcceptsWithItsOwnCredentialsAndRequestsAreNumberedTogether)
{
    Answer a = send(form("to=%2B393471234567&text=caff%C3%A8+alle+10&from=Mario"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, R"({"status":"accepted","id":"F1"})");
    a = send(json(R"({"to":"+393471234567","text":"ciao","sender":"Quillon"})"));
    EXPECT_EQ(a.status, 201);
    EXPECT_EQ(a.body, R"({"id":"J2","status":"queued"})");
    a = send(query("user=mario&pass=segreto&to=%2B393471234567&text=ciao+a+tutti&from=Mario"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "OK Q3");
    const std::string ticket = GatewaySim::ticketFor("mario", "TEXT", "+393471234567", "", "ciao", "segreto");
    a = send({GatewaySim::kGatewayPage,
              {},
              "ticket=" + ticket + "&operation=TEXT&data=ciao&id=mario&rcpt=%2B393471234567"});
    EXPECT_EQ(a.body, "OK") << "the gateway page is served over HTTPS too";
    a = send(form("to=%2B393471234567&text=x", "anna:a:b"));
    EXPECT_EQ(a.body, R"({"status":"accepted","id":"F5"})")
        << "the password is everything after the first ':'";

    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 5u);
    const char* shapes[] = {"form", "json", "query", "gateway", "form"};
    const char* ids[] = {"F1", "J2", "Q3", "", "F5"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(messages[i].number, i + 1);
        EXPECT_EQ(messages[i].shape, shapes[i]);
        EXPECT_EQ(messages[i].id, ids[i]);
        EXPECT_TRUE(messages[i].ticketValid) << i;
        EXPECT_EQ(messages[i].remotePort, messages[0].remotePort) << "one kept-alive connection";
    }
    EXPECT_EQ(messages[0].field("text"), "caff\xc3\xa8 alle 10");
    EXPECT_EQ(messages[0].field("to"), "+393471234567");
    EXPECT_EQ(messages[1].field("sender"), "Quillon");
    EXPECT_EQ(messages[2].field("text"), "ciao a tutti");
    EXPECT_EQ(messages[2].field("from"), "Mario");
}

TEST_F(GatewaySimHttpsTest, RefusalsComeInEachServicesOwnForm)
{
    struct Case
    {
        const char* what;
        Call call;
        long status;
        std::string body;
        bool credentialsValid;
    };
    const std::string complete = "to=%2B393471234567&text=ciao";
    const Case cases[] = {
        {"form without credentials", form(complete, ""), 401,
         R"({"error":{"code":401,"message":"Credenziali non valide"}})", false},
        {"form, wrong password", form(complete, "mario:sbagliata"), 401,
         R"({"error":{"code":401,"message":"Credenziali non valide"}})", false},
        {"form, Basic that is not base64",
         {GatewaySim::kFormPage, {"Authorization: Basic ???"}, complete},
         401,
         R"({"error":{"code":401,"message":"Credenziali non valide"}})",
         false},
        {"form without to", form("text=ciao"), 400,
         R"({"error":{"code":400,"message":"Campo mancante: to"}})", true},
        {"form without text", form("to=%2B39347&text="), 400,
         R"({"error":{"code":400,"message":"Campo mancante: text"}})", true},
        {"json, wrong key", json(R"({"to":"+39347","text":"x"})", "Authorization: Bearer sbagliata"), 401,
         R"({"message":"Chiave non valida"})", false},
        {"json, a login's name as key", json(R"({"to":"+39347","text":"x"})", "Authorization: Bearer mario"),
         401, R"({"message":"Chiave non valida"})", false},
        {"json, Basic instead of Bearer",
         json(R"({"to":"+39347","text":"x"})", "Authorization: Basic segreto"), 401,
         R"({"message":"Chiave non valida"})", false},
        {"json cut short", json(R"({"to":"+39347","text":)"), 400, R"({"message":"JSON non valido"})", true},
        {"json not an object", json(R"(["+39347","x"])"), 400, R"({"message":"JSON non valido"})", true},
        {"json, empty body", json(""), 400, R"({"message":"JSON non valido"})", true},
        {"json, number that is no string", json(R"({"to":393471234567,"text":"x"})"), 400,
         R"({"message":"Campo mancante: to"})", true},
        {"json without text", json(R"({"to":"+39347"})"), 400, R"({"message":"Campo mancante: text"})", true},
        {"query, wrong password", query("user=mario&pass=no&to=%2B39347&text=x"), 200,
         "ERR credenziali errate", false},
        {"query, unknown user", query("user=luigi&pass=segreto&to=%2B39347&text=x"), 200,
         "ERR credenziali errate", false},
        {"query without to", query("user=mario&pass=segreto&text=x"), 200, "ERR parametro mancante: to",
         true},
        {"form page asked with GET",
         {GatewaySim::kFormPage},
         405,
         R"({"error":{"code":405,"message":"Errore 405"}})",
         false},
    };
    for (const Case& c : cases) {
        const Answer a = send(c.call);
        EXPECT_EQ(a.code, CURLE_OK) << c.what << ": " << a.error;
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.body, c.body) << c.what;
        const auto m = m_sim.messages().back();
        EXPECT_EQ(m.id, "") << c.what;
        EXPECT_EQ(m.ticketValid, c.credentialsValid) << c.what;
    }
    EXPECT_EQ(m_sim.messages().size(), std::size(cases)) << "each one counts as a message request";
}

TEST_F(GatewaySimHttpsTest, HeadersAndBodyAreKeptExactlyAsSent)
{
    // Quotes, a backslash, a line break, accents and the euro sign both as UTF-8 and as an escape.
    const std::string body = "{\"to\":\"+393471234567\",\"text\":\"Lui disse \\\"ciao\\\" \\\\ a\\ncapo: "
                             "caff\xc3\xa8 5\xe2\x82\xac e 6\\u20ac\",\"sender\":\"Quillon\"}";
    Call call = json(body);
    // Values the server library would decode or reorder: a percent escape, a plus, blanks around,
    // a name written twice in different cases.
    call.headers.insert(call.headers.end(), {"X-Firma:   a%41b+c  ", "X-Altro: 1", "x-firma: seconda"});
    ASSERT_EQ(send(call).status, 201);

    // The same body sent in chunks: framing gone, and the request after it on the connection still whole.
    call.chunked = true;
    ASSERT_EQ(send(call).status, 201);
    ASSERT_EQ(send(form("to=%2B39347&text=%E2%82%AC+%25+%2B")).status, 200);

    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 3u);
    for (int i : {0, 1}) {
        const GatewaySim::Message& m = messages[i];
        EXPECT_EQ(m.body, body) << i;
        EXPECT_EQ(m.field("text"),
                  "Lui disse \"ciao\" \\ a\ncapo: caff\xc3\xa8 5\xe2\x82\xac e 6\xe2\x82\xac");
        EXPECT_EQ(m.header("authorization"), "Bearer segreto");
        std::vector<std::pair<std::string, std::string>> ours;
        for (const auto& h : m.headers)
            if (h.first == "X-Firma" || h.first == "X-Altro" || h.first == "x-firma")
                ours.push_back(h);
        const std::vector<std::pair<std::string, std::string>> sent = {
            {"X-Firma", "a%41b+c"}, {"X-Altro", "1"}, {"x-firma", "seconda"}};
        EXPECT_EQ(ours, sent) << i;
    }
    EXPECT_EQ(messages[1].header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(messages[2].body, "to=%2B39347&text=%E2%82%AC+%25+%2B");
    EXPECT_EQ(messages[2].field("text"), "\xe2\x82\xac % +");
    EXPECT_EQ(messages[2].header("Authorization"), "Basic bWFyaW86c2VncmV0bw==");
}

TEST_F(GatewaySimHttpsTest, FaultForRequestNIsAnsweredInEachServicesOwnForm)
{
    struct Case
    {
        const char* what;
        GatewaySim::Reply reply;
        Call call;
        long status;
        std::string body;
        std::string retryAfter;
    };
    const std::string complete = "to=%2B39347&text=ciao";
    const std::string message = R"({"to":"+39347","text":"ciao"})";
    const std::string queried = "user=mario&pass=segreto&" + complete;
    const Case cases[] = {
        {"form, no credit", GatewaySim::Reply::error(402), form(complete), 402,
         R"({"error":{"code":402,"message":"Credito insufficiente"}})", ""},
        {"json, no credit", GatewaySim::Reply::error(402), json(message), 402,
         R"({"message":"Credito insufficiente"})", ""},
        {"query, no credit", GatewaySim::Reply::error(402), query(queried), 402, "ERR credito insufficiente",
         ""},
        {"json, later", GatewaySim::Reply::later(30), json(message), 429,
         "{\"message\":\"Troppe richieste, riprovare pi\xc3\xb9 tardi\"}", "30"},
        {"form, later", GatewaySim::Reply::later(2), form(complete), 429,
         "{\"error\":{\"code\":429,\"message\":\"Troppe richieste, riprovare pi\xc3\xb9 tardi\"}}", "2"},
        {"query, unavailable for a while", GatewaySim::Reply::later(5, 503), query(queried), 503,
         "ERR errore 503", "5"},
        {"json, internal error", GatewaySim::Reply::error(500), json(message), 500,
         R"({"message":"Errore interno del servizio"})", ""},
        {"query, credentials", GatewaySim::Reply::error(401), query(queried), 401,
         "ERR credenziali non valide", ""},
        {"form, another status", GatewaySim::Reply::error(418), form(complete), 418,
         R"({"error":{"code":418,"message":"Errore 418"}})", ""},
        {"json, refused", GatewaySim::Reply::refuse(), json(message), 400,
         R"({"message":"Messaggio rifiutato"})", ""},
        {"gateway page, later",
         GatewaySim::Reply::later(10),
         {GatewaySim::kGatewayPage, {}, "id=mario"},
         429,
         "<html><body><h1>429 Errore del server</h1><p>Riprovare piu' tardi.</p></body></html>\n",
         "10"},
    };
    int number = 0;
    for (const Case& c : cases) {
        m_sim.setReply(++number, c.reply);
        // A request between the faulty ones is answered as usual.
        m_sim.setReply(++number, GatewaySim::Reply::normal());
        const Answer a = send(c.call);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.body, c.body) << c.what;
        EXPECT_EQ(a.retryAfter, c.retryAfter) << c.what;
        EXPECT_EQ(m_sim.messages().back().id, "") << c.what;
        EXPECT_EQ(send(c.call).status / 100, 2) << c.what;
    }
}

TEST_F(GatewaySimHttpsTest, CloseInMidAnswerCutsTheServicesAnswerAfterTakingTheMessage)
{
    m_sim.setReply(2, GatewaySim::Reply::closeMidAnswer());
    m_sim.setReply(4, GatewaySim::Reply::closeMidAnswer());
    const std::string complete = "to=%2B39347&text=ciao";
    ASSERT_EQ(send(form(complete)).status, 200);
    Answer cut = send(form(complete));
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE) << cut.error;
    const std::string whole = R"({"status":"accepted","id":"F2"})";
    EXPECT_EQ(cut.body, whole.substr(0, whole.size() / 3)) << "a third of the answer";
    EXPECT_EQ(send(query("user=mario&pass=segreto&" + complete)).body, "OK Q3") << "a new connection works";
    cut = send(json(R"({"to":"+39347","text":"ciao"})"));
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE) << cut.error;

    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].id, "F2") << "the service took the message; only its answer was lost";
    EXPECT_EQ(messages[1].answer, whole);
    EXPECT_EQ(messages[3].id, "J4");
    EXPECT_NE(messages[2].remotePort, messages[1].remotePort);
}

TEST_F(GatewaySimHttpsTest, RecordHoldsNeitherPasswordsNorKeys)
{
    send(form("to=%2B39347&text=caff%C3%A8&password=segreto&token=segreto"));
    Call withKey = json(R"({"to":"+39347","text":"x","key":"segreto"})");
    withKey.headers.push_back("X-Api-Key: segreto");
    send(withKey);
    send(query("user=mario&pass=segreto&to=%2B39347&text=x"));
    send(json("{\"text\":\"segreto"));

    const std::string record = test::readAll(m_records.file("received.jsonl"));
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 4);
    EXPECT_EQ(record.find("segreto"), std::string::npos) << record;
    EXPECT_EQ(record.find("bWFyaW86c2VncmV0bw"), std::string::npos) << "nor Basic credentials";
    EXPECT_NE(record.find(R"(["Authorization","***"])"), std::string::npos);
    EXPECT_NE(record.find(R"(["pass","***"])"), std::string::npos);
    EXPECT_NE(record.find(R"(["user","mario"])"), std::string::npos) << "a login is no secret";
    EXPECT_NE(record.find("\"shape\":\"json\""), std::string::npos);
    EXPECT_NE(record.find("\"messageId\":\"F1\""), std::string::npos);
    EXPECT_NE(record.find("caff\xc3\xa8"), std::string::npos) << "texts in UTF-8";
}

TEST_F(GatewaySimHttpsTest, ClientThatDoesNotTrustTheAuthorityIsRefused)
{
    test::TempDir other;
    ASSERT_TRUE(TestCertificates::Make(other.path(), TestCertificates::Kind::Good));
    HttpsClient stranger(other.file(TestCertificates::kCaFile), m_sim.baseUrl());
    const Answer a = stranger.send(query("user=mario&pass=segreto&to=%2B39347&text=x"));
    EXPECT_EQ(a.code, CURLE_PEER_FAILED_VERIFICATION) << a.error;
    EXPECT_TRUE(m_sim.requests().empty()) << "nothing got past the handshake";
    EXPECT_EQ(send(query("user=mario&pass=segreto&to=%2B39347&text=x")).body, "OK Q1");
}

TEST(TestCertificatesTest, EachFaultyKindFailsVerificationForItsOwnReason)
{
    struct Case
    {
        TestCertificates::Kind kind;
        const char* host;
        CURLcode code;
        const char* reason; // in libcurl's error words
    };
    const Case cases[] = {
        {TestCertificates::Kind::Good, "127.0.0.1", CURLE_OK, ""},
        {TestCertificates::Kind::Good, "localhost", CURLE_OK, ""},
        {TestCertificates::Kind::Expired, "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION, "expired"},
        {TestCertificates::Kind::WrongName, "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION, "subject name"},
        {TestCertificates::Kind::WrongName, "localhost", CURLE_PEER_FAILED_VERIFICATION, "subject name"},
        {TestCertificates::Kind::SelfSigned, "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION, "self"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(static_cast<int>(c.kind)) + " " + c.host;
        test::TempDir dir;
        std::string error;
        ASSERT_TRUE(TestCertificates::Make(dir.path(), c.kind, &error)) << error;
        struct stat key
        {
        };
        ASSERT_EQ(::stat(dir.file(TestCertificates::kServerKeyFile).c_str(), &key), 0);
        EXPECT_EQ(key.st_mode & 0777, 0600u) << "the key is for its owner only";

        GatewaySim sim;
        sim.addAccount("mario", "segreto");
        ASSERT_TRUE(sim.startTls(dir.file(TestCertificates::kServerCertFile),
                                 dir.file(TestCertificates::kServerKeyFile)))
            << sim.startError();
        HttpsClient client(dir.file(TestCertificates::kCaFile),
                           std::string("https://") + c.host + ":" + std::to_string(sim.port()));
        const Answer a =
            client.send({std::string(GatewaySim::kQueryPage) + "?user=mario&pass=segreto&to=1&text=x"});
        EXPECT_EQ(a.code, c.code) << what << ": " << a.error;
        EXPECT_NE(a.error.find(c.reason), std::string::npos) << what << ": " << a.error;
        EXPECT_EQ(sim.messages().size(), c.code == CURLE_OK ? 1u : 0u) << what;
    }
}

TEST(TestCertificatesTest, MissingOrMismatchedFilesDoNotStart)
{
    test::TempDir a, b;
    ASSERT_TRUE(TestCertificates::Make(a.path(), TestCertificates::Kind::Good));
    ASSERT_TRUE(TestCertificates::Make(b.path(), TestCertificates::Kind::Good));
    GatewaySim sim;
    EXPECT_FALSE(sim.startTls(a.file("missing.pem"), a.file(TestCertificates::kServerKeyFile)));
    EXPECT_NE(sim.startError().find("certificate"), std::string::npos) << sim.startError();
    EXPECT_FALSE(
        sim.startTls(a.file(TestCertificates::kServerCertFile), b.file(TestCertificates::kServerKeyFile)));
    EXPECT_NE(sim.startError().find("key"), std::string::npos) << sim.startError();
    EXPECT_FALSE(sim.startTls("", ""));
    EXPECT_TRUE(
        sim.startTls(a.file(TestCertificates::kServerCertFile), a.file(TestCertificates::kServerKeyFile)));
}

// The program as the demo runs it: --make-cert writes the authority the client is then given.
TEST(GatewaySimProgram, MakeCertServesHttpsAndLaterAnswersWithRetryAfter)
{
    test::TempDir dir;
    test::RunningPhone program(GATEWAY_SIM_PROGRAM, {"--port", "0", "--make-cert", dir.file("certs"),
                                                     "--account", "mario=segreto", "--later", "1:7:503"});
    const std::string line = program.firstLine();
    const std::string lead = "gateway-sim listening on ";
    ASSERT_EQ(line.rfind(lead + "https://127.0.0.1:", 0), 0u) << line;
    const std::string url = line.substr(lead.size(), line.find(' ', lead.size()) - lead.size());
    HttpsClient client(dir.file("certs/ca.pem"), url);
    const Call call{std::string(GatewaySim::kQueryPage) + "?user=mario&pass=segreto&to=1&text=x"};
    Answer a = client.send(call);
    EXPECT_EQ(a.status, 503) << a.error;
    EXPECT_EQ(a.retryAfter, "7");
    EXPECT_EQ(client.send(call).body, "OK Q2");
}
