#include "X11Session.h"

#include "ProgramPath.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillon::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(10);
// Where Xvfb finds the pipe it writes its display number to; high enough to be free in the child.
constexpr int kDisplayFd = 63;

// The test program's environment with some variables replaced (or dropped when the value is null).
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, const char*>>& changes)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& change : changes)
            changed = changed || change.first == name;
        if (!changed)
            result.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value)
            result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Starts a program with its output in a log file; -1 when it cannot be started.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
            int passFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (passFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, passFd, kDisplayFd);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// SIGTERM, then SIGKILL if the program has not ended within a few seconds.
void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

bool X11Session::Available()
{
    return !findProgram("Xvfb").empty() && !findProgram("openbox").empty();
}

X11Session::X11Session()
{
    if (!Available())
        m_error = "Xvfb or openbox is not installed";
    else if (startServer() && startWindowManager())
        waitForWindowManager();
}

X11Session::~X11Session()
{
    stop(m_windowManager);
    stop(m_server);
}

bool X11Session::startServer()
{
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0 || pipeFd[1] == kDisplayFd) {
        m_error = "pipe failed";
        return false;
    }
    const std::string log = m_dir.file("xvfb.log");
    m_server = spawn({findProgram("Xvfb"), "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                      "1280x800x24", "-nolisten", "tcp", "-noreset"},
                     environmentWith({}), log, pipeFd[1]);
    ::close(pipeFd[1]);
    if (m_server < 0) {
        ::close(pipeFd[0]);
        m_error = "Xvfb could not be started";
        return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    const auto deadline = Clock::now() + kStartLimit;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{pipeFd[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[32];
        const ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFd[0]);
    if (number.find('\n') == std::string::npos) {
        m_error = "Xvfb did not start: " + readAll(log);
        return false;
    }
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool X11Session::startWindowManager()
{
    // Everything openbox writes stays in the session's folder.
    const std::string home = m_dir.path();
    const std::string config = m_dir.file("config"), cache = m_dir.file("cache"), data = m_dir.file("data"),
                      state = m_dir.file("state");
    const std::string log = m_dir.file("openbox.log");
    m_windowManager = spawn({findProgram("openbox"), "--sm-disable"},
                            environmentWith({{"DISPLAY", m_display.c_str()},
                                             {"HOME", home.c_str()},
                                             {"XDG_CONFIG_HOME", config.c_str()},
                                             {"XDG_CACHE_HOME", cache.c_str()},
                                             {"XDG_DATA_HOME", data.c_str()},
                                             {"XDG_STATE_HOME", state.c_str()},
                                             {"SESSION_MANAGER", nullptr}}),
                            log);
    if (m_windowManager < 0) {
        m_error = "openbox could not be started";
        return false;
    }
    return true;
}

namespace {

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The windows a root property lists (_NET_SUPPORTING_WM_CHECK, _NET_CLIENT_LIST).
std::vector<xcb_window_t> windowsIn(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    std::vector<xcb_window_t> windows;
    if (reply) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return windows;
}

bool contains(const std::vector<xcb_window_t>& windows, xcb_window_t window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

} // namespace

bool X11Session::waitForWindowManager()
{
    xcb_connection_t* c = xcb_connect(m_display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        m_error = "cannot connect to Xvfb on " + m_display;
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t check = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t clients = atomNamed(c, "_NET_CLIENT_LIST");
    const auto deadline = Clock::now() + kStartLimit;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };

    bool answered = false;
    while (!(answered = !windowsIn(c, root, check).empty()) && Clock::now() < deadline)
        pause();

    // openbox names itself before it takes map requests: a window shown in between stays unmanaged.
    // Ready means a probe window has been taken in (shown again while it is not) and let go.
    bool managing = false;
    if (answered) {
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        while (!managing && Clock::now() < deadline) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            xcb_flush(c);
            const auto retry = Clock::now() + std::chrono::milliseconds(500);
            while (!(managing = contains(windowsIn(c, root, clients), probe)) && Clock::now() < retry)
                pause();
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        while (managing && contains(windowsIn(c, root, clients), probe) && Clock::now() < deadline)
            pause();
    }
    xcb_disconnect(c);
    if (!answered || !managing)
        m_error = "openbox did not take the display within 10 s: " + readAll(m_dir.file("openbox.log"));
    return answered && managing;
}

} // namespace quillon::test
