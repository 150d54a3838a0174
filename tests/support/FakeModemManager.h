#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QThread;

namespace quillon::test {

// A stand-in for ModemManager on a test bus: it owns the well-known name and lists its modems through
// the object manager, each with the "Ports" of org.freedesktop.ModemManager1.Modem. It serves from a
// thread of its own, so the test thread can make blocking calls.
class FakeModemManager
{
public:
    explicit FakeModemManager(const std::string& busAddress);
    ~FakeModemManager();
    FakeModemManager(const FakeModemManager&) = delete;
    FakeModemManager& operator=(const FakeModemManager&) = delete;

    bool ok() const { return m_ok; }
    // A modem owning these ports ("ttyUSB2"; the kinds of MMModemPortType: 3 AT, 6 QMI, 2 net, ...).
    void addModem(const std::vector<std::pair<std::string, unsigned>>& ports);

    class Handler;
    struct Model;

private:
    std::shared_ptr<Model> m_model;
    QThread* m_thread = nullptr;
    Handler* m_handler = nullptr;
    QString m_connectionName;
    bool m_ok = false;
};

} // namespace quillon::test
