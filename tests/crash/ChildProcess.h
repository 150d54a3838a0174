#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillon::test {

// A program started with its own environment, its output going to a log file. The process is killed
// (SIGKILL) and reaped when the object goes, unless it ended before.
class ChildProcess
{
public:
    struct Exit
    {
        bool ended = false; // reaped
        bool signalled = false;
        int code = 0; // exit status, or the signal number when signalled
        std::string describe() const;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The current environment with `changes` applied (an empty value removes the variable).
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& changes, const std::string& logFile);
    const std::string& error() const { return m_error; }
    pid_t pid() const { return m_pid; }

    bool running();
    void signal(int number);
    // Waits at most timeoutMs for the end; the result says whether it came.
    const Exit& waitFor(int timeoutMs);
    const Exit& exit() const { return m_exit; }

private:
    bool reap(bool block);

    pid_t m_pid = -1;
    Exit m_exit;
    std::string m_error;
};

} // namespace quillon::test
