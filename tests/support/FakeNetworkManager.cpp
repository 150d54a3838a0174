#include "FakeNetworkManager.h"

#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>

namespace quillon::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const std::string kRoot = "/org/freedesktop/NetworkManager";
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

std::atomic<int> g_fakeNumber{0};

QList<QDBusObjectPath> toPaths(const std::vector<std::string>& paths)
{
    QList<QDBusObjectPath> list;
    for (const std::string& p : paths)
        list.push_back(QDBusObjectPath(QString::fromStdString(p)));
    return list;
}

} // namespace

class FakeNetworkManager::Handler : public QDBusVirtualObject
{
public:
    explicit Handler(std::shared_ptr<Model> model) : m_model(std::move(model)) {}

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(answer(message));
        return true;
    }

private:
    // The properties of one object, or false when there is no such object.
    bool properties(const std::string& path, const QString& interface, QVariantMap& out) const
    {
        if (path == kRoot && interface == kInterface) {
            std::vector<std::string> active;
            std::vector<std::string> devices;
            for (const auto& [p, a] : m_model->active)
                active.push_back(p);
            for (const auto& [p, t] : m_model->devices)
                devices.push_back(p);
            out[QStringLiteral("State")] = QVariant::fromValue(m_model->state);
            out[QStringLiteral("ActiveConnections")] = QVariant::fromValue(toPaths(active));
            out[QStringLiteral("Devices")] = QVariant::fromValue(toPaths(devices));
            return true;
        }
        if (auto d = m_model->devices.find(path);
            d != m_model->devices.end() && interface == kDeviceInterface) {
            out[QStringLiteral("DeviceType")] = QVariant::fromValue(d->second);
            return true;
        }
        if (auto a = m_model->active.find(path);
            a != m_model->active.end() && interface == kActiveInterface) {
            out[QStringLiteral("Type")] = QString::fromStdString(a->second.type);
            out[QStringLiteral("State")] = QVariant::fromValue(a->second.state);
            out[QStringLiteral("Devices")] = QVariant::fromValue(toPaths(a->second.devices));
            return true;
        }
        return false;
    }

    QDBusMessage answer(const QDBusMessage& message)
    {
        std::lock_guard lock(m_model->mutex);
        const std::string path = message.path().toStdString();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == kProperties &&
            (message.member() == "Get" || message.member() == "GetAll")) {
            QVariantMap props;
            if (args.isEmpty() || !properties(path, args.at(0).toString(), props))
                return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                                QStringLiteral("no such object or interface"));
            if (message.member() == "GetAll")
                return message.createReply(QVariant::fromValue(props));
            const QString name = args.value(1).toString();
            if (!props.contains(name))
                return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                name);
            return message.createReply(QVariant::fromValue(QDBusVariant(props.value(name))));
        }
        if (path == kRoot && message.interface() == kInterface && message.member() == "GetDevices") {
            std::vector<std::string> devices;
            for (const auto& [p, t] : m_model->devices)
                devices.push_back(p);
            return message.createReply(QVariant::fromValue(toPaths(devices)));
        }
        if (path == kRoot && message.interface() == kInterface &&
            message.member() == "DeactivateConnection") {
            const std::string target = args.value(0).value<QDBusObjectPath>().path().toStdString();
            if (m_model->refuse)
                return message.createErrorReply(
                    QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied"),
                    QStringLiteral("refused"));
            if (m_model->active.erase(target) == 0)
                return message.createErrorReply(
                    QStringLiteral("org.freedesktop.NetworkManager.ConnectionNotActive"),
                    QStringLiteral("not active"));
            m_model->deactivated.push_back(target);
            return message.createReply();
        }
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        message.member());
    }

    std::shared_ptr<Model> m_model;
};

FakeNetworkManager::FakeNetworkManager(const std::string& busAddress) : m_model(std::make_shared<Model>())
{
    PrivateBus::ensureApplication();
    m_thread = new QThread;
    m_thread->start();
    m_handler = new Handler(m_model);
    m_handler->moveToThread(m_thread);

    m_connectionName = QStringLiteral("quillon-fake-nm-%1").arg(++g_fakeNumber);
    const QString address = QString::fromStdString(busAddress);
    // Registered from the serving thread: Qt gives the object helpers that must live in its thread.
    QMetaObject::invokeMethod(
        m_handler,
        [this, address] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
            m_ok = bus.isConnected() &&
                   bus.registerVirtualObject(QString::fromStdString(kRoot), m_handler,
                                             QDBusConnection::SubPath) &&
                   bus.registerService(kService);
        },
        Qt::BlockingQueuedConnection);
}

FakeNetworkManager::~FakeNetworkManager()
{
    QMetaObject::invokeMethod(
        m_handler,
        [this] {
            {
                QDBusConnection bus(m_connectionName);
                bus.unregisterService(kService);
                bus.unregisterObject(QString::fromStdString(kRoot), QDBusConnection::UnregisterTree);
            }
            QDBusConnection::disconnectFromBus(m_connectionName);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_handler;
    delete m_thread;
}

void FakeNetworkManager::setState(uint32_t state)
{
    std::lock_guard lock(m_model->mutex);
    m_model->state = state;
}

std::string FakeNetworkManager::addDevice(uint32_t deviceType)
{
    std::lock_guard lock(m_model->mutex);
    const std::string path = kRoot + "/Devices/" + std::to_string(m_model->nextId++);
    m_model->devices[path] = deviceType;
    return path;
}

std::string FakeNetworkManager::addActiveConnection(const std::string& type, uint32_t state,
                                                    const std::vector<std::string>& devicePaths)
{
    std::lock_guard lock(m_model->mutex);
    const std::string path = kRoot + "/ActiveConnection/" + std::to_string(m_model->nextId++);
    m_model->active[path] = Active{type, state, devicePaths};
    return path;
}

void FakeNetworkManager::refuseDeactivation(bool refuse)
{
    std::lock_guard lock(m_model->mutex);
    m_model->refuse = refuse;
}

std::vector<std::string> FakeNetworkManager::deactivated() const
{
    std::lock_guard lock(m_model->mutex);
    return m_model->deactivated;
}

} // namespace quillon::test
