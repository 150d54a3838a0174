#pragma once

#include "TempDir.h"

#include <QDBusConnection>

#include <string>
#include <sys/types.h>
#include <vector>

namespace quillon::test {

// A dbus-daemon of its own for one test, listening in a temporary folder and stopped with the object.
// When dbus-daemon cannot be started, ok() is false and error() says why (tests skip).
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return m_pid > 0 && !m_address.empty(); }
    const std::string& error() const { return m_error; }
    const std::string& address() const { return m_address; }

    // A new client connection to this bus, closed when the bus object goes.
    QDBusConnection connect();

    // Qt DBus wants an application object; creates one for the test program when there is none.
    static void ensureApplication();

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    std::string m_address;
    std::string m_error;
    std::vector<QString> m_connections;
};

} // namespace quillon::test
