#pragma once

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace quillon::test {

// The program's end of a fake phone's pseudo-terminal, raw, as a modem route would open it.
class ModemLine
{
public:
    explicit ModemLine(const std::string& device)
    {
        m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~ModemLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ModemLine(const ModemLine&) = delete;
    ModemLine& operator=(const ModemLine&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    bool Write(const std::string& bytes)
    {
        return ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // What came up to and including the first marker, or everything that came when the limit passes
    // without it (the rest stays for the next read).
    std::string ReadUntil(const std::string& marker,
                          std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto at = m_buffer.find(marker); at != std::string::npos) {
                const std::string out = m_buffer.substr(0, at + marker.size());
                m_buffer.erase(0, at + marker.size());
                return out;
            }
            if (!Fill(deadline)) {
                std::string out;
                out.swap(m_buffer);
                return out;
            }
        }
    }

    // A command and its answer up to the final line given.
    std::string Command(const std::string& command, const std::string& final = "\r\nOK\r\n")
    {
        Write(command + "\r");
        return ReadUntil(final);
    }

    // The phone's side closed: the line reads end of file or an error, or hangs up.
    bool HungUp(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Fill(deadline)) {
        }
        return m_hungUp;
    }

private:
    // Reads what comes before the deadline; false once the deadline passed or the line is gone.
    bool Fill(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_hungUp)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_buffer.append(buffer, size_t(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && !(p.revents & POLLHUP))
            return true;
        m_hungUp = true;
        return false;
    }

    int m_fd = -1;
    std::string m_buffer;
    bool m_hungUp = false;
};

} // namespace quillon::test
