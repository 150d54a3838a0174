#pragma once

#include <QDBusConnection>

#include <string>

namespace quillon {

// Whether ModemManager, on the system bus, owns the modem a serial device belongs to: a program that
// talks AT on such a port gets garbled answers, so the modem route steps aside and points to
// ModemManager instead.
class ModemManagerPorts
{
public:
    static constexpr const char* kService = "org.freedesktop.ModemManager1";

    explicit ModemManagerPorts(QDBusConnection bus, int timeoutMs = 1000);
    // device: "/dev/ttyUSB2" or its name. False when ModemManager does not answer or lists no such port.
    bool Holds(const std::string& device) const;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace quillon
