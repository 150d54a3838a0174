#include "PhoneTerminal.h"
#include "ModemLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace quillon;
using namespace std::chrono_literals;
using test::ModemLine;

namespace {

// Made with python-gammu's EncodeSMS and EncodePDU: "Ciao " + "mondo!" to +393471234567 in two parts
// (reference 2A), both asking for a status report; 25 and 26 octets after the service centre field.
const std::string kCiao1 = "018171000C919343173254760000AA0C0500032A020186E9F01B04";
const std::string kCiao2 = "018171000C919343173254760000AA0D0500032A0202DA6F37F91D02";

const std::string kOk = "\r\nOK\r\n";

// A fake phone answering on a thread of the test's own process.
class PhoneOnTerminal : public ::testing::Test
{
protected:
    void Start(const std::string& script)
    {
        FakePhone phone;
        std::string error;
        ASSERT_TRUE(phone.LoadScript(script, error)) << error;
        m_terminal = std::make_unique<PhoneTerminal>(std::move(phone));
        ASSERT_TRUE(m_terminal->Open(error)) << error;
        ASSERT_TRUE(m_terminal->Device().starts_with("/dev/")) << m_terminal->Device();
        m_terminal->Start();
        m_line = std::make_unique<ModemLine>(m_terminal->Device());
        ASSERT_TRUE(m_line->IsOpen());
    }

    std::unique_ptr<PhoneTerminal> m_terminal;
    std::unique_ptr<ModemLine> m_line;
};

} // namespace

// What a modem route goes through, over a real pseudo-terminal: the PIN, a network that comes late,
// a cancelled prompt, a part the network refuses and its resend, the delivery reports, the cable.
TEST_F(PhoneOnTerminal, TheWholeDialogue)
{
    Start("pin=1234\nregistration=home after 1000 ms\nrefuse part 2=38\nreport=delivered after 200 ms\n");
    ModemLine& line = *m_line;
    EXPECT_EQ(line.Command("ATE0"), kOk);
    EXPECT_EQ(line.Command("AT+CMEE=1"), kOk);
    EXPECT_EQ(line.Command("AT+CPIN?"), "\r\n+CPIN: SIM PIN\r\n" + kOk);
    EXPECT_EQ(line.Command("AT+CPIN=\"1111\"", "\r\n+CME ERROR: 16\r\n"), "\r\n+CME ERROR: 16\r\n");
    EXPECT_EQ(line.Command("AT+CPIN=\"1234\""), kOk);

    // Not registered yet: the phone says so, then announces the change it was asked to.
    EXPECT_EQ(line.Command("AT+CREG=1"), kOk);
    EXPECT_EQ(line.Command("AT+CREG?"), "\r\n+CREG: 1,2\r\n" + kOk);
    EXPECT_EQ(line.ReadUntil("\r\n+CREG: 1\r\n"), "\r\n+CREG: 1\r\n");
    EXPECT_EQ(line.Command("AT+CREG?"), "\r\n+CREG: 1,1\r\n" + kOk);
    EXPECT_EQ(line.Command("AT+CMGF=0"), kOk);
    EXPECT_EQ(line.Command("AT+CNMI=2,1,0,1,0"), kOk);

    // The prompt, and ESC instead of a message.
    line.Write("AT+CMGS=25\r");
    EXPECT_EQ(line.ReadUntil("> "), "\r\n> ");
    line.Write(kCiao1.substr(0, 10) + "\x1B");
    EXPECT_EQ(line.ReadUntil(kOk), kOk);
    EXPECT_EQ(m_terminal->Cancels(), 1);

    // Part 1 goes, and its report comes 200 ms later; part 2 is refused by the network, its resend
    // goes and is reported too, with the reference +CMGS gave.
    auto cds = [&](size_t n) {
        return m_terminal->WaitFor([n](const FakePhone& p) { return p.Reports().size() >= n; }, 5s)
                   ? "\r\n+CDS: 25\r\n" + m_terminal->Reports()[n - 1].hex + "\r\n"
                   : std::string("no report");
    };
    line.Write("AT+CMGS=25\r");
    EXPECT_EQ(line.ReadUntil("> "), "\r\n> ");
    EXPECT_EQ(line.Command(kCiao1 + "\x1A"), "\r\n+CMGS: 0\r\n" + kOk);
    const std::string first = cds(1);
    EXPECT_EQ(line.ReadUntil(first), first);
    line.Write("AT+CMGS=26\r");
    EXPECT_EQ(line.ReadUntil("> "), "\r\n> ");
    EXPECT_EQ(line.Command(kCiao2 + "\x1A", "\r\n+CMS ERROR: 38\r\n"), "\r\n+CMS ERROR: 38\r\n");
    line.Write("AT+CMGS=26\r");
    EXPECT_EQ(line.ReadUntil("> "), "\r\n> ");
    EXPECT_EQ(line.Command(kCiao2 + "\x1A"), "\r\n+CMGS: 1\r\n" + kOk);
    const std::string second = cds(2);
    EXPECT_EQ(line.ReadUntil(second), second);

    const auto reports = m_terminal->Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].reference, 0);
    EXPECT_EQ(reports[1].reference, 1);
    EXPECT_EQ(reports[1].status, 0);
    ASSERT_TRUE(m_terminal->WaitForMessages(1, 5s));
    const auto messages = m_terminal->Messages();
    EXPECT_EQ(messages[0].text, "Ciao mondo!");
    EXPECT_EQ(messages[0].number, "+393471234567");
    EXPECT_TRUE(messages[0].complete);
    EXPECT_EQ(m_terminal->Refusals(),
              std::vector<std::string>{"part 2: +CMS ERROR: 38: refused, as the script says"});

    // The cable: the program's side sees the line hang up.
    m_terminal->PullCable();
    EXPECT_TRUE(line.HungUp());
    EXPECT_TRUE(m_terminal->WaitForCablePulled(5s));
    EXPECT_EQ(m_terminal->Parts().size(), 2u);
}

TEST_F(PhoneOnTerminal, TheScriptPullsTheCableWhileAPartIsOut)
{
    Start("pull-cable=during-part 1\n");
    m_line->Write("AT+CMGS=25\r");
    EXPECT_EQ(m_line->ReadUntil("> "), "\r\n> ");
    m_line->Write(kCiao1 + "\x1A");
    // No answer, and the line is gone: the part went, the program cannot know it.
    EXPECT_TRUE(m_line->HungUp());
    EXPECT_TRUE(m_terminal->WaitForCablePulled(5s));
    ASSERT_EQ(m_terminal->Parts().size(), 1u);
    EXPECT_EQ(m_terminal->Parts()[0].reference, 0);
}

TEST_F(PhoneOnTerminal, StopsWithoutAnyoneOnTheLine)
{
    Start("reply-delay=10000\n");
    m_line->Write("AT\r");
    ASSERT_TRUE(m_terminal->WaitFor([](const FakePhone& p) { return p.CommandsSeen() == 1; }, 5s));
    m_line.reset();
    // Stopping does not wait for the slow answer.
    m_terminal->Stop();
    EXPECT_FALSE(m_terminal->CablePulled());
}
