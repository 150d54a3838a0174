#include "platform/SerialPort.h"

#include "ModemLine.h"
#include "RunningPhone.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;
using quillon::test::deviceOf;
using quillon::test::RunningPhone;

namespace {

// ReadLine polls once; a caller waiting for a phone calls it again until a line comes.
std::string nextLine(SerialPort& port)
{
    std::string line;
    for (int i = 0; i < 100 && !port.ReadLine(line); ++i)
        std::this_thread::sleep_for(20ms);
    return line;
}

} // namespace

TEST(FakePhoneProgram, AnswersAPhonebookImportOverItsPseudoTerminal)
{
    test::TempDir dir;
    const std::string script = dir.file("nokia.txt");
    test::writeAll(script, "manufacturer=Nokia\nmodel=6310i\nstorage SM=(1-250)\n"
                           "entry SM=1,\"3471234567\",129,\"Mario\"\n"
                           "entry SM=2,\"+393331112222\",145,\"Lucia Bianchi\"\n");
    RunningPhone phone(FAKE_PHONE_PROGRAM, {"--once", script});
    ASSERT_GT(phone.pid(), 0);
    const std::string device = deviceOf(phone.firstLine());
    ASSERT_TRUE(device.starts_with("/dev/")) << device;
    {
        SerialPort port;
        ASSERT_EQ(port.Open(device, 115200), 0);
        std::string reply;
        ASSERT_TRUE(port.SendCommand("ATE0"));
        EXPECT_EQ(nextLine(port), "OK");
        ASSERT_TRUE(port.SendCommand("AT+CGMI"));
        EXPECT_TRUE(port.ReadReply(reply, true));
        EXPECT_EQ(reply, "Nokia\r\n\r\nOK\r\n");
        ASSERT_TRUE(port.SendCommand("AT+CPBS=\"SM\""));
        EXPECT_EQ(nextLine(port), "OK");
        ASSERT_TRUE(port.SendCommand("AT+CPBR=?"));
        EXPECT_TRUE(port.ReadReply(reply, true));
        EXPECT_EQ(reply, "+CPBR: (1-250),20,14\r\n\r\nOK\r\n");
        ASSERT_TRUE(port.SendCommand("AT+CPBR=1,250"));
        EXPECT_EQ(nextLine(port), "+CPBR: 1,\"3471234567\",129,\"Mario\"");
        EXPECT_EQ(nextLine(port), "+CPBR: 2,\"+393331112222\",145,\"Lucia Bianchi\"");
        EXPECT_EQ(nextLine(port), "OK");
        // A command the phone does not know.
        ASSERT_TRUE(port.SendCommand("ATD123"));
        EXPECT_EQ(nextLine(port), "ERROR");
    }
    // Closing the device after the exchange ends a phone started with --once.
    EXPECT_EQ(phone.exitCode(), 0);
}

// The program as a modem: a part sent, written to the record; a pulled cable hangs the line up and ends
// the program.
TEST(FakePhoneProgram, SendsRecordsAndEndsWhenTheCableIsPulled)
{
    test::TempDir dir;
    const std::string script = dir.file("modem.txt");
    test::writeAll(script, "pull-cable=on AT+CSQ\n");
    RunningPhone phone(FAKE_PHONE_PROGRAM, {"--record", dir.file("record.jsonl"), script});
    const std::string device = deviceOf(phone.firstLine());
    ASSERT_TRUE(device.starts_with("/dev/")) << device;
    {
        test::ModemLine line(device);
        ASSERT_TRUE(line.IsOpen());
        line.Write("AT+CMGS=23\r");
        EXPECT_EQ(line.ReadUntil("> "), "\r\n> ");
        // "hellohello" to +46708251358 (Lars Pettersson's example of the PDU format).
        EXPECT_EQ(line.Command("0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1A"),
                  "\r\n+CMGS: 0\r\n\r\nOK\r\n");
        line.Write("AT+CSQ\r");
        EXPECT_TRUE(line.HungUp());
    }
    EXPECT_EQ(phone.exitCode(), 0);
    const std::string record = test::readAll(dir.file("record.jsonl"));
    EXPECT_NE(record.find("{\"event\":\"part\",\"index\":1,\"reference\":0,\"number\":\"+46708251358\""),
              std::string::npos)
        << record;
    EXPECT_NE(
        record.find("{\"event\":\"message\",\"number\":\"+46708251358\",\"text\":\"hellohello\",\"parts\":1"),
        std::string::npos)
        << record;
    EXPECT_TRUE(record.ends_with("{\"event\":\"cable-pulled\"}\n")) << record;
}

TEST(FakePhoneProgram, EndsCleanlyOnTerminateAndInterrupt)
{
    test::TempDir dir;
    const std::string script = dir.file("phone.txt");
    test::writeAll(script, "storage SM=(1-10)\n");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        RunningPhone phone(FAKE_PHONE_PROGRAM, {script});
        ASSERT_FALSE(deviceOf(phone.firstLine()).empty());
        // Without --once nobody holding the device open is no reason to stop.
        EXPECT_EQ(phone.exitCode(300ms), -1);
        ::kill(phone.pid(), signal);
        EXPECT_EQ(phone.exitCode(), 0);
    }
}

TEST(FakePhoneProgram, HelpAndBadScripts)
{
    test::TempDir dir;
    const std::string bad = dir.file("bad.txt");
    test::writeAll(bad, "model=x\nstorage SM=everything\n");
    const std::string good = dir.file("good.txt");
    test::writeAll(good, "model=x\n");
    {
        RunningPhone phone(FAKE_PHONE_PROGRAM, {"--help"});
        EXPECT_TRUE(phone.firstLine().starts_with("Usage: fake-phone"));
        EXPECT_EQ(phone.exitCode(), 0);
    }
    for (const auto& args : std::vector<std::vector<std::string>>{
             {bad}, {dir.file("missing.txt")}, {}, {"--record", dir.path() + "/no/such/dir/r.jsonl", good}}) {
        RunningPhone phone(FAKE_PHONE_PROGRAM, args);
        EXPECT_FALSE(phone.firstLine().starts_with("fake-phone listening"));
        EXPECT_NE(phone.exitCode(), 0);
    }
}
