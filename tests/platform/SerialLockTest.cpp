#include "platform/SerialLock.h"
#include "platform/SerialPort.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quillon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A pseudo-terminal standing in for the modem's device.
class Pty
{
public:
    Pty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_device = ::ptsname(m_master);
    }
    ~Pty() { HangUp(); }
    const std::string& device() const { return m_device; }
    void send(const std::string& text)
    {
        ASSERT_EQ(::write(m_master, text.data(), text.size()), ssize_t(text.size()));
    }
    void HangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_device;
};

// Another process, alive until the object goes; with a device, it holds that device open.
class OtherProcess
{
public:
    explicit OtherProcess(const std::string& device = {})
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            if (!device.empty() && ::open(device.c_str(), O_RDWR | O_NOCTTY) < 0)
                ::_exit(1);
            (void)!::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
    }
    ~OtherProcess() { End(); }
    pid_t pid() const { return m_pid; }
    void End()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// The pid of a process that has ended.
pid_t DeadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

std::string HdbLine(int pid)
{
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", pid);
    return line;
}

class SerialLockTest : public ::testing::Test
{
protected:
    SerialPortSettings Settings() const
    {
        SerialPortSettings settings;
        settings.lockFolders = {m_locks.path()};
        return settings;
    }
    std::string LockFile() const { return m_locks.file(SerialLock::FileName(m_pty.device())); }
    bool LockExists() const
    {
        struct stat st
        {
        };
        return ::lstat(LockFile().c_str(), &st) == 0;
    }

    test::TempDir m_locks;
    Pty m_pty;
};

} // namespace

TEST(SerialLockName, IsThePathBelowDevOrTheLastComponent)
{
    EXPECT_EQ(SerialLock::FileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(SerialLock::FileName("/dev/pts/3"), "LCK..pts_3");
    EXPECT_EQ(SerialLock::FileName("/tmp/x/ttyS1"), "LCK..ttyS1");
}

TEST_F(SerialLockTest, OpenWritesOurPidAndCloseRemovesIt)
{
    SerialPort port(Settings());
    ASSERT_EQ(port.Open(m_pty.device(), 9600), 0);
    EXPECT_EQ(test::readAll(LockFile()), HdbLine(::getpid()));
    port.Close();
    EXPECT_FALSE(LockExists());
}

TEST_F(SerialLockTest, SecondOpenerInThisProcessIsTurnedAwayUntilTheFirstCloses)
{
    SerialPort first(Settings());
    ASSERT_EQ(first.Open(m_pty.device(), 9600), 0);
    SerialPort second(Settings());
    EXPECT_EQ(second.Open(m_pty.device(), 9600), -4);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LockedByPid(), ::getpid());
    EXPECT_EQ(second.BusyText(m_pty.device()),
              m_pty.device() + " \xE8 gi\xE0 in uso in questo programma (dall'importazione della rubrica o "
                               "dall'invio con il modem)");
    // The refused opener leaves the holder's lock alone.
    EXPECT_EQ(test::readAll(LockFile()), HdbLine(::getpid()));
    first.Close();
    EXPECT_EQ(second.Open(m_pty.device(), 9600), 0);
}

TEST_F(SerialLockTest, AnotherNameOfTheSameDeviceSharesItsLock)
{
    const std::string link = m_locks.file("modem-link");
    ASSERT_EQ(::symlink(m_pty.device().c_str(), link.c_str()), 0);
    SerialPort first(Settings());
    ASSERT_EQ(first.Open(link, 9600), 0);
    SerialPort second(Settings());
    EXPECT_EQ(second.Open(m_pty.device(), 9600), -4);
}

TEST_F(SerialLockTest, LiveHolderIsNamedAndItsLockTakenOverOnceItIsGone)
{
    OtherProcess holder;
    ASSERT_GT(holder.pid(), 0);
    test::writeAll(LockFile(), HdbLine(holder.pid()));
    SerialPort port(Settings());
    EXPECT_EQ(port.Open(m_pty.device(), 9600), -4);
    EXPECT_EQ(port.LockedByPid(), holder.pid());
    EXPECT_EQ(port.BusyText(m_pty.device()), m_pty.device() + " \xE8 in uso da un altro programma (pid " +
                                                 std::to_string(holder.pid()) + ")");
    EXPECT_EQ(test::readAll(LockFile()), HdbLine(holder.pid()));

    holder.End();
    EXPECT_EQ(port.Open(m_pty.device(), 9600), 0);
    EXPECT_EQ(test::readAll(LockFile()), HdbLine(::getpid()));
}

TEST_F(SerialLockTest, StaleOrUnreadableLocksAreTakenOverAFreshEmptyOneIsNot)
{
    struct Case
    {
        const char* what;
        std::string content;
        bool old; // written long ago
        int result;
    };
    const int dead = DeadPid();
    int binaryDead = dead;
    const Case cases[] = {
        {"dead pid", HdbLine(dead), false, 0},
        {"dead pid, no padding", std::to_string(dead) + "\n", false, 0},
        {"dead pid in binary", std::string(reinterpret_cast<const char*>(&binaryDead), sizeof binaryDead),
         false, 0},
        // Left by an earlier process that had our pid: not a lock this process holds.
        {"our own pid", HdbLine(::getpid()), false, 0},
        {"garbage, old", "not a pid\n", true, 0},
        {"empty, just created", "", false, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeAll(LockFile(), c.content);
        if (c.old) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, LockFile().c_str(), times, 0), 0);
        }
        SerialPort port(Settings());
        EXPECT_EQ(port.Open(m_pty.device(), 9600), c.result);
        if (c.result == 0) {
            EXPECT_EQ(test::readAll(LockFile()), HdbLine(::getpid()));
        } else {
            EXPECT_EQ(port.LockedByPid(), 0);
            EXPECT_EQ(port.BusyText(m_pty.device()), m_pty.device() + " \xE8 in uso da un altro programma");
        }
        port.Close();
        ::unlink(LockFile().c_str());
    }
}

TEST_F(SerialLockTest, CloseLeavesALockThatIsNoLongerOurs)
{
    SerialPort port(Settings());
    ASSERT_EQ(port.Open(m_pty.device(), 9600), 0);
    OtherProcess other;
    test::writeAll(LockFile(), HdbLine(other.pid()));
    port.Close();
    EXPECT_EQ(test::readAll(LockFile()), HdbLine(other.pid()));
}

TEST_F(SerialLockTest, WithoutAWritableFolderTheLineOpensUnlocked)
{
    SerialPortSettings settings;
    settings.lockFolders = {m_locks.file("missing"), "/proc"};
    SerialPort port(settings);
    EXPECT_EQ(port.Open(m_pty.device(), 9600), 0);
    EXPECT_FALSE(LockExists());
}

TEST_F(SerialLockTest, ExclusiveOpenTurnsAwayProgramsThatIgnoreLockFiles)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens a terminal in exclusive use all the same (CTest runs this case as an "
                        "ordinary user: platform_tests_unprivileged)";
    SerialPort port(Settings());
    ASSERT_EQ(port.Open(m_pty.device(), 9600), 0);
    const int fd = ::open(m_pty.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(error, EBUSY);
}

TEST_F(SerialLockTest, AProcessHoldingTheDeviceOpenIsFound)
{
    EXPECT_EQ(SerialLock::FindOpener(m_pty.device()), 0);
    OtherProcess opener(m_pty.device());
    ASSERT_GT(opener.pid(), 0);
    EXPECT_EQ(SerialLock::FindOpener(m_pty.device()), opener.pid());
}

// The waits of the AT dialogue: they sleep in poll() and end as soon as something happens.
TEST_F(SerialLockTest, WaitEndsWithDataWakeTimeOutOrAtOnceWhenTheLineCloses)
{
    SerialPort port(Settings());
    ASSERT_EQ(port.Open(m_pty.device(), 9600), 0);
    EXPECT_EQ(port.WaitForData(Clock::now() + 50ms), SerialPort::Wait::TimedOut);

    m_pty.send("\r\nOK\r\n");
    EXPECT_EQ(port.WaitForData(Clock::now() + 20s), SerialPort::Wait::Readable);
    std::string bytes;
    EXPECT_TRUE(port.ReadAvailable(bytes));
    EXPECT_EQ(bytes, "\r\nOK\r\n");

    // A wake before the wait is not lost.
    port.Wake();
    EXPECT_EQ(port.WaitForData(Clock::now() + 20s), SerialPort::Wait::Woken);
    std::thread waker([&] { port.Wake(); });
    EXPECT_EQ(port.WaitForData(Clock::now() + 20s), SerialPort::Wait::Woken);
    waker.join();

    const auto start = Clock::now();
    std::thread closer([&] { m_pty.HangUp(); });
    EXPECT_EQ(port.WaitForData(start + 20s), SerialPort::Wait::Gone);
    closer.join();
    EXPECT_FALSE(port.ReadAvailable(bytes));
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_FALSE(port.Write("AT\r"));
}
