#include "PhoneTerminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quillon {

namespace {

using Clock = FakePhone::Clock;
using std::chrono::milliseconds;

// Milliseconds from now to a moment, within 0 and the longest wait.
int WaitMs(std::optional<Clock::time_point> due, Clock::time_point now, int longest)
{
    if (!due)
        return longest;
    const auto ms = std::chrono::ceil<milliseconds>(*due - now).count();
    return int(std::clamp<long long>(ms, 0, longest));
}

} // namespace

PhoneTerminal::PhoneTerminal(FakePhone phone) : m_phone(std::move(phone)) {}

PhoneTerminal::~PhoneTerminal()
{
    Stop();
    CloseLine();
    for (int& fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

bool PhoneTerminal::Open(std::string& error)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || !::ptsname(master)) {
        error = std::string("no pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0)
            ::close(master);
        return false;
    }
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        ::close(master);
        return false;
    }
    termios t{};
    if (::tcgetattr(master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }
    std::lock_guard lock(m_mutex);
    m_master = master;
    m_device = ::ptsname(master);
    return true;
}

std::string PhoneTerminal::Device() const
{
    std::lock_guard lock(m_mutex);
    return m_device;
}

void PhoneTerminal::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Run([this] { return m_stop.load(); }, false); });
}

void PhoneTerminal::Stop()
{
    m_stop = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
}

void PhoneTerminal::Run(const std::function<bool()>& stop, bool once)
{
    constexpr int kLongestWait = 200;
    while (!stop()) {
        auto now = Clock::now();
        std::optional<Clock::time_point> next;
        {
            std::lock_guard lock(m_mutex);
            if (m_master < 0)
                return;
            Write(m_phone.TakeDue(now));
            if (m_phone.CablePulled()) {
                CloseLine();
                m_changed.notify_all();
                return;
            }
            next = m_phone.NextDue();
            m_changed.notify_all();
        }
        const int wait = WaitMs(next, now, kLongestWait);
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int rc = ::poll(fds, 2, wait);
        if (rc < 0 && errno != EINTR)
            return;
        if (rc <= 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[512];
        const ssize_t n = (fds[0].revents & POLLIN) ? ::read(m_master, buffer, sizeof buffer) : -1;
        if (n > 0) {
            std::lock_guard lock(m_mutex);
            Write(m_phone.Receive(std::string(buffer, size_t(n)), Clock::now()));
            m_changed.notify_all();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        {
            std::lock_guard lock(m_mutex);
            // Nobody holds the device open: before the first command that only means "not yet".
            if (once && m_phone.CommandsSeen() > 0)
                return;
            next = m_phone.NextDue();
        }
        // The terminal reports the hang-up at once every time: wait on the wake pipe instead, with
        // the phone's timers still kept.
        pollfd wake{m_wake[0], POLLIN, 0};
        ::poll(&wake, 1, std::min(50, WaitMs(next, Clock::now(), 50)));
    }
}

void PhoneTerminal::PullCable()
{
    {
        std::lock_guard lock(m_mutex);
        m_phone.PullCable();
    }
    Wake();
}

bool PhoneTerminal::CablePulled() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.CablePulled();
}

void PhoneTerminal::WriteRaw(const std::string& bytes, std::chrono::milliseconds after)
{
    {
        std::lock_guard lock(m_mutex);
        m_phone.WriteRaw(bytes, Clock::now() + after);
    }
    Wake();
}

std::vector<ReceivedPart> PhoneTerminal::Parts() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.Parts();
}

std::vector<ReceivedMessage> PhoneTerminal::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.Messages();
}

std::vector<SentReport> PhoneTerminal::Reports() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.Reports();
}

std::vector<std::string> PhoneTerminal::Refusals() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.Refusals();
}

std::vector<std::string> PhoneTerminal::CommandLog() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.CommandLog();
}

std::string PhoneTerminal::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.Received();
}

int PhoneTerminal::Cancels() const
{
    std::lock_guard lock(m_mutex);
    return m_phone.Cancels();
}

bool PhoneTerminal::WaitFor(const std::function<bool(const FakePhone&)>& condition,
                            std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return condition(m_phone); });
}

bool PhoneTerminal::WaitForMessages(size_t count, std::chrono::milliseconds limit) const
{
    return WaitFor([count](const FakePhone& phone) { return phone.Messages().size() >= count; }, limit);
}

bool PhoneTerminal::WaitForCablePulled(std::chrono::milliseconds limit) const
{
    // Pulled, and the line closed: the loop notifies once it has closed it.
    return WaitFor([this](const FakePhone& phone) { return phone.CablePulled() && m_master < 0; }, limit);
}

void PhoneTerminal::Write(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size() && m_master >= 0) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            std::fprintf(stderr, "fake-phone: write failed: %s\n", std::strerror(errno));
            return;
        }
    }
}

void PhoneTerminal::CloseLine()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PhoneTerminal::Wake()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

} // namespace quillon
