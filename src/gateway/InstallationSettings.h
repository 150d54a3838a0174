#pragma once

#include <string>
#include <string_view>
#include <vector>

// Build-time defaults, under a domain reserved for examples; an installation names its real servers
// in installation.ini.
#ifndef QUILLON_GATEWAY_HOST
#define QUILLON_GATEWAY_HOST "sms.quillon.example"
#endif
#ifndef QUILLON_GATEWAY_DOMAIN
#define QUILLON_GATEWAY_DOMAIN "quillon.example"
#endif
#ifndef QUILLON_WEB_SITE_HOST
#define QUILLON_WEB_SITE_HOST "www.quillon.example"
#endif
#ifndef QUILLON_MAKER_ADDRESS
#define QUILLON_MAKER_ADDRESS "http://www.quillon.example/"
#endif
#ifndef QUILLON_PROGRAM_ADDRESS
#define QUILLON_PROGRAM_ADDRESS "http://www.quillon.example/quillon/"
#endif

namespace quillon {

// The servers this installation talks to. Every value has a built-in default; "installation.ini" in
// the program folder, section [Installation], overrides any of them. A value that is missing, empty or
// not usable keeps its default.
class InstallationSettings
{
public:
    static constexpr const char* kFileName = "installation.ini";
    static constexpr const char* kSection = "Installation";

    // The SMS gateway's server.
    std::string gatewayHost = QUILLON_GATEWAY_HOST;
    int gatewayPort = 80;
    // Requests to hosts containing this text (ignoring case) stay out of the request log. When the
    // file names a gateway host but no domain, the host itself is the marker.
    std::string gatewayDomain = QUILLON_GATEWAY_DOMAIN;
    // The program's web site: news files and the connectivity probe.
    std::string webSiteHost = QUILLON_WEB_SITE_HOST;
    int webSitePort = 80;
    // The maker's web address (the built-in gateway's link) and the program's own page.
    std::string makerAddress = QUILLON_MAKER_ADDRESS;
    std::string programAddress = QUILLON_PROGRAM_ADDRESS;
    // The serial devices to look for a phone on ("SerialPorts", comma-separated absolute paths); empty:
    // those found on the machine.
    std::vector<std::string> serialPorts;

    // Reads installation.ini in the program folder; true when the file was there and read. A missing
    // file leaves the defaults.
    bool Load(const std::string& programFolder);
    // The same over the file's text.
    void ApplyText(std::string_view text);

    // "SerialPorts": the absolute paths of a comma-separated list, trimmed, each once.
    static std::vector<std::string> DevicePaths(std::string_view list);
    // A host name or address that can go into a URL as it is: letters, digits, ".", "-", or an IPv6
    // address in brackets.
    static bool IsValidHost(std::string_view host);
};

} // namespace quillon
