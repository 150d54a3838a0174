#include "FakeModemManager.h"

#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

struct Port
{
    QString name;
    uint kind = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const Port& port)
{
    arg.beginStructure();
    arg << port.name << port.kind;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Port& port)
{
    arg.beginStructure();
    arg >> port.name >> port.kind;
    arg.endStructure();
    return arg;
}

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

} // namespace

Q_DECLARE_METATYPE(Port)
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ManagedObjects)

namespace quillon::test {

namespace {

constexpr const char* kService = "org.freedesktop.ModemManager1";
constexpr const char* kRoot = "/org/freedesktop/ModemManager1";
std::atomic<int> g_number{0};

} // namespace

struct FakeModemManager::Model
{
    std::mutex mutex;
    std::vector<std::vector<std::pair<std::string, unsigned>>> modems;
};

class FakeModemManager::Handler : public QDBusVirtualObject
{
public:
    explicit Handler(std::shared_ptr<Model> model) : m_model(std::move(model)) {}
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.path() != QLatin1String(kRoot) ||
            message.member() != QLatin1String("GetManagedObjects")) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
            return true;
        }
        ManagedObjects objects;
        std::lock_guard lock(m_model->mutex);
        for (size_t i = 0; i < m_model->modems.size(); ++i) {
            QList<Port> ports;
            for (const auto& [name, kind] : m_model->modems[i])
                ports.push_back({QString::fromStdString(name), kind});
            QVariantMap modem;
            modem.insert(QStringLiteral("Ports"), QVariant::fromValue(ports));
            InterfaceMap interfaces;
            interfaces.insert(QStringLiteral("org.freedesktop.ModemManager1.Modem"), modem);
            objects.insert(QDBusObjectPath(QStringLiteral("%1/Modem/%2").arg(QLatin1String(kRoot)).arg(i)),
                           interfaces);
        }
        connection.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }

private:
    std::shared_ptr<Model> m_model;
};

FakeModemManager::FakeModemManager(const std::string& busAddress) : m_model(std::make_shared<Model>())
{
    PrivateBus::ensureApplication();
    qDBusRegisterMetaType<Port>();
    qDBusRegisterMetaType<QList<Port>>();
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
    m_thread = new QThread;
    m_thread->start();
    m_handler = new Handler(m_model);
    m_handler->moveToThread(m_thread);
    m_connectionName = QStringLiteral("quillon-fake-mm-%1").arg(++g_number);
    const QString address = QString::fromStdString(busAddress);
    QMetaObject::invokeMethod(
        m_handler,
        [this, address] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
            m_ok = bus.isConnected() &&
                   bus.registerVirtualObject(QLatin1String(kRoot), m_handler, QDBusConnection::SubPath) &&
                   bus.registerService(QLatin1String(kService));
        },
        Qt::BlockingQueuedConnection);
}

FakeModemManager::~FakeModemManager()
{
    QMetaObject::invokeMethod(
        m_handler,
        [this] {
            {
                QDBusConnection bus(m_connectionName);
                bus.unregisterService(QLatin1String(kService));
                bus.unregisterObject(QLatin1String(kRoot), QDBusConnection::UnregisterTree);
            }
            QDBusConnection::disconnectFromBus(m_connectionName);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_handler;
    delete m_thread;
}

void FakeModemManager::addModem(const std::vector<std::pair<std::string, unsigned>>& ports)
{
    std::lock_guard lock(m_model->mutex);
    m_model->modems.push_back(ports);
}

} // namespace quillon::test
