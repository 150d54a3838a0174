#pragma once

#include "TempDir.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quillon::test {

// python-gammu (Debian's python3-gammu) through tests/tools/gammu_oracle.py: an encoder and decoder
// of SMS PDUs written by other people, so the fake phone's own codec is never its only judge.
class GammuOracle
{
public:
    // The interpreter that has the module; empty when none has it (the test is then skipped).
    static const std::string& Python()
    {
        static const std::string found = [] {
            for (const char* candidate : {"python3", "/usr/bin/python3"}) {
                std::string out;
                if (Run({candidate, "-c", "import gammu"}, out, true) == 0)
                    return std::string(candidate);
            }
            return std::string();
        }();
        return found;
    }

    // Sends a request to the script; nothing when it fails, with what it printed in error.
    static std::optional<QJsonArray> Ask(const QJsonObject& request, std::string& error)
    {
        TempDir dir;
        writeAll(dir.file("request.json"), QJsonDocument(request).toJson().toStdString());
        std::string out;
        const int status = Run({Python(), TOOLS_TEST_DIR "/gammu_oracle.py", dir.file("request.json")}, out);
        const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(out));
        if (status != 0 || !answer.isArray()) {
            error = "gammu_oracle.py ended with " + std::to_string(status) + ": " + out;
            return std::nullopt;
        }
        return answer.array();
    }

private:
    // Runs a program without a shell; its standard output in out, its exit status returned (-1 when
    // it could not start or outlived 60 s).
    static int Run(std::vector<std::string> args, std::string& out, bool quiet = false)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        if (quiet)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (spawned != 0) {
            ::close(pipeFds[0]);
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ended = false;
        while (!ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{pipeFds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, size_t(n));
            ended = n <= 0;
        }
        ::close(pipeFds[0]);
        if (!ended)
            ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!ended)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace quillon::test
