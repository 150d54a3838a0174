/*
 * Reads the installation's servers, addresses and serial devices out of INI text and lays them
 * over the values the object already holds. Load finds and reads the file, then hands its text to
 * ApplyText, which fetches one key at a time through the small readers above it. Each reader
 * writes to its field only after the value has passed its check, so an unusable entry leaves the
 * field as it was.
 */
#include "gateway/InstallationSettings.h"

#include "common/FileIo.h"
#include "common/IniFile.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace quillon {

namespace {

std::optional<std::string> valueOf(std::string_view text, std::string_view key)
{
    const std::string value = IniFile::StringFrom(text, InstallationSettings::kSection, key, {});
    // An empty value counts as a missing key, so "GatewayHost=" keeps the current host instead of
    // clearing it.
    if (value.empty())
        return std::nullopt;
    return value;
}

void readHost(std::string_view text, std::string_view key, std::string& host)
{
    if (auto v = valueOf(text, key); v && InstallationSettings::IsValidHost(*v))
        host = *v;
}

void readPort(std::string_view text, std::string_view key, int& port)
{
    // The current port goes in as the fallback; a value outside 1 to 65535, such as 70000, is
    // dropped and the port stays.
    const int value = IniFile::IntFrom(text, InstallationSettings::kSection, key, port);
    if (value >= 1 && value <= 65535)
        port = value;
}

// A web address shown to the user and opened by the desktop: http or https only.
void readAddress(std::string_view text, std::string_view key, std::string& address)
{
    auto v = valueOf(text, key);
    if (!v)
        return;
    std::string lower;
    for (const char c : v->substr(0, 8))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.starts_with("http://") || lower.starts_with("https://"))
        address = *v;
}

} // namespace

bool InstallationSettings::Load(const std::string& programFolder)
{
    std::string path = programFolder.empty() ? std::string(".") : programFolder;
    if (path.back() != '/')
        path += '/';
    path += kFileName;
    std::string text;
    if (!FileIo::readFile(path, text))
        return false;
    ApplyText(text);
    return true;
}

void InstallationSettings::ApplyText(std::string_view text)
{
    // Kept to tell whether the file really changed the host: a new host without a GatewayDomain
    // becomes its own log marker, while an unchanged host keeps the marker already set.
    const std::string hostBefore = gatewayHost;
    readHost(text, "GatewayHost", gatewayHost);
    readPort(text, "GatewayPort", gatewayPort);
    if (auto domain = valueOf(text, "GatewayDomain"))
        gatewayDomain = *domain;
    else if (gatewayHost != hostBefore)
        gatewayDomain = gatewayHost;
    readHost(text, "WebSiteHost", webSiteHost);
    readPort(text, "WebSitePort", webSitePort);
    readAddress(text, "MakerAddress", makerAddress);
    readAddress(text, "ProgramAddress", programAddress);
    if (auto ports = valueOf(text, "SerialPorts"))
        serialPorts = DevicePaths(*ports);
}

std::vector<std::string> InstallationSettings::DevicePaths(std::string_view list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    // The last piece ends at list.size(), which puts start one past it and ends the loop; an empty
    // list gives one empty piece, which is dropped.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view path = list.substr(start, end - start);
        while (!path.empty() && std::isspace(static_cast<unsigned char>(path.front())))
            path.remove_prefix(1);
        while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back())))
            path.remove_suffix(1);
        // Only absolute paths: a relative one would depend on the folder the program runs in.
        if (!path.empty() && path.front() == '/' &&
            std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.emplace_back(path);
        start = end + 1;
    }
    return paths;
}

bool InstallationSettings::IsValidHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    if (host.front() == '[') {
        // Four characters is the shortest bracketed form, as in "[::]". Only the characters inside
        // are checked, not the structure of the address.
        if (host.size() < 4 || host.back() != ']')
            return false;
        for (const char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        return true;
    }
    if (host.front() == '-' || host.front() == '.')
        return false;
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return true;
}

} // namespace quillon
