#include "common/Cp1252.h"
#include "gateway/HttpEngine.h"
#include "gateway/InstallationSettings.h"
#include "gateway/SendSmartProvider.h"
#include "message/SmsRecord.h"

#include "GatewaySim.h"
#include "ScopedEnv.h"
#include "ScriptedMessageBox.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

using test::readAll;
using test::TempDir;
using test::writeAll;

class SendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sim.addAccount("mario", "segreta");
        ASSERT_TRUE(m_sim.start());
        InstallationSettings settings;
        settings.gatewayHost = "127.0.0.1";
        settings.gatewayPort = m_sim.port();
        m_provider = SendSmartProvider::BuiltIn(settings);
        m_provider.SetAnswerFolder(m_answers.path() + "/");
        // Direct, and no error boxes: any box would still fail the test through the scripted service.
        m_engine.Configure(HttpEngine::kAccessDirect, "", 0, true);
    }

    void TearDown() override
    {
        m_boxes.verify();
        m_sim.stop();
    }

    // The message of the protocol's own example.
    static SmsRecord exampleMessage()
    {
        SmsRecord sms;
        sms.login = "mario";
        sms.password = "segreta";
        sms.recipient.intpref = "39";
        sms.recipient.oppref = "347";
        sms.recipient.numero = "1234567";
        sms.sender.nome = "Mario";
        sms.text = "Ciao a tutti";
        sms.header = "";
        sms.signature = "";
        return sms;
    }

    // Three parts of exactly 154 body characters behind a 6-character header of 160.
    static SmsRecord threePartMessage(uint32_t ordine)
    {
        SmsRecord sms = exampleMessage();
        sms.header = "(<subsms>/<nofsms>) ";
        sms.text = std::string(154, 'a') + std::string(154, 'b') + std::string(100, 'c');
        sms.recipient.ordine = ordine;
        return sms;
    }

    std::vector<std::string> answerFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_answers.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::ScriptedMessageBox m_boxes;
    TempDir m_answers;
    GatewaySim m_sim;
    HttpEngine m_engine;
    SendSmartProvider m_provider;
};

TEST_F(SendTest, ExampleMessageExactBodyAndTicket)
{
    ASSERT_TRUE(m_provider.Send(m_engine, exampleMessage(), 0));

    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 1u);
    const GatewaySim::Message& m = messages[0];
    EXPECT_EQ(m.method, "POST");
    EXPECT_EQ(m.target, "/sms-gw/sendsmart");
    EXPECT_EQ(m.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(m.userAgent, "Quillon 1.5");
    // MD5 of "marioTEXT+393471234567MarioCiao a tuttisegreta".
    EXPECT_EQ(m.form, "ticket=8ba51d60e74ce375d10e5593338b3fdc&operation=TEXT&data=Ciao+a+tutti&id=mario"
                      "&rcpt=%2B393471234567&from=Mario");
    EXPECT_TRUE(m.ticketValid);
    EXPECT_EQ(m.form.find("segreta"), std::string::npos);
    // The connection is given back when the send ends.
    EXPECT_FALSE(m_engine.isConnected(0));
    EXPECT_FALSE(m_engine.isConnected(1));
    EXPECT_TRUE(answerFiles().empty());
}

TEST_F(SendTest, FlashMessageSignsAndSendsTheFlashWord)
{
    SmsRecord sms = exampleMessage();
    sms.flash = true;
    ASSERT_TRUE(m_provider.Send(m_engine, sms, 0));
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].form, "ticket=acd3cb037499bd27cfee3ed348f24c47&operation=FLASH&data=Ciao+a+tutti"
                                "&id=mario&rcpt=%2B393471234567&from=Mario");
    EXPECT_TRUE(messages[0].ticketValid);
}

TEST_F(SendTest, PartOrderFollowsTheRecipientWithEachPartsOwnHeader)
{
    struct Case
    {
        uint32_t ordine;
        std::vector<std::string> expectedData;
    };
    const std::string a(154, 'a'), b(154, 'b'), c(100, 'c');
    const Case cases[] = {
        {0, {"(3/3) " + c, "(2/3) " + b, "(1/3) " + a}},
        {1, {"(1/3) " + a, "(2/3) " + b, "(3/3) " + c}},
    };
    for (const Case& cs : cases) {
        m_sim.clear();
        SmsRecord sms = threePartMessage(cs.ordine);
        ASSERT_TRUE(m_provider.Send(m_engine, sms, 0)) << "ordine " << cs.ordine;
        const auto messages = m_sim.messages();
        ASSERT_EQ(messages.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(messages[i].field("data"), cs.expectedData[i])
                << "ordine " << cs.ordine << " request " << i;
            EXPECT_TRUE(messages[i].ticketValid) << "request " << i;
            // One connection serves every part of the message.
            EXPECT_EQ(messages[i].remotePort, messages[0].remotePort);
        }
    }
}

TEST_F(SendTest, RefusedAnswersFailTheSend)
{
    // A refusal stops the message: the third part is never sent.
    m_sim.setReply(2, GatewaySim::Reply::refuse());
    SmsRecord three = threePartMessage(1);
    EXPECT_FALSE(m_provider.Send(m_engine, three, 0));
    EXPECT_EQ(m_sim.messages().size(), 2u);
    EXPECT_FALSE(m_engine.isConnected(0));
    EXPECT_FALSE(m_engine.isConnected(1));

    // The gateway checks the ticket: a wrong password is refused.
    m_sim.clear();
    SmsRecord wrong = exampleMessage();
    wrong.password = "sbagliata";
    EXPECT_FALSE(m_provider.Send(m_engine, wrong, 0));
    ASSERT_EQ(m_sim.messages().size(), 1u);
    EXPECT_FALSE(m_sim.messages()[0].ticketValid);

    // The marker is searched as it is, anywhere in the answer; the status is not looked at.
    // A refusal keeps the answer's first line with text as the reason.
    struct Case
    {
        int status;
        std::string answer;
        bool accepted;
        std::string reason;
    };
    const Case cases[] = {
        {200, "RESULT: OK", true, ""},
        {200, "ok", false, "ok"},
        {200, "\r\n  ERRORE: utente sconosciuto  \r\nriga due", false, "ERRORE: utente sconosciuto"},
        {200, "", false, "il gestore ha risposto senza confermare l'invio"},
        {500, "<p>OK</p>", true, ""},
        {500, "Internal error", false, "Internal error"},
        {200, std::string(300, 'x'), false, std::string(200, 'x') + "..."},
    };
    for (const Case& c : cases) {
        m_sim.setReply(GatewaySim::Reply::custom(c.status, c.answer));
        std::string reason;
        EXPECT_EQ(m_provider.Send(m_engine, exampleMessage(), 0, &reason), c.accepted) << c.answer;
        EXPECT_EQ(Cp1252::toUtf8(reason), c.reason) << c.answer;
    }
}

// The reason a message failed for lack of an answer is what the queue's details show: in Italian.
TEST_F(SendTest, AGatewayThatHangsUpFailsTheSendWithAnItalianReason)
{
    m_sim.setReply(1, GatewaySim::Reply::raw(""));
    std::string reason;
    EXPECT_FALSE(m_provider.Send(m_engine, exampleMessage(), 0, &reason));
    EXPECT_EQ(reason, "Il server non ha inviato alcuna risposta");
}

TEST_F(SendTest, NoPartsOrNoGatewayMeansFailure)
{
    // A header that leaves no room for any text: nothing is sent.
    SmsRecord sms = exampleMessage();
    sms.header = std::string(200, 'h');
    EXPECT_FALSE(m_provider.Send(m_engine, sms, 0));
    EXPECT_TRUE(m_sim.messages().empty());

    // A port that is bound but not listening refuses every connection.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    SendSmartProvider gone = m_provider;
    gone.port = ntohs(addr.sin_port);
    EXPECT_FALSE(gone.Send(m_engine, exampleMessage(), 0));
    ::close(sock);
    EXPECT_TRUE(m_sim.messages().empty());

    // Neither failure leaves anything behind that stops the next message.
    EXPECT_TRUE(m_provider.Send(m_engine, exampleMessage(), 0));
    EXPECT_EQ(m_sim.messages().size(), 1u);
}

TEST_F(SendTest, TextIsConvertedAndSignatureExpanded)
{
    SmsRecord sms = exampleMessage();
    sms.text = "\xE7 \xB0 \xE8";
    sms.recipient.nome = "Luigi";
    sms.signature = " <name>";
    ASSERT_TRUE(m_provider.Send(m_engine, sms, 0));
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].form.find("&data=c+o+%E8+Luigi&"), std::string::npos) << messages[0].form;
    EXPECT_TRUE(messages[0].ticketValid);
}

// A contact or a typed number that holds the password's placeholder must reach the gateway as those
// very characters, never as the password.
TEST_F(SendTest, ValuesHoldingThePasswordWordStayAsTheyAre)
{
    SmsRecord named = exampleMessage();
    named.recipient.nome = "<password>";
    named.header = "Ciao <name>, ";
    SmsRecord typed = exampleMessage();
    typed.recipient.intpref = "";
    typed.recipient.oppref = "";
    typed.recipient.numero = "<password>";
    typed.text = "<login> <password>";
    ASSERT_TRUE(m_provider.Send(m_engine, named, 0));
    ASSERT_TRUE(m_provider.Send(m_engine, typed, 0));

    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].field("data"), "Ciao <password>, Ciao a tutti");
    EXPECT_EQ(messages[1].field("rcpt"), "+<password>");
    EXPECT_EQ(messages[1].field("data"), "<login> <password>");
    for (const GatewaySim::Message& m : messages) {
        EXPECT_TRUE(m.ticketValid);
        EXPECT_EQ(m.field("id"), "mario");
        EXPECT_EQ(m.form.find("segreta"), std::string::npos) << m.form;
    }
}

TEST_F(SendTest, PartPauseSeparatesTheParts)
{
    m_provider.partPause = 150;
    SmsRecord sms = threePartMessage(1);
    ASSERT_TRUE(m_provider.Send(m_engine, sms, 0));
    const auto messages = m_sim.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_GE(messages[1].receivedMs - messages[0].receivedMs, 150);
    EXPECT_GE(messages[2].receivedMs - messages[1].receivedMs, 150);
}

TEST_F(SendTest, DebugAnswersAreKeptWithoutFollowingLinks)
{
    m_provider.SetTickSource([] { return 42; });
    // Someone planted a link where the first answer would go.
    TempDir elsewhere;
    const std::string target = elsewhere.file("victim.txt");
    writeAll(target, "precious");
    ASSERT_EQ(::symlink(target.c_str(), (m_answers.path() + "/Marrowby42.html").c_str()), 0);

    m_sim.setReply(3, GatewaySim::Reply::custom(200, "NO CREDIT"));
    SmsRecord sms = threePartMessage(1);
    EXPECT_FALSE(m_provider.Send(m_engine, sms, 1));

    EXPECT_EQ(readAll(target), "precious");
    EXPECT_EQ(answerFiles(), (std::vector<std::string>{"Marrowby42.html", "Marrowby43.html",
                                                       "Marrowby44.html", "Marrowby45.html"}));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat((m_answers.path() + "/Marrowby42.html").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Each file holds exactly one answer, accepted or refused.
    EXPECT_EQ(readAll(m_answers.path() + "/Marrowby43.html"), "OK\r\n");
    EXPECT_EQ(readAll(m_answers.path() + "/Marrowby44.html"), "OK\r\n");
    EXPECT_EQ(readAll(m_answers.path() + "/Marrowby45.html"), "NO CREDIT\r\n");
}

// A gateway that echoes the request in its answer must not leave the password or the ticket in the kept
// answer, in whatever spelling it echoes them.
TEST_F(SendTest, DebugAnswersHideThePasswordAndTheTicket)
{
    m_provider.SetTickSource([] { return 7; });
    SmsRecord sms = exampleMessage();
    sms.password = "s3gr3ta p@ss&x=1";
    const std::string ticket = SendSmartProvider::Ticket(sms, "TEXT", "Ciao a tutti");
    m_sim.setReply(GatewaySim::Reply::custom(
        200, "ERRORE\npwd=s3gr3ta p@ss&x=1 (s3gr3ta+p%40ss%26x%3d1)\nticket=" + ticket + " OK?"));
    ASSERT_TRUE(m_provider.Send(m_engine, sms, 1));
    EXPECT_EQ(readAll(m_answers.path() + "/Marrowby7.html"), "ERRORE\r\npwd=*** (***)\r\nticket=*** OK?\r\n");
}

TEST_F(SendTest, DebugAnswersGoToThePrivateTemporaryFolder)
{
    TempDir tmp;
    m_provider.SetAnswerFolder("");
    bool sent = false;
    {
        const test::ScopedEnv tmpHere("TMPDIR", tmp.path());
        sent = m_provider.Send(m_engine, exampleMessage(), 1);
    }
    ASSERT_TRUE(sent);

    const std::string folder = tmp.path() + "/quillon-" + std::to_string(::getuid());
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("Marrowby"));
    EXPECT_TRUE(names[0].ends_with(".html"));
    EXPECT_EQ(readAll(folder + "/" + names[0]), "OK\r\n");
}

} // namespace
} // namespace quillon
