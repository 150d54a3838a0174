// fake-phone: a GSM phone on a pseudo-terminal, answering a phonebook import from a script.
//
// Usage: fake-phone [--once] SCRIPT
//   Prints "fake-phone listening on /dev/pts/N" on the first line and answers AT commands sent to
//   that device until SIGTERM or SIGINT; with --once it ends when the other side closes the device
//   after at least one command.
//
// The script is a text file of lines, '#' starts a comment:
//   manufacturer=Nokia                     answer to AT+CGMI
//   model=6310i                            answer to AT+CGMM
//   baud=9600,115200                       the speeds the phone answers at (a pseudo-terminal has
//                                          none: use ignore-first to play a phone at another speed)
//   ignore-first=2                         the first 2 ATE0 get no answer at all
//   storage SM=(1-250)                     AT+CPBS="SM" selects it; AT+CPBR=? answers
//                                          +CPBR: (1-250),20,14 (or the text given after the range)
//   storage ME=error                       AT+CPBS="ME" answers +CME ERROR: 10
//   storage FD=plain-error                 AT+CPBS="FD" answers ERROR
//   entry SM=1,"3471234567",129,"Mario"    one +CPBR: line for AT+CPBR=a,b when its index is in a..b
//   unsolicited=RING                       a line sent once, before the next answer
//   silent-after=3                         a listing stops after 3 entries, with no final OK
//   echo=on                                every command is echoed before its answer
//   charset=GSM                            AT+CSCS? answers +CSCS: "GSM"; names, written in UTF-8 in
//                                          the script, are sent in that set (GSM, UCS2, IRA, 8859-1;
//                                          any other as written). Without it AT+CSCS? answers ERROR
//                                          and names go as written.
// The first storage in the script is the one selected at the start. Other commands answer ERROR.

#include "FakePhone.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

void usage()
{
    std::puts("Usage: fake-phone [--once] SCRIPT\n"
              "Plays a GSM phone on a pseudo-terminal: prints \"fake-phone listening on DEVICE\", then\n"
              "answers ATE0, AT+CGMI, AT+CGMM, AT+CSCS?, AT+CPBS=\"XX\", AT+CPBR=? and AT+CPBR=a,b from\n"
              "SCRIPT until SIGTERM or SIGINT.\n"
              "  --once   end when the other side closes the device after at least one command\n"
              "Script lines ('#' starts a comment):\n"
              "  manufacturer=TEXT, model=TEXT      answers to AT+CGMI and AT+CGMM\n"
              "  baud=RATE[,RATE...]                speeds it answers at (not seen on a pseudo-terminal)\n"
              "  ignore-first=N                     the first N ATE0 get no answer\n"
              "  storage XX=(first-last)[,n,t]      a phonebook; error or plain-error to refuse it\n"
              "  entry XX=INDEX,\"NUMBER\",TYPE,\"NAME\"  an entry of storage XX, listed in order\n"
              "  unsolicited=TEXT                   a line sent once before the next answer\n"
              "  silent-after=N                     a listing stops after N entries, with no OK\n"
              "  echo=on|off                        echo commands back (a phone ignoring ATE0)\n"
              "  charset=SET                        answer AT+CSCS? with SET and send the names (UTF-8\n"
              "                                     in the script) in it: GSM, UCS2, IRA, 8859-1");
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool once = false;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (arg == "--once") {
            once = true;
        } else if (scriptPath.empty() && !arg.starts_with("-")) {
            scriptPath = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (scriptPath.empty()) {
        usage();
        return 2;
    }

    std::ifstream file(scriptPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fake-phone: cannot read %s\n", scriptPath.c_str());
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    quillon::FakePhone phone;
    std::string error;
    if (!phone.LoadScript(text.str(), error)) {
        std::fprintf(stderr, "fake-phone: %s: %s\n", scriptPath.c_str(), error.c_str());
        return 1;
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || !::ptsname(master)) {
        std::fprintf(stderr, "fake-phone: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // Raw from the start, so nothing is echoed or translated before the other side sets its line up.
    termios t{};
    if (::tcgetattr(master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
    }

    struct sigaction action
    {
    };
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("fake-phone listening on %s\n", ::ptsname(master));
    std::fflush(stdout);

    while (!g_stop) {
        pollfd p{master, POLLIN, 0};
        const int rc = ::poll(&p, 1, 200);
        if (rc < 0 && errno != EINTR)
            break;
        if (rc <= 0)
            continue;
        char buffer[512];
        const ssize_t n = (p.revents & POLLIN) ? ::read(master, buffer, sizeof buffer) : -1;
        if (n > 0) {
            if (!writeAll(master, phone.Receive(std::string(buffer, static_cast<size_t>(n)))))
                std::fprintf(stderr, "fake-phone: write failed: %s\n", std::strerror(errno));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nobody holds the device open: before the first command that only means "not yet".
        if (once && phone.CommandsSeen() > 0)
            break;
        ::usleep(50000);
    }
    ::close(master);
    return 0;
}
