#pragma once

#include "platform/NetworkManagerClient.h"

#include <QDBusConnection>

#include <atomic>
#include <string>

namespace quillon {

// Whether the machine is online and the hang-up of a dial-up line, held by the main window.
//
// Dial-up lines are the modem and PPP connections of NetworkManager. When NetworkManager manages such a
// device, only its dial-up connections count: exactly one, activated, is "connected"; a machine online
// through a network card only is not. Without dial-up support the machine counts as online when
// NetworkManager says so (or, without NetworkManager, when a default route exists) and the program's
// web site can be reached. Nothing is cached: every question asks the system again.
class ConnectionControl
{
public:
    // Why no dial-up line can be hung up: NetworkManager does not answer, or it manages no modem or PPP
    // device.
    static constexpr int kNoNetworkManagerText = 40300;
    static constexpr int kNoDialUpDeviceText = 40301;

    struct Settings
    {
        // The program's web site: the probe's target.
        std::string webSiteHost;
        int webSitePort = 80;
        // Routing table consulted when NetworkManager does not answer.
        std::string routeTable = "/proc/net/route";
        int busTimeoutMs = 2000;
        int probeTimeoutMs = 5000;
    };

    // NetworkManager on the system bus.
    explicit ConnectionControl(Settings settings);
    // NetworkManager on the given bus (tests run a private one).
    ConnectionControl(QDBusConnection bus, Settings settings);

    // Decides once whether dial-up lines can be managed: NetworkManager answers and has a modem or PPP
    // device.
    void LoadConnectionLibraries();
    bool dialUpAvailable() const { return m_dialUp; }
    // Why dial-up lines cannot be managed, in the user's words; empty when they can.
    std::string DialUpMissingReason() const;

    bool IsConnected() const;
    // Deactivates the one active dial-up connection. True also when there is nothing to hang up; false
    // (after saying why) without dial-up support, and false when NetworkManager refuses.
    bool HangUp() const;
    // True when dial-up lines can be managed; otherwise, unless quiet, says why not.
    bool EnsureDialUp(bool quiet) const;

private:
    bool onlineWithoutDialUp() const;
    void showDialUpMissing() const;

    Settings m_settings;
    NetworkManagerClient m_networkManager;
    std::atomic<bool> m_dialUp{false};
    std::atomic<int> m_missingText{kNoNetworkManagerText};
};

} // namespace quillon
