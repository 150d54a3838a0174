#include "FakePhone.h"
#include "TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;

namespace {

const std::string kOk = "\r\nOK\r\n";
const std::string kPrompt = "\r\n> ";

std::string Line(const std::string& text)
{
    return "\r\n" + text + "\r\n";
}

std::string Sent(int reference)
{
    return Line("+CMGS: " + std::to_string(reference)) + kOk;
}

// "hellohello" to +46708251358 (Lars Pettersson's example), 23 octets after the service centre field,
// without and with a status report asked for (TP-SRR).
const std::string kHello = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
const std::string kHelloReport = "0031000B916407281553F80000AA0AE8329BFD4697D9EC37";
// Made with python-gammu's EncodeSMS and EncodePDU: "Ciao " + "mondo!" to +393471234567 in two parts
// (reference 2A, status reports asked), "Già " + "fatto" in UCS-2 (reference 07).
const std::string kCiao1 = "018171000C919343173254760000AA0C0500032A020186E9F01B04";
const std::string kCiao2 = "018171000C919343173254760000AA0D0500032A0202DA6F37F91D02";
const std::string kGia1 = "018151000C919343173254760008AA0E0500030702010047006900E00020";
const std::string kGia2 = "018151000C919343173254760008AA100500030702020066006100740074006F";

// The phone with a clock of the test's own: every byte comes at a moment counted from the start.
class Modem : public ::testing::Test
{
protected:
    using Clock = FakePhone::Clock;

    void Load(const std::string& script)
    {
        std::string error;
        ASSERT_TRUE(m_phone.LoadScript(script, error)) << error;
    }
    Clock::time_point At(int ms) const { return m_start + std::chrono::milliseconds(ms); }
    // Bytes sent at a moment; what the phone sends back by then.
    std::string Send(const std::string& bytes, int ms = 0) { return m_phone.Receive(bytes, At(ms)); }
    std::string Due(int ms) { return m_phone.TakeDue(At(ms)); }
    // AT+CMGS with its prompt, then the PDU and Ctrl-Z: what answers the PDU.
    std::string SendPart(const std::string& hex, int ms = 0)
    {
        EXPECT_EQ(
            Send("AT+CMGS=" + std::to_string(hex.size() / 2 - 1 - std::stoi(hex.substr(0, 2), nullptr, 16)) +
                     "\r",
                 ms),
            kPrompt);
        return Send(hex + "\x1A", ms);
    }

    FakePhone m_phone;
    Clock::time_point m_start = Clock::now();
};

struct Exchange
{
    const char* name;
    const char* script;
    std::vector<std::pair<std::string, std::string>> steps; // bytes sent, exact bytes back
};

const Exchange kExchanges[] = {
    {"a ready SIM on a registered phone",
     "",
     {{"AT\r", kOk},
      {"AT+CMEE=1\r", kOk},
      {"AT+CMEE?\r", Line("+CMEE: 1") + kOk},
      {"AT+CPIN?\r", Line("+CPIN: READY") + kOk},
      {"AT+CPIN=\"1234\"\r", Line("+CME ERROR: 3")},
      {"AT+CREG?\r", Line("+CREG: 0,1") + kOk},
      {"AT+CEREG?\r", Line("+CEREG: 0,1") + kOk},
      {"AT+CREG=2\r", kOk},
      {"AT+CREG?\r", Line("+CREG: 2,1,\"00A1\",\"1B2C\"") + kOk},
      {"AT+COPS?\r", Line("+COPS: 0,0,\"Fake Net\"") + kOk},
      {"AT+CSQ\r", Line("+CSQ: 20,99") + kOk},
      {"AT+CSCA?\r", Line("+CSCA: \"+393492000200\",145") + kOk},
      {"AT+CMGF=0\r", kOk},
      {"AT+CMGF?\r", Line("+CMGF: 0") + kOk},
      {"AT+CMGF=2\r", Line("ERROR")},
      {"AT+CNMI=2,1,0,1,0\r", kOk},
      {"AT+CNMI?\r", Line("+CNMI: 2,1,0,1,0") + kOk},
      {"AT+CNMI=,,,3\r", Line("+CMS ERROR: 303")},
      {"AT+CMGR=1\r", Line("+CMS ERROR: 321")},
      {"AT+CMGD=1\r", Line("+CMS ERROR: 321")},
      {"AT+CMGL=4\r", kOk},
      {"AT+CPMS?\r", Line("+CPMS: \"SR\",0,20,\"SM\",0,20,\"SM\",0,20") + kOk},
      {"AT+CMGS=0\r", Line("+CMS ERROR: 304")},
      {"AT+CMGS=\"+393471234567\"\r", Line("+CMS ERROR: 304")}}},
    {"a SIM asking for its PIN",
     "pin=1234\n",
     {{"AT+CPIN?\r", Line("+CPIN: SIM PIN") + kOk},
      {"AT+CREG?\r", Line("+CREG: 0,0") + kOk},
      {"AT+COPS?\r", Line("+COPS: 0") + kOk},
      {"AT+CSCA?\r", Line("+CMS ERROR: 311")},
      {"AT+CMGS=23\r", Line("+CMS ERROR: 311")},
      {"AT+CPBR=1,9\r", Line("+CME ERROR: 11")},
      {"AT+CPIN=\"1111\"\r", Line("+CME ERROR: 16")},
      {"AT+CPIN?\r", Line("+CPIN: SIM PIN") + kOk},
      {"AT+CPIN=\"1234\"\r", kOk},
      {"AT+CPIN?\r", Line("+CPIN: READY") + kOk},
      {"AT+CREG?\r", Line("+CREG: 0,1") + kOk}}},
    {"three wrong PINs block the SIM",
     "pin=1234\n",
     {{"AT+CPIN=0000\r", Line("+CME ERROR: 16")},
      {"AT+CPIN=\"0000\"\r", Line("+CME ERROR: 16")},
      {"AT+CPIN=\"0000\"\r", Line("+CME ERROR: 16")},
      {"AT+CPIN?\r", Line("+CPIN: SIM PUK") + kOk},
      {"AT+CPIN=\"1234\"\r", Line("+CME ERROR: 12")},
      {"AT+CMGS=23\r", Line("+CMS ERROR: 316")}}},
    {"errors plain, as numbers, in words",
     "pin=1234\ncmee=0\n",
     {{"AT+CPIN=\"9\"\r", Line("ERROR")},
      {"AT+CMEE=2\r", kOk},
      {"AT+CPIN=\"9\"\r", Line("+CME ERROR: incorrect password")},
      {"AT+CMEE=1\r", kOk},
      {"AT+CPIN=\"9\"\r", Line("+CME ERROR: 16")},
      {"AT+CMEE=3\r", Line("ERROR")}}},
    {"no SIM",
     "sim=missing\n",
     {{"AT+CPIN?\r", Line("+CME ERROR: 10")}, {"AT+CMGS=23\r", Line("+CMS ERROR: 310")}}},
    {"registered after two asks",
     "registration=roaming after 2 asks\noperator=I TIM\nsignal=9,3\n",
     {{"AT+COPS?\r", Line("+COPS: 0") + kOk},
      {"AT+CREG?\r", Line("+CREG: 0,2") + kOk},
      {"AT+CEREG?\r", Line("+CEREG: 0,2") + kOk},
      {"AT+CREG?\r", Line("+CREG: 0,5") + kOk},
      {"AT+COPS?\r", Line("+COPS: 0,0,\"I TIM\"") + kOk},
      {"AT+CSQ\r", Line("+CSQ: 9,3") + kOk}}},
    {"registration denied", "registration=denied\n", {{"AT+CREG?\r", Line("+CREG: 0,3") + kOk}}},
    {"a 2G modem",
     "lte=off\n",
     {{"AT+CEREG?\r", Line("ERROR")},
      {"AT+CEREG=1\r", Line("ERROR")},
      {"AT+CREG?\r", Line("+CREG: 0,1") + kOk}}},
    {"an LTE-only modem",
     "lte=only\n",
     {{"AT+CREG?\r", Line("+CREG: 0,0") + kOk}, {"AT+CEREG?\r", Line("+CEREG: 0,1") + kOk}}},
    {"service centre unknown, then set",
     "service-centre=none\n",
     {{"AT+CSCA?\r", Line("+CSCA: \"\",129") + kOk},
      {"AT+CSCA=\"+393350000000\",145\r", kOk},
      {"AT+CSCA?\r", Line("+CSCA: \"+393350000000\",145") + kOk}}},
    {"echo as a modem does it",
     "echo=ate\n",
     {{"ATE0\r", "ATE0\r" + kOk}, {"AT\r", kOk}, {"ATE1\r", kOk}, {"AT\r", "AT\r" + kOk}}},
    {"an echoing phone echoes the PDU too",
     "echo=on\n",
     {{"AT+CMGS=23\r", "AT+CMGS=23\r" + kPrompt}, {kHello + "\x1A", kHello + Sent(0)}}},
};

} // namespace

TEST(ModemAnswers, ScriptedExchanges)
{
    for (const Exchange& e : kExchanges) {
        SCOPED_TRACE(e.name);
        FakePhone phone;
        std::string error;
        ASSERT_TRUE(phone.LoadScript(e.script, error)) << error;
        for (const auto& [bytes, answer] : e.steps) {
            SCOPED_TRACE(bytes);
            EXPECT_EQ(phone.Receive(bytes), answer);
        }
    }
}

TEST_F(Modem, TakesPartsAndAnswersTheirReferences)
{
    Load("reference=254\n");
    EXPECT_EQ(SendPart(kHello), Sent(254));
    EXPECT_EQ(SendPart(kHelloReport), Sent(255));
    // Commands and the prompt's bytes come in any chunks.
    EXPECT_EQ(Send("AT+CMG"), "");
    EXPECT_EQ(Send("S=23\r"), kPrompt);
    EXPECT_EQ(Send(kHello.substr(0, 9)), "");
    EXPECT_EQ(Send("\r\n" + kHello.substr(9) + "\x1A"), Sent(0));

    const auto& parts = m_phone.Parts();
    ASSERT_EQ(parts.size(), 3u);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].index, int(i) + 1);
        EXPECT_EQ(parts[i].number, "+46708251358");
        EXPECT_EQ(parts[i].text, "hellohello");
        EXPECT_EQ(parts[i].hex, i == 1 ? kHelloReport : kHello);
    }
    EXPECT_EQ(parts[0].reference, 254);
    EXPECT_EQ(parts[2].reference, 0);
    EXPECT_TRUE(parts[1].statusReport);
    ASSERT_EQ(m_phone.Messages().size(), 3u);
    EXPECT_TRUE(m_phone.Messages()[0].complete);
    EXPECT_TRUE(m_phone.Refusals().empty());
}

TEST_F(Modem, RefusesWhatCannotGo)
{
    Load("refuse part 3=38\nrefuse part 5=silent\n");
    // A length that is not the TPDU's, and a PDU that is no PDU: the modem's own refusal.
    EXPECT_EQ(Send("AT+CMGS=22\r"), kPrompt);
    EXPECT_EQ(Send(kHello + "\x1A"), Line("+CMS ERROR: 304"));
    EXPECT_EQ(Send("AT+CMGS=5\r"), kPrompt);
    EXPECT_EQ(Send("0011ZZ\x1A"), Line("+CMS ERROR: 304"));
    // The network's, as the script says; a refused part gets no reference.
    EXPECT_EQ(SendPart(kHello), Line("+CMS ERROR: 38"));
    EXPECT_EQ(SendPart(kHello), Sent(0));
    EXPECT_EQ(SendPart(kHello), "");
    EXPECT_EQ(Send("AT\r"), kOk);
    EXPECT_EQ(SendPart(kHello), Sent(1));

    ASSERT_EQ(m_phone.Parts().size(), 2u);
    EXPECT_EQ(m_phone.Parts()[0].index, 4);
    EXPECT_EQ(m_phone.Parts()[1].index, 6);
    const std::vector<std::string> refusals = {
        "part 1: +CMS ERROR: 304: AT+CMGS=22 but the TPDU has 23 octets",
        "part 2: +CMS ERROR: 304: the PDU is not hex",
        "part 3: +CMS ERROR: 38: refused, as the script says",
        "part 5: no answer: no answer, as the script says",
    };
    EXPECT_EQ(m_phone.Refusals(), refusals);
}

TEST_F(Modem, NotRegisteredMeansNoService)
{
    Load("registration=searching\n");
    EXPECT_EQ(SendPart(kHello), Line("+CMS ERROR: 331"));
    EXPECT_TRUE(m_phone.Parts().empty());
}

TEST_F(Modem, EscapeCancelsAtThePrompt)
{
    EXPECT_EQ(Send("AT+CMGS=23\r"), kPrompt);
    EXPECT_EQ(Send(kHello.substr(0, 20) + "\x1B"), kOk);
    EXPECT_EQ(m_phone.Cancels(), 1);
    EXPECT_TRUE(m_phone.Parts().empty());
    // A cancelled part is not handed over: the next one is part 1.
    EXPECT_EQ(SendPart(kHello), Sent(0));
    ASSERT_EQ(m_phone.Parts().size(), 1u);
    EXPECT_EQ(m_phone.Parts()[0].index, 1);

    Load("cancel-answer=none\n");
    EXPECT_EQ(Send("AT+CMGS=23\r"), kPrompt);
    EXPECT_EQ(Send("\x1B"), "");
    EXPECT_EQ(Send("AT\r"), kOk);
}

TEST_F(Modem, ConcatenatedPartsMakeOneMessage)
{
    // Out of order, then a part seen again: the second copy starts a message of its own.
    EXPECT_EQ(SendPart(kCiao2), Sent(0));
    EXPECT_EQ(m_phone.Messages().size(), 1u);
    EXPECT_FALSE(m_phone.Messages()[0].complete);
    EXPECT_EQ(SendPart(kGia1), Sent(1));
    EXPECT_EQ(SendPart(kCiao1), Sent(2));
    EXPECT_EQ(SendPart(kGia2), Sent(3));
    EXPECT_EQ(SendPart(kCiao1), Sent(4));

    const auto& messages = m_phone.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Ciao mondo!");
    EXPECT_EQ(messages[0].number, "+393471234567");
    EXPECT_EQ(messages[0].partCount, 2);
    EXPECT_EQ(messages[0].concatReference, 0x2A);
    EXPECT_TRUE(messages[0].complete);
    EXPECT_TRUE(messages[0].statusReport);
    EXPECT_EQ(messages[0].alphabet, ReceivedPart::Alphabet::Gsm7);
    EXPECT_EQ(messages[0].validityMinutes, 4 * 24 * 60);
    ASSERT_EQ(messages[0].parts.size(), 2u);
    EXPECT_EQ(messages[0].parts[0].hex, kCiao1);
    EXPECT_EQ(messages[0].parts[0].reference, 2);
    EXPECT_EQ(messages[0].parts[1].reference, 0);

    EXPECT_EQ(messages[1].text, "Già fatto");
    EXPECT_EQ(messages[1].alphabet, ReceivedPart::Alphabet::Ucs2);
    EXPECT_FALSE(messages[1].statusReport);
    EXPECT_TRUE(messages[1].complete);

    EXPECT_EQ(messages[2].text, "Ciao ");
    EXPECT_FALSE(messages[2].complete);
}

TEST_F(Modem, TextModeTakesTextALineAtATime)
{
    EXPECT_EQ(Send("AT+CMGF=1\r"), kOk);
    EXPECT_EQ(Send("AT+CSMP=49,167,0,0\r"), kOk);
    EXPECT_EQ(Send("AT+CNMI=2,1,0,1,0\r"), kOk);
    EXPECT_EQ(Send("AT+CMGS=\"3471234567\",145\r"), kPrompt);
    EXPECT_EQ(Send("Ciao\r"), kPrompt);
    const std::string answer = Send("\xC3\xA8 fatto\x1A");
    ASSERT_EQ(m_phone.Parts().size(), 1u);
    const ReceivedPart& part = m_phone.Parts()[0];
    EXPECT_TRUE(part.textMode);
    EXPECT_EQ(part.number, "+3471234567");
    EXPECT_EQ(part.text, "Ciao\rè fatto");
    EXPECT_TRUE(part.statusReport);
    EXPECT_EQ(part.validityMinutes, 24 * 60);
    // The status report in text mode's own form, right after the answer.
    ASSERT_TRUE(answer.starts_with(Sent(0) + "\r\n+CDS: 6,0,\"+3471234567\",145,\"")) << answer;
    EXPECT_TRUE(answer.ends_with(",0\r\n")) << answer;
}

TEST_F(Modem, SlowAnswersKeepTheirOrder)
{
    Load("reply-delay=300\n");
    EXPECT_EQ(Send("AT\r", 0), "");
    EXPECT_EQ(Send("AT+CSQ\r", 100), "");
    EXPECT_EQ(m_phone.NextDue(), At(300));
    EXPECT_EQ(Due(299), "");
    EXPECT_EQ(Due(300), kOk);
    // The second answer waits its own 300 ms.
    EXPECT_EQ(m_phone.NextDue(), At(400));
    EXPECT_EQ(Due(400), Line("+CSQ: 20,99") + kOk);
    EXPECT_EQ(m_phone.NextDue(), std::nullopt);
}

TEST_F(Modem, TheNetworkTakesItsTimeOverAPart)
{
    Load("send-delay=2000\n");
    EXPECT_EQ(Send("AT+CMGS=23\r", 0), kPrompt);
    EXPECT_EQ(Send(kHello + "\x1A", 10), "");
    EXPECT_EQ(Due(2009), "");
    EXPECT_EQ(Due(2010), Sent(0));
}

TEST_F(Modem, LateRegistrationCountsFromTheSim)
{
    Load("pin=1234\nregistration=home after 1000 ms\n");
    EXPECT_EQ(Send("AT+CREG=1\r", 0), kOk);
    EXPECT_EQ(Send("AT+CREG?\r", 4000), Line("+CREG: 1,0") + kOk);
    EXPECT_EQ(Send("AT+CPIN=\"1234\"\r", 5000), kOk);
    EXPECT_EQ(Send("AT+CREG?\r", 5500), Line("+CREG: 1,2") + kOk);
    EXPECT_EQ(m_phone.NextDue(), At(6000));
    // AT+CREG=1 asked for the news.
    EXPECT_EQ(Due(6000), Line("+CREG: 1"));
    EXPECT_EQ(Send("AT+CREG?\r", 6001), Line("+CREG: 1,1") + kOk);
}

TEST_F(Modem, StatusReportComesAfterItsDelay)
{
    Load("report=delivered after 500 ms\n");
    EXPECT_EQ(Send("AT+CNMI=2,1,0,1,0\r"), kOk);
    EXPECT_EQ(SendPart(kHelloReport, 100), Sent(0));
    EXPECT_EQ(Due(599), "");
    const std::string report = Due(600);
    ASSERT_EQ(m_phone.Reports().size(), 1u);
    const SentReport& sent = m_phone.Reports()[0];
    EXPECT_EQ(report, "\r\n+CDS: 25\r\n" + sent.hex + "\r\n");
    EXPECT_EQ(sent.route, SentReport::Route::Unsolicited);
    EXPECT_EQ(sent.part, 1);
    EXPECT_EQ(sent.reference, 0);
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.tpduOctets, 25);
    // Service centre, first octet, the reference +CMGS gave, the recipient; the status last.
    EXPECT_TRUE(sent.hex.starts_with("0791934329002000"
                                     "0600"
                                     "0B916407281553F8"))
        << sent.hex;
    EXPECT_TRUE(sent.hex.ends_with("00"));
    EXPECT_EQ(sent.hex.size(), 2u * (8 + 25));
    EXPECT_GE(sent.dischargeTime, sent.submitTime);
}

TEST_F(Modem, ReportsWaitWhileTheLineIsBusy)
{
    Load("report=failed after 100 ms\nreply-delay=50\n");
    EXPECT_EQ(Send("AT+CNMI=2,1,0,1,0\r", 0), "");
    EXPECT_EQ(Due(50), kOk);
    EXPECT_EQ(Send("AT+CMGS=23\r", 50), "");
    EXPECT_EQ(Due(100), kPrompt);
    EXPECT_EQ(Send(kHelloReport + "\x1A", 100), "");
    EXPECT_EQ(Due(150), Sent(0));
    // Its report is due at 250, while the next part is being typed: it waits for the answer.
    EXPECT_EQ(Send("AT+CMGS=23\r", 200), "");
    EXPECT_EQ(Due(250), kPrompt);
    EXPECT_EQ(Due(400), "");
    EXPECT_EQ(m_phone.NextDue(), std::nullopt);
    EXPECT_EQ(Send(kHello + "\x1A", 500), "");
    const std::string out = Due(550);
    ASSERT_EQ(m_phone.Reports().size(), 1u);
    EXPECT_EQ(out, Sent(1) + "\r\n+CDS: 25\r\n" + m_phone.Reports()[0].hex + "\r\n");
    EXPECT_TRUE(m_phone.Reports()[0].hex.ends_with("41"));
}

TEST_F(Modem, StoredReportsAreReadListedAndDeleted)
{
    Load("report=expired\nservice-centre=none\n");
    EXPECT_EQ(Send("AT+CNMI=2,1,0,2,0\r"), kOk);
    EXPECT_EQ(SendPart(kHelloReport), Sent(0) + Line("+CDSI: \"SR\",1"));
    EXPECT_EQ(SendPart(kHelloReport), Sent(1) + Line("+CDSI: \"SR\",2"));
    ASSERT_EQ(m_phone.Reports().size(), 2u);
    const std::string first = m_phone.Reports()[0].hex;
    const std::string second = m_phone.Reports()[1].hex;
    EXPECT_EQ(m_phone.Reports()[1].route, SentReport::Route::Stored);
    EXPECT_EQ(m_phone.Reports()[1].storedIndex, 2);
    EXPECT_TRUE(first.starts_with("000600")) << first;
    EXPECT_TRUE(second.starts_with("000601")) << second;
    EXPECT_TRUE(first.ends_with("46"));

    EXPECT_EQ(Send("AT+CPMS=\"SR\"\r"), Line("+CPMS: 2,20,0,20,0,20") + kOk);
    EXPECT_EQ(Send("AT+CMGR=1\r"), Line("+CMGR: 0,,25\r\n" + first) + kOk);
    EXPECT_EQ(Send("AT+CMGR=1\r"), Line("+CMGR: 1,,25\r\n" + first) + kOk);
    EXPECT_EQ(Send("AT+CMGL=0\r"), Line("+CMGL: 2,0,,25\r\n" + second) + kOk);
    EXPECT_EQ(Send("AT+CMGL=4\r"),
              Line("+CMGL: 1,1,,25\r\n" + first) + Line("+CMGL: 2,1,,25\r\n" + second) + kOk);
    EXPECT_EQ(Send("AT+CMGD=1\r"), kOk);
    EXPECT_EQ(Send("AT+CMGR=1\r"), Line("+CMS ERROR: 321"));
    // A freed index is used again.
    EXPECT_EQ(SendPart(kHelloReport), Sent(2) + Line("+CDSI: \"SR\",1"));
    EXPECT_EQ(Send("AT+CMGD=1,4\r"), kOk);
    EXPECT_EQ(Send("AT+CMGL=4\r"), kOk);
}

TEST_F(Modem, WhereReportsGoAndWhichComeBack)
{
    Load("report=pending after 100 ms, delivered after 900 ms\nreport part 2=0x47\nreport part 3=none\n"
         "report-slots=1\n");
    EXPECT_EQ(Send("AT+CNMI=2,1,0,1,0\r"), kOk);
    EXPECT_EQ(SendPart(kHelloReport, 0), Sent(0));
    const std::string second = SendPart(kHelloReport, 0);
    ASSERT_EQ(m_phone.Reports().size(), 1u);
    EXPECT_EQ(second, Sent(1) + "\r\n+CDS: 25\r\n" + m_phone.Reports().back().hex + "\r\n");
    EXPECT_EQ(SendPart(kHelloReport, 0), Sent(2));
    // A part that asked for none gets none.
    EXPECT_EQ(SendPart(kHello, 0), Sent(3));
    Due(100);
    Due(900);
    std::vector<std::pair<int, int>> got;
    for (const auto& report : m_phone.Reports())
        got.emplace_back(report.part, report.status);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2, 0x47}, {1, 0x20}, {1, 0x00}}));

    // Stored: one slot, then full. AT+CNMI <ds> 0: routed nowhere.
    EXPECT_EQ(Send("AT+CNMI=2,1,0,2,0\r", 1000), kOk);
    EXPECT_EQ(SendPart(kHelloReport, 1000), Sent(4));
    EXPECT_EQ(Due(1100), Line("+CDSI: \"SR\",1"));
    EXPECT_EQ(Due(1900), "");
    EXPECT_EQ(Send("AT+CNMI=2,1,0,0,0\r", 2000), kOk);
    EXPECT_EQ(SendPart(kHelloReport, 2000), Sent(5));
    EXPECT_EQ(Due(3000), "");
    std::vector<SentReport::Route> routes;
    for (const auto& report : m_phone.Reports())
        routes.push_back(report.route);
    using R = SentReport::Route;
    EXPECT_EQ(routes, (std::vector<R>{R::Unsolicited, R::Unsolicited, R::Unsolicited, R::Stored, R::Dropped,
                                      R::Dropped, R::Dropped}));
}

TEST(ModemCable, PulledWhereTheScriptSays)
{
    const struct
    {
        const char* script;
        size_t partsTaken;
        std::string lastAnswer; // what the bytes that pulled it got back
    } cases[] = {
        {"pull-cable=after-part 2\n", 2, Sent(1)},
        {"pull-cable=during-part 2\n", 2, ""},
        {"pull-cable=on AT+CMGS\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        FakePhone phone;
        std::string error;
        ASSERT_TRUE(phone.LoadScript(c.script, error)) << error;
        std::string last;
        for (int n = 0; n < 3 && !phone.CablePulled(); ++n) {
            last = phone.Receive("AT+CMGS=23\r");
            if (!phone.CablePulled()) {
                EXPECT_EQ(last, kPrompt);
                last = phone.Receive(kHello + "\x1A");
            }
        }
        EXPECT_TRUE(phone.CablePulled());
        EXPECT_EQ(last, c.lastAnswer);
        EXPECT_EQ(phone.Parts().size(), c.partsTaken);
        // Nothing more goes out, whatever comes.
        EXPECT_EQ(phone.Receive("AT\r"), "");
        EXPECT_EQ(phone.NextDue(), std::nullopt);
    }
}

TEST_F(Modem, CablePulledInTimeOrByHand)
{
    Load("pull-cable=after 1000 ms\nreply-delay=10\n");
    EXPECT_EQ(Send("AT\r", 0), "");
    EXPECT_EQ(Due(999), kOk);
    EXPECT_FALSE(m_phone.CablePulled());
    EXPECT_EQ(Due(1000), "");
    EXPECT_TRUE(m_phone.CablePulled());

    FakePhone phone;
    std::string error;
    ASSERT_TRUE(phone.LoadScript("reply-delay=100\n", error));
    EXPECT_EQ(phone.Receive("AT\r", At(0)), "");
    phone.PullCable();
    EXPECT_EQ(phone.TakeDue(At(200)), "");
    EXPECT_EQ(phone.NextDue(), std::nullopt);
}

TEST_F(Modem, RecordsWhatItTakesAsJsonLines)
{
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(m_phone.OpenRecord(dir.file("record.jsonl"), error)) << error;
    Load("refuse part 3=500\n");
    EXPECT_EQ(Send("AT+CNMI=2,1,0,1,0\r"), kOk);
    SendPart(kCiao1);
    SendPart(kCiao2);
    SendPart(kHello);
    m_phone.PullCable();

    std::istringstream lines(test::readAll(dir.file("record.jsonl")));
    std::vector<QJsonObject> events;
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError parsed;
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &parsed);
        ASSERT_TRUE(document.isObject()) << line << ": " << parsed.errorString().toStdString();
        events.push_back(document.object());
    }
    std::vector<std::string> kinds;
    for (const auto& e : events)
        kinds.push_back(e["event"].toString().toStdString());
    EXPECT_EQ(kinds, (std::vector<std::string>{"part", "report", "part", "message", "report", "refused",
                                               "cable-pulled"}));
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0]["text"].toString(), "Ciao ");
    EXPECT_EQ(events[0]["hex"].toString().toStdString(), kCiao1);
    EXPECT_EQ(events[0]["concat"].toObject()["sequence"].toInt(), 1);
    EXPECT_EQ(events[3]["text"].toString(), "Ciao mondo!");
    EXPECT_EQ(events[3]["number"].toString(), "+393471234567");
    EXPECT_EQ(events[3]["parts"].toInt(), 2);
    EXPECT_EQ(events[4]["reference"].toInt(), 1);
    EXPECT_EQ(events[4]["route"].toString(), "unsolicited");
    EXPECT_EQ(events[5]["index"].toInt(), 3);
    EXPECT_EQ(events[5]["answer"].toString(), "+CMS ERROR: 500");
}

TEST(ModemScript, BadLinesAreNamed)
{
    const std::pair<const char*, const char*> bad[] = {
        {"echo=sometimes\n", "line 1: echo wants on, off or ate"},
        {"cmee=3\n", "line 1: cmee wants a number up to 2"},
        {"pin=12a4\n", "line 1: pin wants digits"},
        {"sim=broken\n", "line 1: sim wants"},
        {"registration=home after 3 days\n", "line 1: registration wants"},
        {"registration=later\n", "line 1: registration wants"},
        {"lte=maybe\n", "line 1: lte wants"},
        {"signal=20\n", "line 1: signal wants RSSI,BER"},
        {"service-centre=+39 349\n", "line 1: service-centre wants"},
        {"reference=256\n", "line 1: reference wants a number up to 255"},
        {"reply-delay=soon\n", "line 1: reply-delay wants a number"},
        {"cancel-answer=maybe\n", "line 1: cancel-answer wants"},
        {"refuse=38\n", "line 1: refuse wants \"part N\""},
        {"refuse part 0=38\n", "line 1: bad part number"},
        {"refuse part 2=busy\n", "line 1: refuse wants a +CMS ERROR code or silent"},
        {"report=lost\n", "line 1: report wants"},
        {"report=delivered after soon\n", "line 1: report wants"},
        {"report part x=delivered\n", "line 1: bad part number"},
        {"pull-cable=now\n", "line 1: pull-cable wants"},
        {"pull-cable=after-part 0\n", "line 1: pull-cable wants"},
        {"model=x\nfrobnicate=1\n", "line 2: unknown key"},
    };
    for (const auto& [script, reason] : bad) {
        SCOPED_TRACE(script);
        FakePhone phone;
        std::string error;
        EXPECT_FALSE(phone.LoadScript(script, error));
        EXPECT_TRUE(error.starts_with(reason)) << error;
    }
}
