#include "platform/SerialPort.h"

#include "FakePhone.h"
#include "PhoneTerminal.h"
#include "TempDir.h"
#include "UnreadableFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The tool's fake phone on a pseudo-terminal, silent: the port under test opens its device, and the
// test writes the phone's side of the line itself.
std::unique_ptr<PhoneTerminal> SilentPhone()
{
    FakePhone phone;
    std::string error;
    EXPECT_TRUE(phone.LoadScript("silent=on\n", error)) << error;
    auto terminal = std::make_unique<PhoneTerminal>(std::move(phone));
    EXPECT_TRUE(terminal->Open(error)) << error;
    terminal->Start();
    return terminal;
}

// Writes the pieces from the phone's side, each after its pause from the one before.
void WriteLater(PhoneTerminal& phone,
                const std::vector<std::pair<std::chrono::milliseconds, std::string>>& pieces)
{
    std::chrono::milliseconds after{0};
    for (const auto& [pause, text] : pieces) {
        after += pause;
        phone.WriteRaw(text, after);
    }
}

// Calls ReadLine the way a caller waiting for a phone does, until a line comes or the time is up.
bool lineWithin(SerialPort& port, std::string& line, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    // The limit is checked only between calls, so the wait can overrun it by the length of one
    // ReadLine plus the sleep.
    while (Clock::now() < end) {
        if (port.ReadLine(line))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

long msSince(Clock::time_point start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

TEST(SerialPortOpen, OpensPseudoTerminalAtEverySupportedSpeed)
{
    auto phone = SilentPhone();
    ASSERT_FALSE(phone->Device().empty());
    SerialPort port;
    for (int baud : {9600, 19200, 38400, 57600, 115200}) {
        SCOPED_TRACE(baud);
        EXPECT_EQ(port.Open(phone->Device(), baud), 0);
        EXPECT_TRUE(port.IsOpen());
        EXPECT_EQ(port.LastError(), 0);
    }
    EXPECT_TRUE(port.SetBaudRate(115200));
    EXPECT_FALSE(port.SetBaudRate(4800));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.SetBaudRate(9600));
    EXPECT_FALSE(port.SendCommand("AT"));
}

TEST(SerialPortOpen, FailuresTellTheirCauseAndLeaveThePortClosed)
{
    test::TempDir dir;
    const std::string plainFile = dir.file("plain");
    test::writeAll(plainFile, "not a terminal");
    const std::string lockedFile = dir.file("locked");
    test::writeAll(lockedFile, "");
    ::chmod(lockedFile.c_str(), 0);
    auto phone = SilentPhone();

    struct Case
    {
        const char* what;
        std::string device;
        int baud;
        int result;
        int error; // checked when not 0
    };
    const Case cases[] = {
        {"missing device", dir.file("ttyACM9"), 9600, -1, ENOENT},
        {"directory", dir.path(), 9600, -1, EISDIR},
        {"no permission", lockedFile, 9600, -1, EACCES},
        {"not a terminal", plainFile, 9600, -2, 0},
        {"unsupported speed", phone->Device(), 12345, -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error == EACCES && !test::permissionsApply(c.what))
            continue;
        SerialPort port;
        ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
        EXPECT_EQ(port.Open(c.device, c.baud), c.result);
        EXPECT_FALSE(port.IsOpen());
        if (c.error != 0) {
            EXPECT_EQ(port.LastError(), c.error);
        }
        std::string line;
        EXPECT_FALSE(port.ReadLine(line));
    }
}

TEST(SerialPortOpen, DiscardsWhatWasQueuedBefore)
{
    auto phone = SilentPhone();
    SerialPort port;
    ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
    phone->WriteRaw("\r\nRING\r\n");
    // The ring waits at the port when it is opened again.
    ASSERT_EQ(port.WaitForData(Clock::now() + 5s), SerialPort::Wait::Readable);
    ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
    phone->WriteRaw("\r\nOK\r\n");
    std::string line;
    ASSERT_TRUE(lineWithin(port, line, 3s));
    EXPECT_EQ(line, "OK");
}

TEST(SerialPortSend, WritesTheCommandWithOneCarriageReturn)
{
    auto phone = SilentPhone();
    SerialPort port;
    ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
    ASSERT_TRUE(port.SendCommand("ATE0"));
    ASSERT_TRUE(port.SendCommand("AT+CPBS=\"SM\""));
    // A byte written after them marks the end: nothing may come between the commands or after them.
    ASSERT_TRUE(port.Write("!"));
    ASSERT_TRUE(phone->WaitFor([](const FakePhone& p) { return p.Received().ends_with('!'); }, 5s))
        << phone->Received();
    EXPECT_EQ(phone->Received(), "ATE0\rAT+CPBS=\"SM\"\r!");
}

TEST(SerialPortReadLine, SplitsLinesArrivingInTwoPartsAndSkipsBlankOnes)
{
    auto phone = SilentPhone();
    SerialPort port;
    ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
    std::string line = "stale";
    EXPECT_FALSE(port.ReadLine(line));
    EXPECT_EQ(line, "");

    phone->WriteRaw("\r\n+CPBR: 1,\"333\",129,\"An");
    ASSERT_EQ(port.WaitForData(Clock::now() + 5s), SerialPort::Wait::Readable);
    EXPECT_FALSE(lineWithin(port, line, 400ms)) << line;
    EXPECT_EQ(line, "");
    phone->WriteRaw("na\"\r\nOK\r\n");
    ASSERT_TRUE(lineWithin(port, line, 3s));
    EXPECT_EQ(line, "+CPBR: 1,\"333\",129,\"Anna\"");
    // Already received: no read needed.
    ASSERT_TRUE(port.ReadLine(line));
    EXPECT_EQ(line, "OK");
    EXPECT_FALSE(port.ReadLine(line));
    EXPECT_EQ(line, "");
}

TEST(SerialPortReadLine, OneReadFollowsBytesUntilTheyPauseFor100Ms)
{
    struct Case
    {
        std::chrono::milliseconds gap;
        bool lineAtFirstRead;
    };
    for (const Case& c : {Case{30ms, true}, Case{400ms, false}}) {
        SCOPED_TRACE(c.gap.count());
        auto phone = SilentPhone();
        SerialPort port;
        ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
        phone->WriteRaw("\r\n+CPBR: 2,\"0212345\",129,\"Bo");
        // The first part is waiting when the read starts.
        ASSERT_EQ(port.WaitForData(std::chrono::steady_clock::now() + 5s), SerialPort::Wait::Readable);
        phone->WriteRaw("b\"\r\n", c.gap);
        std::string line;
        EXPECT_EQ(port.ReadLine(line), c.lineAtFirstRead);
        if (!c.lineAtFirstRead) {
            ASSERT_TRUE(lineWithin(port, line, 3s));
        }
        EXPECT_EQ(line, "+CPBR: 2,\"0212345\",129,\"Bob\"");
    }
}

TEST(SerialPortReadReply, WaitedReplyEndsAtFinalResultOrAfterFiveSecondsOfSilence)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces;
        bool result;
        std::string reply;
    };
    const Case cases[] = {
        {"pieces with pauses",
         {{50ms, "\r\n+CGMI: "}, {50ms, "Nokia"}, {300ms, "\r\nOK\r\n"}},
         true,
         "+CGMI: Nokia\r\nOK\r\n"},
        {"error result", {{50ms, "\r\n+CME: 3\r\nERROR\r\n"}}, true, "+CME: 3\r\nERROR\r\n"},
        {"bare OK loses its leading line break", {{50ms, "\r\nOK\r\n"}}, false, "OK\r\n"},
        {"silence", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = SilentPhone();
        SerialPort port;
        ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
        WriteLater(*phone, c.pieces);
        const auto start = Clock::now();
        std::string reply = "stale";
        EXPECT_EQ(port.ReadReply(reply, true), c.result);
        EXPECT_EQ(reply, c.reply);
        if (c.result) {
            EXPECT_LT(msSince(start), 3000);
        } else {
            EXPECT_GE(msSince(start), 5000);
        }
    }
}

TEST(SerialPortReadReply, QuickReplyPollsForSevenAndAHalfSecondsAndKeepsEverything)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces;
        bool result;
        std::string reply;
    };
    const Case cases[] = {
        {"answer", {{200ms, "\r\nOK"}, {1500ms, "\r\n"}}, true, "\r\nOK\r\n"},
        {"silence", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = SilentPhone();
        SerialPort port;
        ASSERT_EQ(port.Open(phone->Device(), 9600), 0);
        WriteLater(*phone, c.pieces);
        const auto start = Clock::now();
        std::string reply = "stale";
        EXPECT_EQ(port.ReadReply(reply, false), c.result);
        EXPECT_EQ(reply, c.reply);
        EXPECT_GE(msSince(start), 7500);
        EXPECT_LT(msSince(start), 25000);
    }
}
