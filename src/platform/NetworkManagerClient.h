#pragma once

#include <QDBusConnection>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// A small client of NetworkManager over D-Bus: its global state, whether it manages a dial-up device
// (modem or PPP), its active dial-up connections and their deactivation. Every call asks the daemon
// again; nothing is cached. An empty optional means the daemon did not answer.
class NetworkManagerClient
{
public:
    // NMState: CONNECTED_LOCAL and above mean at least one interface is up with an address.
    static constexpr uint32_t kStateConnectedLocal = 50;
    // NMDeviceType values of dial-up kinds.
    static constexpr uint32_t kDeviceTypeModem = 8;
    static constexpr uint32_t kDeviceTypePpp = 23;
    // NMActiveConnectionState.
    static constexpr uint32_t kActiveStateActivated = 2;

    struct ActiveConnection
    {
        std::string path; // D-Bus object path
        std::string type; // connection type: "gsm", "cdma", "pppoe", "802-3-ethernet", ...
        uint32_t state = 0;
    };

    explicit NetworkManagerClient(QDBusConnection bus, int timeoutMs = 2000);

    std::optional<uint32_t> globalState() const;
    // True when the daemon answers and one of its devices is a modem or PPP device.
    bool hasDialUpDevice() const;
    // The active connections that run over a modem or PPP device, or whose type is a dial-up kind.
    std::optional<std::vector<ActiveConnection>> dialUpConnections() const;
    bool deactivate(const std::string& activeConnectionPath) const;

private:
    std::optional<QVariant> property(const QString& path, const QString& interface,
                                     const QString& name) const;
    std::optional<QVariantMap> allProperties(const QString& path, const QString& interface) const;
    std::optional<std::vector<QString>> devices() const;
    std::optional<uint32_t> deviceType(const QString& devicePath) const;

    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace quillon
