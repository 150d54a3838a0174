#pragma once

#include <QDBusConnection>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QThread;

namespace quillon::test {

// A stand-in for NetworkManager on a test bus: it owns the well-known name and answers the calls the
// program makes (global state, devices and their types, active connections with type, state and devices,
// DeactivateConnection). It serves from a thread of its own, so the test thread can make blocking calls.
class FakeNetworkManager
{
public:
    static constexpr uint32_t kEthernet = 1;
    static constexpr uint32_t kModem = 8;
    static constexpr uint32_t kPpp = 23;
    static constexpr uint32_t kActivating = 1;
    static constexpr uint32_t kActivated = 2;

    explicit FakeNetworkManager(const std::string& busAddress);
    ~FakeNetworkManager();
    FakeNetworkManager(const FakeNetworkManager&) = delete;
    FakeNetworkManager& operator=(const FakeNetworkManager&) = delete;

    // False when the name could not be taken on the bus.
    bool ok() const { return m_ok; }

    void setState(uint32_t state);
    // Returns the device's object path.
    std::string addDevice(uint32_t deviceType);
    // Returns the active connection's object path.
    std::string addActiveConnection(const std::string& type, uint32_t state,
                                    const std::vector<std::string>& devicePaths);
    // DeactivateConnection then answers with an error.
    void refuseDeactivation(bool refuse);
    // The active connections deactivated so far, in order.
    std::vector<std::string> deactivated() const;

    class Handler;

private:
    struct Active
    {
        std::string type;
        uint32_t state;
        std::vector<std::string> devices;
    };
    struct Model
    {
        mutable std::mutex mutex;
        uint32_t state = 70; // CONNECTED_GLOBAL
        std::map<std::string, uint32_t> devices;
        std::map<std::string, Active> active;
        std::vector<std::string> deactivated;
        bool refuse = false;
        int nextId = 1;
    };

    std::shared_ptr<Model> m_model;
    QString m_connectionName;
    QThread* m_thread = nullptr;
    Handler* m_handler = nullptr;
    bool m_ok = false;

    friend class Handler;
};

} // namespace quillon::test
