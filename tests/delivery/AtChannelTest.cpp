#include "delivery/modem/AtChannel.h"

#include "platform/SerialPort.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Status = AtReply::Status;

namespace {

const std::string hex = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
const std::string cdsPdu = "07919471060040340006D60B911326880736F4111011719551401110117195714000";

// The modem's end of a pseudo-terminal, played by the test step by step while the channel's call
// runs on another thread.
class ModemLine
{
public:
    ModemLine()
    {
        int slave = -1;
        char name[128];
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        // Held open so that the master side does not see a hang-up before the port opens.
        m_slave = slave;
        m_device = name;
    }
    ~ModemLine()
    {
        HangUp();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    const std::string& device() const { return m_device; }

    // What the channel wrote, up to and including the first `end`; empty when it does not come in time.
    std::string Read(const std::string& end, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const size_t at = m_input.find(end);
            if (at != std::string::npos) {
                std::string taken = m_input.substr(0, at + end.size());
                m_input.erase(0, at + end.size());
                return taken;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{m_master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return {};
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return {};
            m_input.append(buffer, size_t(n));
        }
    }
    // Everything written within the time, for checking that nothing came.
    std::string Rest(std::chrono::milliseconds limit)
    {
        Read(std::string(1, '\0'), limit);
        return std::exchange(m_input, {});
    }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void HangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_device;
    std::string m_input;
};

class AtChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_line.device().empty());
        ASSERT_EQ(m_port.Open(m_line.device(), 115200), 0);
    }
    static SerialPortSettings Settings(const test::TempDir& locks)
    {
        SerialPortSettings settings;
        settings.lockFolders = {locks.path()};
        return settings;
    }
    template <typename T> static T Within(std::future<T>& call, std::chrono::seconds limit = 10s)
    {
        if (call.wait_for(limit) != std::future_status::ready)
            ADD_FAILURE() << "the call did not end in time";
        return call.get();
    }

    test::TempDir m_locks;
    ModemLine m_line;
    SerialPort m_port{Settings(m_locks)};
    AtChannel m_channel{m_port};
};

} // namespace

TEST_F(AtChannelTest, ACommandEndsAtItsFinalCodeAndLinesOfTheModemsOwnAreKeptAside)
{
    auto call = std::async(std::launch::async, [&] { return m_channel.Command("AT+CSQ", 60000); });
    EXPECT_EQ(m_line.Read("\r"), "AT+CSQ\r");
    m_line.Send("AT+CSQ\r\r\n+CSQ: 20,99\r\n\r\n+CDS: 25\r\n" + cdsPdu + "\r\n\r\nRING\r\n\r\nOK\r\n");
    const AtReply reply = Within(call);
    EXPECT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.lines, std::vector<std::string>{"+CSQ: 20,99"});
    EXPECT_EQ(reply.Value("+CSQ"), "20,99");
    EXPECT_EQ(m_channel.TakeUnsolicited(), (std::vector<AtUnsolicited>{{"+CDS: 25", cdsPdu}, {"RING", ""}}));
    EXPECT_TRUE(m_channel.TakeUnsolicited().empty());
}

TEST_F(AtChannelTest, RefusalsCarryTheirCodeAndASilentModemTimesOut)
{
    struct Case
    {
        std::string answer;
        Status status;
        int code;
    };
    const Case cases[] = {
        {"\r\n+CME ERROR: 10\r\n", Status::CmeError, 10},
        {"\r\n+CMS ERROR: 500\r\n", Status::CmsError, 500},
        {"\r\nERROR\r\n", Status::Error, -1},
        {"\r\n+CME ERROR: SIM not inserted\r\n", Status::CmeError, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto call = std::async(std::launch::async, [&] { return m_channel.Command("AT+CPIN?", 60000); });
        ASSERT_EQ(m_line.Read("\r"), "AT+CPIN?\r");
        m_line.Send(c.answer);
        const AtReply reply = Within(call);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ("\r\n" + reply.finalLine + "\r\n", c.answer);
    }

    const auto start = Clock::now();
    EXPECT_EQ(m_channel.Command("AT+COPS?", 300).status, Status::TimedOut);
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(m_line.Read("\r"), "AT+COPS?\r");
    // The dialogue goes on.
    auto call = std::async(std::launch::async, [&] { return m_channel.Command("AT", 60000); });
    ASSERT_EQ(m_line.Read("\r"), "AT\r");
    m_line.Send("\r\nOK\r\n");
    EXPECT_EQ(Within(call).status, Status::Ok);
}

TEST_F(AtChannelTest, APduGoesAtThePromptWithCtrlZAndItsReferenceComesBack)
{
    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "echo on" : "echo off");
        auto call = std::async(std::launch::async, [&] { return m_channel.SendPdu(23, hex, 60000); });
        ASSERT_EQ(m_line.Read("\r"), "AT+CMGS=23\r");
        m_line.Send(echo ? "AT+CMGS=23\r\r\n> " : "\r\n> ");
        ASSERT_EQ(m_line.Read("\x1A"), hex + "\x1A");
        m_line.Send((echo ? hex + "\x1A" : std::string()) + "\r\n+CMGS: 42\r\n\r\nOK\r\n");
        const AtReply reply = Within(call);
        EXPECT_EQ(reply.status, Status::Ok);
        EXPECT_EQ(reply.lines, std::vector<std::string>{"+CMGS: 42"});
        EXPECT_TRUE(reply.pduWritten);
    }
}

TEST_F(AtChannelTest, APduRefusedBeforeOrAfterThePrompt)
{
    {
        auto call = std::async(std::launch::async, [&] { return m_channel.SendPdu(23, hex, 60000); });
        ASSERT_EQ(m_line.Read("\r"), "AT+CMGS=23\r");
        m_line.Send("\r\n+CMS ERROR: 302\r\n");
        const AtReply reply = Within(call);
        EXPECT_EQ(reply.status, Status::CmsError);
        EXPECT_EQ(reply.code, 302);
        EXPECT_FALSE(reply.pduWritten);
        EXPECT_EQ(m_line.Rest(200ms), "");
    }
    {
        auto call = std::async(std::launch::async, [&] { return m_channel.SendPdu(23, hex, 60000); });
        ASSERT_EQ(m_line.Read("\r"), "AT+CMGS=23\r");
        m_line.Send("\r\n> ");
        ASSERT_EQ(m_line.Read("\x1A"), hex + "\x1A");
        m_line.Send("\r\n+CMS ERROR: 331\r\n");
        const AtReply reply = Within(call);
        EXPECT_EQ(reply.status, Status::CmsError);
        EXPECT_EQ(reply.code, 331);
        EXPECT_TRUE(reply.pduWritten);
    }
}

TEST_F(AtChannelTest, NoPromptInTimeGetsEscSoThatTheNextCommandIsNotTakenAsTheMessage)
{
    const AtReply reply = m_channel.SendPdu(23, hex, 300);
    EXPECT_EQ(reply.status, Status::TimedOut);
    EXPECT_EQ(m_line.Read("\x1B"), "AT+CMGS=23\r\x1B");
}

TEST_F(AtChannelTest, CancelAtThePromptSendsEscInsteadOfThePdu)
{
    auto call = std::async(std::launch::async, [&] { return m_channel.SendPdu(23, hex, 60000); });
    ASSERT_EQ(m_line.Read("\r"), "AT+CMGS=23\r");
    m_channel.Cancel();
    m_line.Send("\r\n> ");
    EXPECT_EQ(m_line.Read("\x1B"), "\x1B");
    m_line.Send("\r\nOK\r\n");
    EXPECT_EQ(Within(call).status, Status::Cancelled);
    EXPECT_EQ(m_line.Rest(200ms), "");

    // Later sends end at once with nothing written, until the cancel is cleared.
    EXPECT_EQ(m_channel.SendPdu(23, hex, 60000).status, Status::Cancelled);
    EXPECT_EQ(m_line.Rest(200ms), "");
    m_channel.ClearCancel();
    auto next = std::async(std::launch::async, [&] { return m_channel.SendPdu(23, hex, 60000); });
    ASSERT_EQ(m_line.Read("\r"), "AT+CMGS=23\r");
    m_line.Send("\r\n> ");
    ASSERT_EQ(m_line.Read("\x1A"), hex + "\x1A");
    m_line.Send("\r\n+CMGS: 43\r\n\r\nOK\r\n");
    EXPECT_EQ(Within(next).Value("+CMGS"), "43");
}

TEST_F(AtChannelTest, CancelOnceThePduIsOutAwaitsTheAnswer)
{
    auto call = std::async(std::launch::async, [&] { return m_channel.SendPdu(23, hex, 60000); });
    ASSERT_EQ(m_line.Read("\r"), "AT+CMGS=23\r");
    m_line.Send("\r\n> ");
    ASSERT_EQ(m_line.Read("\x1A"), hex + "\x1A");
    m_channel.Cancel();
    m_line.Send("\r\n+CMGS: 7\r\n\r\nOK\r\n");
    const AtReply reply = Within(call);
    EXPECT_EQ(reply.status, Status::Ok);
    EXPECT_EQ(reply.Value("+CMGS"), "7");
}

TEST_F(AtChannelTest, ALineThatClosesEndsEveryWaitAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<AtReply(AtChannel&)> call;
        std::string written; // what comes before the line closes
        bool pduWritten;
    };
    const Case cases[] = {
        {"command", [](AtChannel& c) { return c.Command("AT+CSQ", 60000); }, "AT+CSQ\r", false},
        {"waiting for the prompt", [](AtChannel& c) { return c.SendPdu(23, hex, 60000); }, "AT+CMGS=23\r",
         false},
        {"waiting for the answer to the PDU", [](AtChannel& c) { return c.SendPdu(23, hex, 60000); },
         "AT+CMGS=23\r", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModemLine line;
        test::TempDir locks;
        SerialPort port(Settings(locks));
        ASSERT_EQ(port.Open(line.device(), 115200), 0);
        AtChannel channel(port);
        auto call = std::async(std::launch::async, [&] { return c.call(channel); });
        ASSERT_EQ(line.Read("\r"), c.written);
        if (c.pduWritten) {
            line.Send("\r\n> ");
            ASSERT_EQ(line.Read("\x1A"), hex + "\x1A");
        }
        line.HangUp();
        const AtReply reply = Within(call);
        EXPECT_EQ(reply.status, Status::LineGone);
        EXPECT_EQ(reply.pduWritten, c.pduWritten);
        EXPECT_TRUE(channel.IsGone());
        EXPECT_EQ(channel.Command("AT", 60000).status, Status::LineGone);
        EXPECT_EQ(channel.WaitUnsolicited(60000), AtChannel::Waited::LineGone);
    }
}

TEST_F(AtChannelTest, WaitingForLinesOfTheModemsOwn)
{
    {
        auto wait = std::async(std::launch::async, [&] { return m_channel.WaitUnsolicited(60000); });
        m_line.Send("\r\n+CDSI: \"SR\",3\r\n");
        EXPECT_EQ(Within(wait), AtChannel::Waited::Unsolicited);
        EXPECT_EQ(m_channel.TakeUnsolicited(), (std::vector<AtUnsolicited>{{"+CDSI: \"SR\",3", ""}}));
    }
    EXPECT_EQ(m_channel.WaitUnsolicited(100), AtChannel::Waited::TimedOut);
    {
        // One kept during a command counts for a wait from a mark taken before it.
        const size_t mark = m_channel.UnsolicitedSeen();
        auto call = std::async(std::launch::async, [&] { return m_channel.Command("AT+CREG?", 60000); });
        ASSERT_EQ(m_line.Read("\r"), "AT+CREG?\r");
        m_line.Send("\r\n+CREG: 0,2\r\n\r\nOK\r\n\r\n+CREG: 1\r\n");
        EXPECT_EQ(Within(call).Value("+CREG"), "0,2");
        EXPECT_EQ(m_channel.WaitUnsolicited(60000, mark), AtChannel::Waited::Unsolicited);
        EXPECT_EQ(m_channel.TakeUnsolicited(), (std::vector<AtUnsolicited>{{"+CREG: 1", ""}}));
    }
    {
        auto wait = std::async(std::launch::async, [&] { return m_channel.WaitUnsolicited(60000); });
        m_channel.Cancel();
        EXPECT_EQ(Within(wait), AtChannel::Waited::Cancelled);
    }
}

TEST_F(AtChannelTest, WhatCouldChangeTheDialogueIsNotWritten)
{
    EXPECT_EQ(m_channel.Command("AT+CPIN=\"1234\"\rAT+CMGD=1", 1000).status, Status::NotSent);
    for (const auto& [octets, pdu] : std::vector<std::pair<int, std::string>>{{23, "00GG"},
                                                                              {23, hex + "\x1A"},
                                                                              {23, hex.substr(1)},
                                                                              {0, hex},
                                                                              {22, hex},
                                                                              {24, hex},
                                                                              {23, ""}}) {
        SCOPED_TRACE(pdu);
        EXPECT_EQ(m_channel.SendPdu(octets, pdu, 1000).status, Status::NotSent);
    }
    EXPECT_EQ(m_line.Rest(200ms), "");
}
