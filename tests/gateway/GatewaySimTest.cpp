#include "GatewaySim.h"

#include "gateway/HttpEngine.h"

#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillon;

namespace {

class GatewaySimTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Configure(HttpEngine::kAccessDirect, "", 0, true)); }

    // Posts a form to the gateway page; returns the answer's body.
    std::string post(const std::string& form)
    {
        // The simulator must be started before this runs, because its port is read here.
        int slot = m_engine.Connect(HttpEngine::kMethodPost, "127.0.0.1", m_sim.port(), true);
        HttpResponse response;
        EXPECT_TRUE(m_engine.Request(response, slot, GatewaySim::kGatewayPage, form, ""));
        return response.body;
    }

    static std::string form(const std::string& login, const std::string& password,
                            const std::string& op = "TEXT")
    {
        // "caffè" in Windows-1252 travels as caff%E8.
        const std::string text = "caff\xe8 alle 10";
        // The ticket is computed over the plain text and number, while the form carries them
        // encoded. The number's "+" travels as %2B, since a bare "+" would be read as a space.
        return "ticket=" + GatewaySim::ticketFor(login, op, "+393471234567", "Mario Rossi", text, password) +
               "&operation=" + op + "&data=caff%E8+alle+10&id=" + login +
               "&rcpt=%2B393471234567&from=Mario+Rossi";
    }

    // Members are destroyed in reverse order, so the engine goes before the simulator it talks to.
    test::ScriptedMessageBox m_boxes;
    GatewaySim m_sim;
    HttpEngine m_engine;
};

} // namespace

TEST_F(GatewaySimTest, ChecksEveryTicketAgainstItsAccounts)
{
    test::TempDir dir;
    test::writeAll(dir.file("accounts"), "# login=password\r\nmario=segreto\r\n\r\nanna=a=b\n");
    ASSERT_TRUE(m_sim.loadAccounts(dir.file("accounts")));
    m_sim.setRecordFile(dir.file("received.jsonl"));
    ASSERT_TRUE(m_sim.start());

    EXPECT_EQ(post(form("mario", "segreto")), "OK\r\n");
    EXPECT_EQ(post(form("mario", "segreto", "FLASH")), "OK\r\n");
    EXPECT_EQ(post(form("anna", "a=b")), "OK\r\n") << "the password is everything after the first '='";
    EXPECT_EQ(post(form("mario", "sbagliata")), "ERRORE: ticket non valido\r\n");
    EXPECT_EQ(post(form("luigi", "segreto")), "ERRORE: utente sconosciuto\r\n");
    EXPECT_EQ(post("id=mario&data=x"), "ERRORE: richiesta incompleta\r\n");

    auto messages = m_sim.messages();
    // The three refused posts are listed too, so index 3 is the one with the wrong password.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].number, 1);
    EXPECT_EQ(messages[0].field("data"), "caff\xe8 alle 10");
    EXPECT_EQ(messages[0].field("from"), "Mario Rossi");
    EXPECT_TRUE(messages[0].ticketValid);
    EXPECT_FALSE(messages[3].ticketValid);

    const std::string record = test::readAll(dir.file("received.jsonl"));
    // One line per message, refused ones included.
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 6);
    EXPECT_NE(record.find("{\"n\":1,"), std::string::npos);
    EXPECT_NE(record.find("\"data\":\"caff\xc3\xa8 alle 10\""), std::string::npos) << "records are UTF-8";
    EXPECT_NE(record.find("\"ticketValid\":false"), std::string::npos);
    EXPECT_EQ(record.find("segreto"), std::string::npos) << "no password in the record";
}

TEST_F(GatewaySimTest, FaultsCanBeAskedForOneRequestOrForAll)
{
    m_sim.addAccount("mario", "segreto");
    // Reply numbers count requests from 1 and hold for that request alone, so the fourth post is
    // answered normally again. The call without a number, further down, holds for the requests
    // that follow it.
    m_sim.setReply(2, GatewaySim::Reply::refuse());
    m_sim.setReply(3, GatewaySim::Reply::custom(500, "<h1>Errore</h1>"));
    ASSERT_TRUE(m_sim.start());

    EXPECT_EQ(post(form("mario", "segreto")), "OK\r\n");
    EXPECT_EQ(post(form("mario", "segreto")), "ERRORE: messaggio rifiutato\r\n");
    // The closing CR LF is added by the engine, which ends each answer line that way.
    EXPECT_EQ(post(form("mario", "segreto")), "<h1>Errore</h1>\r\n");
    EXPECT_EQ(post(form("mario", "segreto")), "OK\r\n");
    m_sim.setReply(GatewaySim::Reply::refuse());
    EXPECT_EQ(post(form("mario", "segreto")), "ERRORE: messaggio rifiutato\r\n");
    EXPECT_EQ(m_sim.messages()[2].status, 500);
}

TEST_F(GatewaySimTest, ServesNewsFilesAndTheHomePageFromItsFolder)
{
    test::TempDir site;
    std::filesystem::create_directories(site.file("marrownews"));
    test::writeAll(site.file("marrownews/010601.nws"), "Novit\xe0\nNuova versione\n");
    test::writeAll(site.file("secret.txt"), "riservato");
    m_sim.setSiteFolder(site.path());
    ASSERT_TRUE(m_sim.start());

    auto session = m_engine.GetNewsSession();
    const std::string base = "http://127.0.0.1:" + std::to_string(m_sim.port());
    struct Case
    {
        std::string path;
        int status;
    };
    // "/" answers 200 although no page was written for it. The escaped "..%2f" must not lead out
    // of the news folder, and a file next to that folder is not served either.
    const Case cases[] = {
        {"/marrownews/010601.nws", 200},
        {"/marrownews/010602.nws", 404},
        {"/", 200},
        {"/marrownews/..%2fsecret.txt", 404},
        {"/secret.txt", 404},
    };
    for (const Case& c : cases) {
        HttpFetch fetch;
        // A 404 still counts as a completed fetch, so success and status are checked apart.
        ASSERT_TRUE(m_engine.Fetch(*session, base + c.path, fetch)) << c.path;
        EXPECT_EQ(fetch.status, c.status) << c.path;
        EXPECT_EQ(fetch.body.find("riservato"), std::string::npos) << c.path;
    }
    HttpFetch news;
    ASSERT_TRUE(m_engine.Fetch(*session, base + "/marrownews/010601.nws", news));
    EXPECT_EQ(news.body, "Novit\xe0\nNuova versione\n");
}

TEST(GatewaySimLifecycle, StopRightAfterStartNeverHangs)
{
    // A clash between starting and stopping would show only now and then, hence the hundred
    // rounds.
    for (int i = 0; i < 100; ++i) {
        GatewaySim sim;
        ASSERT_TRUE(sim.start());
        sim.stop();
    }
}
