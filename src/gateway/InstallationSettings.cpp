#include "gateway/InstallationSettings.h"

#include "common/FileIo.h"
#include "common/IniFile.h"

#include <cctype>
#include <optional>

namespace quillon {

namespace {

std::optional<std::string> valueOf(std::string_view text, std::string_view key)
{
    const std::string value = IniFile::StringFrom(text, InstallationSettings::kSection, key, {});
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
}

bool InstallationSettings::IsValidHost(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    if (host.front() == '[') {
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
