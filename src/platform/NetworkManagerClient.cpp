/*
 * Asks NetworkManager over D-Bus which active connections dial up, and tells it to end one. Every
 * call blocks the calling thread for up to the time-out given to the constructor. A failed query
 * comes back as an empty optional, so a caller can tell it from an empty list; hasDialUpDevice
 * alone folds both into false. The paths that dialUpConnections returns are what deactivate takes.
 */
#include "platform/NetworkManagerClient.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace quillon {

namespace {

// Service and main interface share one name but not one role: the first addresses the program on
// the bus, the second selects the methods and properties on an object.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

std::vector<QString> toPaths(const QVariant& value)
{
    std::vector<QString> paths;
    // A missing or unconvertible value gives an empty list, so a connection without a "Devices"
    // property simply has no devices to check.
    for (const QDBusObjectPath& p : qdbus_cast<QList<QDBusObjectPath>>(value))
        paths.push_back(p.path());
    return paths;
}

bool isDialUpType(uint32_t deviceType)
{
    return deviceType == NetworkManagerClient::kDeviceTypeModem ||
           deviceType == NetworkManagerClient::kDeviceTypePpp;
}

// Connection types that always dial: mobile broadband and PPP over Ethernet.
bool isDialUpConnectionType(const QString& type)
{
    return type == QLatin1String("gsm") || type == QLatin1String("cdma") || type == QLatin1String("pppoe");
}

} // namespace

NetworkManagerClient::NetworkManagerClient(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

std::optional<QVariant> NetworkManagerClient::property(const QString& path, const QString& interface,
                                                       const QString& name) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    // Get takes the interface first, then the property; swapped, both are still strings and only
    // the service would notice.
    call << interface << name;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get wraps its result in a D-Bus variant, so the value has to be taken out of that wrapper
    // before callers can convert it.
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

std::optional<QVariantMap> NetworkManagerClient::allProperties(const QString& path,
                                                               const QString& interface) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The dictionary may arrive still marshalled, which a plain QVariant conversion would not
    // unpack; qdbus_cast does.
    return qdbus_cast<QVariantMap>(reply.arguments().at(0));
}

std::optional<uint32_t> NetworkManagerClient::globalState() const
{
    const auto state = property(kPath, kInterface, QStringLiteral("State"));
    if (!state)
        return std::nullopt;
    // Without this check, a value that is not a number would pass for state 0.
    bool ok = false;
    const uint32_t value = state->toUInt(&ok);
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

std::optional<std::vector<QString>> NetworkManagerClient::devices() const
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetDevices"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return toPaths(reply.arguments().at(0));
}

std::optional<uint32_t> NetworkManagerClient::deviceType(const QString& devicePath) const
{
    const auto type = property(devicePath, kDeviceInterface, QStringLiteral("DeviceType"));
    if (!type)
        return std::nullopt;
    return type->toUInt();
}

bool NetworkManagerClient::hasDialUpDevice() const
{
    const auto all = devices();
    if (!all)
        return false;
    for (const QString& device : *all) {
        const auto type = deviceType(device);
        // A device whose type cannot be read, perhaps just unplugged, is passed over and the
        // remaining ones are still asked.
        if (type && isDialUpType(*type))
            return true;
    }
    return false;
}

std::optional<std::vector<NetworkManagerClient::ActiveConnection>>
NetworkManagerClient::dialUpConnections() const
{
    const auto list = property(kPath, kInterface, QStringLiteral("ActiveConnections"));
    // Nothing here means the list could not be read; an empty vector further down means it was
    // read and nothing dials.
    if (!list)
        return std::nullopt;
    std::vector<ActiveConnection> result;
    for (const QString& path : toPaths(*list)) {
        // A connection that went away between the listing and this question is simply not there.
        const auto props = allProperties(path, kActiveInterface);
        if (!props)
            continue;
        const QString type = props->value(QStringLiteral("Type")).toString();
        // The types gsm, cdma and pppoe settle the matter by themselves. Any other type counts
        // only when one of its devices is a modem or a PPP device.
        bool dialUp = isDialUpConnectionType(type);
        for (const QString& device : toPaths(props->value(QStringLiteral("Devices")))) {
            // Stops as soon as the answer is yes, because each further device would cost another
            // blocking call. The total wait can therefore reach the time-out several times over:
            // one call for the list, one per connection and one per device asked.
            if (dialUp)
                break;
            const auto deviceKind = deviceType(device);
            dialUp = deviceKind && isDialUpType(*deviceKind);
        }
        if (!dialUp)
            continue;
        // A connection without a readable "State" is still listed, with state 0.
        result.push_back(
            {path.toStdString(), type.toStdString(), props->value(QStringLiteral("State")).toUInt()});
    }
    return result;
}

bool NetworkManagerClient::deactivate(const std::string& activeConnectionPath) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("DeactivateConnection"));
    // The argument must travel as an object path; a plain string has another D-Bus signature and
    // would not match the method.
    call << QVariant::fromValue(QDBusObjectPath(QString::fromStdString(activeConnectionPath)));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    // True says that the request was answered without an error, not that the connection is already
    // down; dialUpConnections may still list it for a while.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace quillon
