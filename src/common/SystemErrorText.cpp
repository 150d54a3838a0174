#include "common/SystemErrorText.h"

#include "common/Cp1252.h"
#include "common/PeopleText.h"
#include "common/StringTable.h"

#include <cerrno>
#include <cstring>

namespace quillon {

namespace {

struct Reason
{
    int error;
    int text; // string-table entry
};

// The reasons a user meets when a file, a folder or a serial device cannot be used.
constexpr Reason kReasons[] = {
    {ENOENT, 40500}, {EACCES, 40501},       {EPERM, 40502},  {ENOSPC, 40503}, {EROFS, 40504},
    {EISDIR, 40505}, {ENOTDIR, 40506},      {EEXIST, 40507}, {EIO, 40508},    {EMFILE, 40509},
    {ENFILE, 40510}, {ENAMETOOLONG, 40511}, {ELOOP, 40512},  {EBUSY, 40513},
#ifdef EDQUOT
    {EDQUOT, 40514},
#endif
    {EINVAL, 40515}, {ENODEV, 40516},       {ENXIO, 40517},  {EFBIG, 40518},  {EAGAIN, 40519},
    {ENOMEM, 40520},
};

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* textOf(const char* returned, const char*)
{
    return returned;
}
[[maybe_unused]] const char* textOf(int returned, const char* buffer)
{
    return returned == 0 ? buffer : "";
}

} // namespace

std::string SystemErrorText::Of(int error)
{
    if (error == 0)
        return {};
    for (const Reason& r : kReasons)
        if (r.error == error && StringTable::has(r.text))
            return StringTable::text(r.text);
    return SystemText(error);
}

std::string SystemErrorText::SystemText(int error)
{
    char buffer[256] = {};
#ifdef _WIN32
    const std::string text = ::strerror_s(buffer, sizeof buffer, error) == 0 ? buffer : "";
#else
    const std::string text = textOf(::strerror_r(error, buffer, sizeof buffer), buffer);
#endif
    // A locale in UTF-8 (the usual one) gives UTF-8; any other is taken as it comes.
    return PeopleText::IsUtf8(text) ? Cp1252::fromUtf8(text) : text;
}

} // namespace quillon
