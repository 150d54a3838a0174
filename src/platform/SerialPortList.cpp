/*
 * Builds the list of serial devices to try by looking at the kernel's terminal directory. Built-in
 * ports are asked for by name and tested for hardware; the other kinds are picked from one
 * directory listing by prefix and sorted by number. A list configured by the user replaces this
 * search entirely.
 */
#include "platform/SerialPortList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace quillon {

namespace {

// A built-in port the kernel knows no hardware for has type 0 (unknown).
bool IsRealPort(const std::string& sysTty, const std::string& name)
{
    std::ifstream type(sysTty + "/" + name + "/type");
    int kind = 0;
    // A missing or unreadable type file fails the extraction, so the port counts as absent.
    return type >> kind && kind > 0;
}

// The number after the prefix, or -1 when the name is not the prefix followed by digits only.
long NumberAfter(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long number = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        // The limit is tested before the next digit is added, so the value stays below 1000010 and
        // cannot overflow a long. "ttyUSB10" gives 10, "ttyUSB1a" gives -1.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || number > 100000)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

} // namespace

std::vector<std::string> SerialPortList::Present(const std::string& sysTty, const std::string& dev)
{
    std::vector<std::string> ports;
    for (int n = 0; n < 4; ++n) {
        const std::string name = "ttyS" + std::to_string(n);
        if (IsRealPort(sysTty, name))
            ports.push_back(dev + "/" + name);
    }
    std::vector<std::string> names;
    std::error_code error;
    // If the directory cannot be opened, the error code keeps the constructor from throwing and
    // the loop sees no entries.
    for (const auto& entry : std::filesystem::directory_iterator(sysTty, error))
        names.push_back(entry.path().filename().string());
    for (const std::string prefix : {"ttyACM", "ttyUSB", "rfcomm"}) {
        std::vector<std::pair<long, std::string>> found;
        for (const std::string& name : names) {
            if (const long number = NumberAfter(name, prefix); number >= 0)
                found.emplace_back(number, name);
        }
        // Pairs sort by number first, which puts ttyUSB2 before ttyUSB10; sorting by name would
        // not.
        std::sort(found.begin(), found.end());
        for (const auto& [number, name] : found)
            ports.push_back(dev + "/" + name);
    }
    return ports;
}

std::vector<std::string> SerialPortList::ToProbe(const std::vector<std::string>& configured,
                                                 const std::string& sysTty, const std::string& dev)
{
    // Configured names are passed on as they are, in the user's order and without a check that
    // they exist.
    return configured.empty() ? Present(sysTty, dev) : configured;
}

} // namespace quillon
