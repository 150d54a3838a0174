#include "delivery/kdeconnect/KdeConnectClient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QThread>
#include <QXmlStreamReader>

#include <chrono>

namespace quillon {

namespace {

const QString kService = QStringLiteral("org.kde.kdeconnect");
const QString kDaemonPath = QStringLiteral("/modules/kdeconnect");
const QString kDaemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kDeviceInterface = QStringLiteral("org.kde.kdeconnect.device");
const QString kSmsInterface = QStringLiteral("org.kde.kdeconnect.device.sms");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");

// An id read from options.ini becomes part of an object path: only a path element's characters.
bool validId(const std::string& id)
{
    if (id.empty() || id.size() > 200)
        return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The in-arguments' signature of sendSms in the interface's introspection; empty: no such method.
QString sendSmsSignature(const QString& xml)
{
    QXmlStreamReader reader(xml);
    bool inInterface = false;
    bool inMethod = false;
    QString signature;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto attrs = reader.attributes();
            if (reader.name() == QLatin1String("interface"))
                inInterface = attrs.value(QLatin1String("name")) == kSmsInterface;
            else if (inInterface && reader.name() == QLatin1String("method"))
                inMethod = attrs.value(QLatin1String("name")) == QLatin1String("sendSms");
            else if (inMethod && reader.name() == QLatin1String("arg") &&
                     attrs.value(QLatin1String("direction")) != QLatin1String("out"))
                signature += attrs.value(QLatin1String("type"));
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("method") && inMethod)
                return signature.isEmpty() ? QStringLiteral("-") : signature;
            if (reader.name() == QLatin1String("interface"))
                inInterface = false;
        }
    }
    return {};
}

bool isNotDelivered(const QString& errorName)
{
    // The bus answered for a name or object that is not there: the call reached no one.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

} // namespace

KdeConnectClient::KdeConnectClient(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

QString KdeConnectClient::DevicePath(const std::string& id)
{
    return kDaemonPath + QStringLiteral("/devices/") + QString::fromStdString(id);
}

bool KdeConnectClient::DaemonPresent() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    return m_bus.interface()->isServiceRegistered(kService).value();
}

std::optional<KdeConnectClient::Device> KdeConnectClient::readDevice(const std::string& id) const
{
    if (!validId(id))
        return std::nullopt;
    const QString path = DevicePath(id);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    call << kDeviceInterface;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap props = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    Device d;
    d.id = id;
    d.name = props.value(QStringLiteral("name")).toString().toStdString();
    d.reachable = props.value(QStringLiteral("isReachable")).toBool();
    d.paired = props.contains(QStringLiteral("isTrusted")) ? props.value(QStringLiteral("isTrusted")).toBool()
                                                           : props.value(QStringLiteral("isPaired")).toBool();
    if (d.reachable && d.paired) {
        const QDBusMessage plugins = m_bus.call(
            QDBusMessage::createMethodCall(kService, path, kDeviceInterface, QStringLiteral("loadedPlugins")),
            QDBus::Block, m_timeoutMs);
        if (plugins.type() == QDBusMessage::ReplyMessage && !plugins.arguments().isEmpty())
            d.sms = plugins.arguments().at(0).toStringList().contains(QLatin1String(kSmsPlugin));
    }
    return d;
}

std::optional<std::vector<KdeConnectClient::Device>> KdeConnectClient::Devices() const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kDaemonPath, kDaemonInterface, QStringLiteral("devices"));
    call << false << false;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    std::vector<Device> devices;
    for (const QString& id : reply.arguments().at(0).toStringList()) {
        // A device that went away between the listing and this question is simply not there.
        if (auto d = readDevice(id.toStdString()))
            devices.push_back(std::move(*d));
    }
    return devices;
}

std::optional<KdeConnectClient::Device> KdeConnectClient::DeviceById(const std::string& id) const
{
    return readDevice(id);
}

KdeConnectClient::SmsForm KdeConnectClient::SmsFormOf(const std::string& deviceId) const
{
    if (!validId(deviceId))
        return SmsForm::None;
    const QDBusMessage reply =
        m_bus.call(QDBusMessage::createMethodCall(kService, DevicePath(deviceId) + QStringLiteral("/sms"),
                                                  kIntrospectable, QStringLiteral("Introspect")),
                   QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return SmsForm::None;
    const QString signature = sendSmsSignature(reply.arguments().at(0).toString());
    if (signature == QLatin1String("ss"))
        return SmsForm::TwoStrings;
    if (signature.startsWith(QLatin1String("avs")))
        return SmsForm::AddressList;
    return SmsForm::None;
}

KdeConnectClient::SendResult KdeConnectClient::SendSms(const std::string& deviceId, SmsForm form,
                                                       const std::string& number, const std::string& text,
                                                       const std::atomic<bool>* cancelled) const
{
    if (!validId(deviceId) || form == SmsForm::None)
        return {SendResult::Kind::NotDelivered, {}};
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, DevicePath(deviceId) + QStringLiteral("/sms"), kSmsInterface, QStringLiteral("sendSms"));
    const QString to = QString::fromStdString(number);
    const QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (form == SmsForm::TwoStrings) {
        call << to << body;
    } else {
        QDBusArgument address;
        address.beginStructure();
        address << to;
        address.endStructure();
        call << QVariant::fromValue(QVariantList{QVariant::fromValue(address)}) << body
             << QVariant::fromValue(QVariantList{}) << static_cast<qlonglong>(-1);
    }
    QDBusPendingCall pending = m_bus.asyncCall(call, m_timeoutMs);
    // Polled rather than blocked on, so that a stop is seen within a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs + 500);
    while (!pending.isFinished()) {
        if (cancelled && cancelled->load())
            return {SendResult::Kind::Cancelled, {}};
        if (std::chrono::steady_clock::now() > deadline)
            return {SendResult::Kind::Uncertain, {}};
        QThread::msleep(10);
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {SendResult::Kind::Sent, {}};
    const QString name = reply.errorName();
    if (isNotDelivered(name))
        return {SendResult::Kind::NotDelivered, reply.errorMessage().toStdString()};
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return {SendResult::Kind::Uncertain, reply.errorMessage().toStdString()};
    return {SendResult::Kind::Refused, reply.errorMessage().toStdString()};
}

} // namespace quillon
