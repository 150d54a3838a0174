// One-part messages through the route "Modem GSM" (BeginRun once, N sends, EndRun) to the fake modem on
// a pseudo-terminal that answers at once, against the time a 115200 baud line (10 bits a byte) needs
// for the bytes each send puts on the line and gets back. A pseudo-terminal has no speed, so the ratio
// shows what the route adds of its own: a port opened again per message or a fixed sleep would show at
// once. The bytes are counted as they cross, by the loop that plays the modem (the FakePhone of
// tools/fake-phone on a terminal of this benchmark's own, with the counters); one send's dialogue is
// printed as it went. Several rounds, the same route; the medians are printed. Exits 1 when the median
// misses the target.
//
//   build/bench/bench_modem [rounds] [messages]

#include "delivery/modem/ModemRoute.h"
#include "message/SmsRecord.h"

#include "FakePhone.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quillon;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBaud = 115200;
constexpr double kBitsPerByte = 10; // start, 8 data, stop
constexpr double kTarget = 1.2;

// The modem's side of the line: a FakePhone answering on its own thread, counting every byte that
// crosses either way. A counter is raised before the bytes move on, so once the route has read its
// final OK, everything of that send is counted.
struct CountingModem
{
    FakePhone phone;
    int master = -1;
    int holder = -1; // the device held open between runs, so that the line never hangs up
    int wake[2] = {-1, -1};
    std::string device;
    std::atomic<long long> toModem{0};
    std::atomic<long long> fromModem{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> capturing{false};
    std::mutex transcriptMutex;
    std::vector<std::pair<char, std::string>> transcript; // '>' the route's bytes, '<' the modem's
    std::thread thread;
};

void fail(const std::string& why)
{
    std::fprintf(stderr, "bench_modem: %s\n", why.c_str());
    std::exit(1);
}

void note(CountingModem& m, char side, const std::string& bytes)
{
    if (!m.capturing || bytes.empty())
        return;
    std::lock_guard lock(m.transcriptMutex);
    m.transcript.emplace_back(side, bytes);
}

void writeAll(CountingModem& m, const std::string& bytes)
{
    m.fromModem += static_cast<long long>(bytes.size());
    note(m, '<', bytes);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m.master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (!(n < 0 && errno == EINTR))
            fail(std::string("write to the pseudo-terminal: ") + std::strerror(errno));
    }
}

void answer(CountingModem& m)
{
    while (!m.stop) {
        writeAll(m, m.phone.TakeDue(Clock::now()));
        int wait = 200;
        if (const auto due = m.phone.NextDue())
            wait = static_cast<int>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count(), 0, 200));
        pollfd fds[2] = {{m.master, POLLIN, 0}, {m.wake[0], POLLIN, 0}};
        if (::poll(fds, 2, wait) <= 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char drain[16];
            while (::read(m.wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            char buffer[512];
            const ssize_t n = ::read(m.master, buffer, sizeof buffer);
            if (n > 0) {
                const std::string bytes(buffer, static_cast<size_t>(n));
                m.toModem += n;
                note(m, '>', bytes);
                writeAll(m, m.phone.Receive(bytes, Clock::now()));
                continue;
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR))
            fail("the pseudo-terminal hung up");
    }
}

void startModem(CountingModem& m)
{
    std::string error;
    if (!m.phone.LoadScript("manufacturer=Bench\nmodel=Modem\n", error))
        fail("script: " + error);
    m.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m.master < 0 || ::grantpt(m.master) != 0 || ::unlockpt(m.master) != 0 || !::ptsname(m.master))
        fail(std::string("no pseudo-terminal: ") + std::strerror(errno));
    termios t{};
    if (::tcgetattr(m.master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m.master, TCSANOW, &t);
    }
    if (::pipe2(m.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        fail("no pipe");
    m.device = ::ptsname(m.master);
    m.holder = ::open(m.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m.holder < 0)
        fail("cannot open " + m.device + ": " + std::strerror(errno));
    m.thread = std::thread([&m] { answer(m); });
}

void poke(CountingModem& m)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(m.wake[1], &c, 1);
}

void stopModem(CountingModem& m)
{
    m.stop = true;
    poke(m);
    m.thread.join();
    ::close(m.holder);
    ::close(m.master);
    ::close(m.wake[0]);
    ::close(m.wake[1]);
}

std::string visible(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == 0x1A)
            out += "<Ctrl-Z>";
        else if (c == 0x1B)
            out += "<ESC>";
        else
            out += c;
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Round
{
    double seconds = 0;         // BeginRun to the end of EndRun
    double firstSeconds = 0;    // BeginRun and the first send, which opens the line
    double steadySeconds = 0;   // the sends after the first (which opens the line)
    double bytesPerSend = 0;    // both ways, the sends after the first
    long long openingBytes = 0; // what the first send adds to a send's own bytes
};

Round run(ModemRoute& route, CountingModem& modem, int messages, bool capture)
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.header.clear();
    sms.signature.clear();
    char text[64];
    long long firstBytes = 0, steadyBytes = 0;
    Clock::time_point steadyStart;
    const auto start = Clock::now();
    route.BeginRun();
    for (int i = 0; i < messages; ++i) {
        std::snprintf(text, sizeof text, "Messaggio di prova numero %05d", i);
        sms.text = text;
        if (i == 1)
            steadyStart = Clock::now();
        modem.capturing = capture && i == 1;
        const long long before = modem.toModem + modem.fromModem;
        const RouteOutcome outcome = route.Send(sms, SendSettings{});
        const long long crossed = modem.toModem + modem.fromModem - before;
        modem.capturing = false;
        if (!outcome.IsSent())
            fail("message " + std::to_string(i) + " not sent: " + outcome.reason);
        if (outcome.references.size() != 1)
            fail("message " + std::to_string(i) + " went as " + std::to_string(outcome.references.size()) +
                 " parts");
        (i == 0 ? firstBytes : steadyBytes) += crossed;
    }
    const auto steadyEnd = Clock::now();
    route.EndRun();
    Round r;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.firstSeconds = std::chrono::duration<double>(steadyStart - start).count();
    r.steadySeconds = std::chrono::duration<double>(steadyEnd - steadyStart).count();
    r.bytesPerSend = static_cast<double>(steadyBytes) / (messages - 1);
    r.openingBytes = firstBytes - static_cast<long long>(r.bytesPerSend + 0.5);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const int messages = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (rounds < 1 || messages < 2)
        fail("usage: bench_modem [rounds >= 1] [messages >= 2]");
    // As in the program: the route asks ModemManager on the system bus about the device.
    QCoreApplication app(argc, argv);

    CountingModem modem;
    startModem(modem);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("quillon-bench-modem-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    std::ofstream(data / "options.ini") << "[Modem GSM]\r\nDevice=" << modem.device << "\r\nSpeed=115200\r\n";
    ModemRoute route(data.string());

    std::vector<double> perMessage, steadyPerMessage, ratios, steadyRatios, bytes, opening;
    long long openingBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        const Round round = run(route, modem, messages, r == 0);
        const double lineSeconds = round.bytesPerSend * kBitsPerByte / kBaud;
        const double each = round.seconds / messages;
        const double steadyEach = round.steadySeconds / (messages - 1);
        perMessage.push_back(each);
        steadyPerMessage.push_back(steadyEach);
        ratios.push_back(each / lineSeconds);
        steadyRatios.push_back(steadyEach / lineSeconds);
        bytes.push_back(round.bytesPerSend);
        opening.push_back(round.firstSeconds);
        openingBytes = round.openingBytes;
        std::printf("round %d: %d messages in %.3f s: %.4f ms a message (%.4f ms after the first), "
                    "%.1f bytes a send, line time %.3f ms, route / line %.4f\n",
                    r + 1, messages, round.seconds, each * 1e3, steadyEach * 1e3, round.bytesPerSend,
                    lineSeconds * 1e3, each / lineSeconds);
    }
    stopModem(modem);
    const size_t taken = modem.phone.Messages().size();
    if (taken != static_cast<size_t>(rounds) * messages)
        fail("the modem took " + std::to_string(taken) + " messages");
    std::filesystem::remove_all(data);

    std::printf("one send as it crossed the line (> to the modem, < from it):\n");
    for (const auto& [side, piece] : modem.transcript)
        std::printf("  %c %s (%zu bytes)\n", side, visible(piece).c_str(), piece.size());
    const double lineMs = median(bytes) * kBitsPerByte / kBaud * 1e3;
    const double ratio = median(ratios);
    std::printf("median of %d rounds, %d one-part messages each:\n", rounds, messages);
    std::printf("  route: %.4f ms a message over the whole run, %.4f ms after the first; the first %.3f ms "
                "(it also opens the line: %lld bytes more)\n",
                median(perMessage) * 1e3, median(steadyPerMessage) * 1e3, median(opening) * 1e3,
                openingBytes);
    std::printf("  line: %.0f bytes a send at %.0f baud, %.0f bits a byte: %.3f ms\n", median(bytes), kBaud,
                kBitsPerByte, lineMs);
    std::printf("  route / line time: %.4f over the run, %.4f after the first (target: at most %.1f): %s\n",
                ratio, median(steadyRatios), kTarget, ratio <= kTarget ? "met" : "MISSED");
    return ratio <= kTarget ? 0 : 1;
}
