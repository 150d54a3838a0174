#include "platform/SerialPort.h"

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

extern char** environ;

namespace {

// The fake-phone program started with arguments; its output is read through a pipe.
class RunningPhone
{
public:
    explicit RunningPhone(std::vector<std::string> args)
    {
        args.insert(args.begin(), FAKE_PHONE_PROGRAM);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~RunningPhone()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    // What the program printed until the first line end, or until it ended or 5 s passed.
    std::string firstLine()
    {
        std::string text;
        pollfd p{m_out, POLLIN, 0};
        while (text.find('\n') == std::string::npos && ::poll(&p, 1, 5000) > 0) {
            char c[256];
            const ssize_t n = ::read(m_out, c, sizeof c);
            if (n <= 0)
                break;
            text.append(c, size_t(n));
        }
        return text.substr(0, text.find('\n'));
    }

    // The exit status once it ends within the limit; -1 when it is still running.
    int exitCode(std::chrono::milliseconds limit = 3000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

std::string deviceOf(const std::string& line)
{
    const std::string prefix = "fake-phone listening on ";
    return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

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
    RunningPhone phone({"--once", script});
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
        ASSERT_TRUE(port.SendCommand("AT+CSQ"));
        EXPECT_EQ(nextLine(port), "ERROR");
    }
    // Closing the device after the exchange ends a phone started with --once.
    EXPECT_EQ(phone.exitCode(), 0);
}

TEST(FakePhoneProgram, EndsCleanlyOnTerminateAndInterrupt)
{
    test::TempDir dir;
    const std::string script = dir.file("phone.txt");
    test::writeAll(script, "storage SM=(1-10)\n");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        RunningPhone phone({script});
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
    {
        RunningPhone phone({"--help"});
        EXPECT_TRUE(phone.firstLine().starts_with("Usage: fake-phone"));
        EXPECT_EQ(phone.exitCode(), 0);
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{bad}, {dir.file("missing.txt")}, {}}) {
        RunningPhone phone(args);
        EXPECT_FALSE(phone.firstLine().starts_with("fake-phone listening"));
        EXPECT_NE(phone.exitCode(), 0);
    }
}
