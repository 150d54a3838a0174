#include "platform/ModemManagerPorts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace quillon {

namespace {

constexpr const char* kPath = "/org/freedesktop/ModemManager1";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kModem = "org.freedesktop.ModemManager1.Modem";

// The names in a modem's "Ports" property: a(su), the port's name and its kind.
bool listsPort(const QVariant& ports, const QString& name)
{
    const QDBusArgument arg = ports.value<QDBusArgument>();
    bool found = false;
    arg.beginArray();
    while (!arg.atEnd()) {
        QString port;
        uint kind = 0;
        arg.beginStructure();
        arg >> port >> kind;
        arg.endStructure();
        found = found || port == name;
    }
    arg.endArray();
    return found;
}

} // namespace

ModemManagerPorts::ModemManagerPorts(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

bool ModemManagerPorts::Holds(const std::string& device) const
{
    if (!m_bus.isConnected() || !m_bus.interface() ||
        !m_bus.interface()->isServiceRegistered(QString::fromLatin1(kService)))
        return false;
    const QString name = QString::fromStdString(device.substr(device.rfind('/') + 1));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kObjectManager),
        QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // a{oa{sa{sv}}}: each modem object, its interfaces and their properties.
    const QDBusArgument objects = reply.arguments().front().value<QDBusArgument>();
    bool holds = false;
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            if (interface == QLatin1String(kModem) && properties.contains(QStringLiteral("Ports")))
                holds = holds || listsPort(properties.value(QStringLiteral("Ports")), name);
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return holds;
}

} // namespace quillon
