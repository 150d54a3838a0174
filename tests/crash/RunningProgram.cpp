#include "RunningProgram.h"

#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillon::test {

namespace fs = std::filesystem;

bool programAnswers(const std::string& runtimeFolder, int timeoutMs)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtimeFolder, ec)) {
        if (!entry.is_socket(ec))
            continue;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = entry.path().string();
        if (path.size() >= sizeof address.sun_path) {
            ::close(fd);
            continue;
        }
        std::copy(path.begin(), path.end(), address.sun_path);
        bool answered = false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const char frame[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0}; // come to the front, no data
            pollfd p{fd, POLLIN, 0};
            char reply = 0;
            answered = ::write(fd, frame, sizeof frame) == sizeof frame && ::poll(&p, 1, timeoutMs) == 1 &&
                       ::read(fd, &reply, 1) == 1;
        }
        ::close(fd);
        if (answered)
            return true;
    }
    return false;
}

std::string logTail(const std::string& path, size_t lines)
{
    const std::string text = readAll(path);
    size_t start = text.size();
    for (size_t n = 0; n <= lines && start > 0;) {
        --start;
        if (text[start] == '\n')
            ++n;
    }
    return text.substr(start);
}

} // namespace quillon::test
