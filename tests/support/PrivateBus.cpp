#include "PrivateBus.h"

#include "ProgramPath.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test {

namespace {

const char* const kConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::atomic<int> g_connectionNumber{0};

} // namespace

void PrivateBus::ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "quillon-tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the test program
}

PrivateBus::PrivateBus()
{
    ensureApplication();
    std::string config = kConfig;
    config.replace(config.find("@DIR@"), 5, m_dir.path());
    const std::string configPath = m_dir.file("bus.conf");
    const std::string logPath = m_dir.file("bus.log");
    writeAll(configPath, config);

    const std::string daemon = findProgram("dbus-daemon");
    if (daemon.empty()) {
        m_error = "dbus-daemon is not installed";
        return;
    }

    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return;
    }
    // Everything the child needs is prepared before fork: only exec runs after it.
    const std::string configArg = "--config-file=" + configPath;
    const std::string addressArg = "--print-address=" + std::to_string(pipeFd[1]);
    std::vector<char*> argv = {const_cast<char*>(daemon.c_str()),     const_cast<char*>(configArg.c_str()),
                               const_cast<char*>("--nofork"),         const_cast<char*>("--nopidfile"),
                               const_cast<char*>(addressArg.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::fcntl(pipeFd[1], F_SETFD, 0); // the daemon writes its address here
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        ::execv(daemon.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    if (pid < 0) {
        ::close(pipeFd[0]);
        m_error = "fork failed";
        return;
    }
    m_pid = pid;

    std::string line;
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
        if (line.find('\n') != std::string::npos)
            break;
    }
    ::close(pipeFd[0]);
    const auto end = line.find('\n');
    if (end == std::string::npos) {
        m_error = "dbus-daemon did not start: " + readAll(logPath);
        return;
    }
    m_address = line.substr(0, end);
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

QDBusConnection PrivateBus::connect()
{
    const QString name = QStringLiteral("quillon-test-bus-%1").arg(++g_connectionNumber);
    m_connections.push_back(name);
    return QDBusConnection::connectToBus(QString::fromStdString(m_address), name);
}

} // namespace quillon::test
