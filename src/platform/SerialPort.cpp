/*
 * Drives a serial line through a non-blocking descriptor, with poll() bounding the waits. Open
 * sets the line up through Configure, which SetBaudRate reuses for a new speed. Both ways of
 * reading go through ReadWaiting: ReadReply gathers a whole answer in the caller's string, while
 * ReadLine keeps unfinished text in m_lineBuffer between calls. The two do not share bytes, so
 * what ReadLine has buffered never shows up in a later reply.
 */
#include "SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

SerialPort::~SerialPort()
{
    Close();
}

int SerialPort::Open(const std::string& device, int baud)
{
    Close();
    m_lastError = 0;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the program's controlling terminal.
    m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_lastError = errno;
        return -1;
    }
    termios current{};
    if (::tcgetattr(m_fd, &current) != 0) {
        // Saved before Close, whose own system call may overwrite errno.
        m_lastError = errno;
        Close();
        return -2;
    }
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_lineBuffer.clear();
}

bool SerialPort::SendCommand(const std::string& text)
{
    if (!IsOpen())
        return false;
    const std::string data = text + "\r";
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // Nothing was written, so the same rest is tried again.
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // The output queue is full: wait up to 2 s for room. On a timeout the call fails
            // although part of the command may already have gone out.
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

} // namespace quillon
