/*
 * Starts a program with posix_spawn and follows it until its end is collected. The signalling,
 * waiting and status calls go through reap(), which asks waitpid for the status and stores it in
 * m_exit. Once m_exit.ended is set the pid is not used again, because the system may give it to
 * another process.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillon::test {

std::string ChildProcess::Exit::describe() const
{
    if (!ended)
        return "still running";
    if (signalled)
        return std::string("killed by signal ") + std::to_string(code) + " (" + ::strsignal(code) + ")";
    return "exit status " + std::to_string(code);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_exit.ended) {
        ::kill(m_pid, SIGKILL);
        reap(true);
    }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& changes, const std::string& logFile)
{
    std::map<std::string, std::string> env;
    // Only the first equals sign splits an entry, so A=b=c becomes the name A with the value b=c.
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            env[std::string(static_cast<const char*>(*e), eq)] = eq + 1;
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            env.erase(name);
        else
            env[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : env)
        envText.push_back(name + "=" + value);
    // Pointers are taken only when envText is complete, since a growing vector could move its
    // strings and leave them dangling. The same holds for args and argv.
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // File actions run in the order they were added, so stdout must already be the log when stderr
    // is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int result = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) {
        m_pid = -1;
        m_error = "cannot start " + program + ": " + std::strerror(result);
        return false;
    }
    // Forgets the end of an earlier run; otherwise reap() would report the new process as ended.
    m_exit = {};
    return true;
}

bool ChildProcess::reap(bool block)
{
    if (m_pid <= 0 || m_exit.ended)
        return m_exit.ended;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG waitpid returns 0 while the child still runs, which counts as not ended.
    if (got != m_pid)
        return false;
    m_exit.ended = true;
    m_exit.signalled = WIFSIGNALED(status);
    m_exit.code = m_exit.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

bool ChildProcess::running()
{
    return m_pid > 0 && !reap(false);
}

void ChildProcess::signal(int number)
{
    // running() collects a finished child first, so the signal cannot reach a stranger that got
    // the same pid.
    if (running())
        ::kill(m_pid, number);
}

const ChildProcess::Exit& ChildProcess::waitFor(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The child is checked before the clock, so even a timeout of 0 notices a process that has
    // already ended.
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_exit;
}

} // namespace quillon::test
