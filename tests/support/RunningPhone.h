#pragma once

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillon::test {

// The fake-phone program started with arguments; its output is read through a pipe.
class RunningPhone
{
public:
    // program: the built fake-phone; args: its arguments.
    RunningPhone(const std::string& program, std::vector<std::string> args)
    {
        args.insert(args.begin(), program);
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
    int exitCode(std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The device path the fake phone prints first; empty when the line is something else.
inline std::string deviceOf(const std::string& line)
{
    const std::string prefix = "fake-phone listening on ";
    return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

} // namespace quillon::test
