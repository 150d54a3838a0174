#include "common/MachineId.h"

#include "common/FileIo.h"

#include <mutex>

namespace quillon {

namespace {

struct Source
{
    std::mutex lock;
    std::string path = MachineId::defaultPath();
    std::optional<uint32_t> fixed;
    std::optional<uint32_t> read; // the file's number, read once per path: it does not change in a run
};

Source& source()
{
    static Source s;
    return s;
}

} // namespace

uint32_t MachineId::parse(const std::string& text)
{
    if (text.size() < 8)
        return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < 8; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        value = value << 4 | digit;
    }
    return value;
}

uint32_t MachineId::number()
{
    Source& s = source();
    std::lock_guard guard(s.lock);
    if (s.fixed)
        return *s.fixed;
    if (!s.read) {
        std::string text;
        s.read = FileIo::readFile(s.path, text) ? parse(text) : 0;
    }
    return *s.read;
}

void MachineId::setPath(const std::string& path)
{
    Source& s = source();
    std::lock_guard guard(s.lock);
    s.path = path;
    s.read.reset();
}

void MachineId::setOverride(std::optional<uint32_t> value)
{
    Source& s = source();
    std::lock_guard guard(s.lock);
    s.fixed = value;
}

} // namespace quillon
