#include "SerialPort.h"

#include "common/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t readChunk = 2048;
constexpr milliseconds byteGap{100};
constexpr milliseconds readTotal{2000};
constexpr milliseconds waitedPoll{100};
constexpr milliseconds waitedSilence{5000};

enum TextId {
    BusyByPid = 40720,
    Busy = 40721,
    BusyHere = 40722,
};

// termios takes speed constants rather than plain numbers. For a speed not listed the output stays
// unset, so callers must test the result first.
bool SpeedFor(int baud, speed_t& speed)
{
    switch (baud) {
    case 9600:
        speed = B9600;
        return true;
    case 19200:
        speed = B19200;
        return true;
    case 38400:
        speed = B38400;
        return true;
    case 57600:
        speed = B57600;
        return true;
    case 115200:
        speed = B115200;
        return true;
    default:
        return false;
    }
}

bool HasData(int fd, milliseconds timeout)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (rc < 0 && errno == EINTR);
    // A hang-up or error alone also wakes poll(), but only POLLIN counts as data.
    return rc > 0 && (p.revents & POLLIN);
}

} // namespace

SerialPort::SerialPort(const SerialPortSettings& settings)
    : m_settings(settings), m_lock(settings.lockFolders)
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

SerialPort::~SerialPort()
{
    Close();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

int SerialPort::Open(const std::string& device, int baud)
{
    Close();
    m_lastError = 0;
    m_lockedByPid = 0;
    if (!m_lock.Acquire(device)) {
        m_lockedByPid = m_lock.HolderPid();
        m_lastError = EBUSY;
        return -4;
    }
    m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_lastError = errno;
        m_lock.Release();
        if (m_lastError == EBUSY) {
            // Held exclusively by a program that keeps no lock file.
            m_lockedByPid = SerialLock::FindOpener(device);
            return -4;
        }
        return -1;
    }
    termios current{};
    if (::tcgetattr(m_fd, &current) != 0) {
        m_lastError = errno;
        Close();
        return -2;
    }
    // Later opens fail with EBUSY, for programs that do not look at lock files (root is not stopped).
    ::ioctl(m_fd, TIOCEXCL);
    if (!Configure(baud)) {
        m_lastError = errno;
        Close();
        return -3;
    }
    // Pseudo-terminals and some USB modems have no modem lines: a phone still answers without them.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIS, &lines);
    ::tcflush(m_fd, TCIOFLUSH);
    m_lineBuffer.clear();
    return 0;
}

bool SerialPort::SetBaudRate(int baud)
{
    return IsOpen() && Configure(baud);
}

bool SerialPort::Configure(int baud)
{
    speed_t speed;
    // Rejected before the terminal is touched, so a wrong speed given to SetBaudRate leaves an
    // open port as it was. errno is set by hand because Open reports it.
    if (!SpeedFor(baud, speed)) {
        errno = EINVAL;
        return false;
    }
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    // CSIZE is a mask over the size bits and must be cleared before CS8 is set. CLOCAL makes the
    // line ignore carrier loss, and CREAD turns the receiver on.
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads are driven by poll(); a read then takes what is there and returns.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return false;
    return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
}

void SerialPort::Close()
{
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    m_fd = -1;
    m_lineBuffer.clear();
    m_lock.Release();
}

std::string SerialPort::BusyText(const std::string& device) const
{
    if (m_lockedByPid == ::getpid())
        return StringTable::filled(BusyHere, {device});
    if (m_lockedByPid > 0)
        return StringTable::filled(BusyByPid, {device, std::to_string(m_lockedByPid)});
    return StringTable::filled(Busy, {device});
}

bool SerialPort::SendCommand(const std::string& text)
{
    return Write(text + "\r");
}

bool SerialPort::Write(std::string_view data)
{
    if (!IsOpen())
        return false;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(readTotal.count())) <= 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

size_t SerialPort::ReadWaiting(std::string& out)
{
    if (!IsOpen() || !HasData(m_fd, milliseconds(0)))
        return 0;
    const auto deadline = Clock::now() + readTotal;
    size_t total = 0;
    char buffer[readChunk];
    // A raw terminal with no data returns 0 rather than EAGAIN; nothing read right after poll() said
    // there was data means the other end hung up.
    bool promised = true;
    while (total < readChunk) {
        // Asking only for what is left of the 2048 bytes keeps a call's total within the limit;
        // the rest waits for the next call.
        ssize_t n = ::read(m_fd, buffer, readChunk - total);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            total += static_cast<size_t>(n);
            promised = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (promised || (n < 0 && errno != EAGAIN))
            break;
        // Waits for the next byte no longer than the shorter of the gap and the remaining time:
        // 1950 ms into the read, 50 ms instead of 100.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds(0) || !HasData(m_fd, std::min(byteGap, left)))
            break;
        promised = true;
    }
    return total;
}

bool SerialPort::ReadReply(std::string& reply, bool wait)
{
    reply.clear();
    if (wait) {
        auto lastData = Clock::now();
        for (;;) {
            if (ReadWaiting(reply) > 0)
                lastData = Clock::now();
            if (reply.starts_with("\r\n"))
                reply.erase(0, 2);
            if (reply.find("\r\nOK\r\n") != std::string::npos ||
                reply.find("\r\nERROR\r\n") != std::string::npos)
                return true;
            // Silence is measured from the last data, not from the start, so a long listing can
            // take more than 5 s as long as it keeps coming.
            if (Clock::now() - lastData >= waitedSilence)
                return false;
            std::this_thread::sleep_for(waitedPoll);
        }
    }
    for (int polls = 1;; ++polls) {
        std::this_thread::sleep_for(milliseconds(m_settings.quickPollMs));
        const bool hadData = ReadWaiting(reply) > 0;
        // Empty polls before the minimum are ignored. With the defaults the earliest end is after
        // 15 pauses of 500 ms, 7.5 s; data in poll 15 leads to a poll 16.
        if (!hadData && polls >= m_settings.quickMinPolls)
            break;
    }
    return !reply.empty();
}

bool SerialPort::TakeLine(std::string& line)
{
    // Modems put CR LF before and after a result, so blank lines are skipped: "\r\nRING\r\n+CL"
    // yields "RING" and leaves "+CL" for a later call.
    while (m_lineBuffer.starts_with("\r\n"))
        m_lineBuffer.erase(0, 2);
    const size_t end = m_lineBuffer.find("\r\n");
    if (end == std::string::npos || end == 0)
        return false;
    line = m_lineBuffer.substr(0, end);
    m_lineBuffer.erase(0, end + 2);
    return true;
}

bool SerialPort::ReadLine(std::string& line)
{
    line.clear();
    if (TakeLine(line))
        return true;
    ReadWaiting(m_lineBuffer);
    return TakeLine(line);
}

SerialPort::Wait SerialPort::WaitForData(Clock::time_point deadline)
{
    if (!IsOpen())
        return Wait::Gone;
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        const int timeout = static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, INT_MAX));
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int rc = ::poll(p, m_wake[0] >= 0 ? 2 : 1, timeout);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return Wait::Gone;
        if (p[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
            return Wait::Woken;
        }
        // A hang-up may come with POLLIN and nothing left to read.
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return Wait::Gone;
        if (p[0].revents & POLLIN)
            return Wait::Readable;
        if (rc == 0 && Clock::now() >= deadline)
            return Wait::TimedOut;
    }
}

bool SerialPort::ReadAvailable(std::string& out)
{
    if (!IsOpen())
        return false;
    char buffer[readChunk];
    // A line that never stops talking still hands back control now and then.
    for (size_t taken = 0; taken < 32 * readChunk;) {
        pollfd p{m_fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, 0);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc == 0)
            return true;
        if (rc < 0 || !(p.revents & POLLIN))
            return false;
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            taken += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        // Readable with nothing to read is the end of the line: a hang-up, a device unplugged.
        return false;
    }
    return true;
}

void SerialPort::Wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 1;
        (void)!::write(m_wake[1], &byte, 1);
    }
}

} // namespace quillon
