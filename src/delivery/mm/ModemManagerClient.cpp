#include "delivery/mm/ModemManagerClient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {

// The "validity" of a new message: (uv), the MMSmsValidityType and its value.
struct SmsValidity
{
    uint type = 0;
    QDBusVariant value;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SmsValidity& v)
{
    arg.beginStructure();
    arg << v.type << v.value;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SmsValidity& v)
{
    arg.beginStructure();
    arg >> v.type >> v.value;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(SmsValidity)

namespace quillon {

namespace {

constexpr const char* kRoot = "/org/freedesktop/ModemManager1";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kModem = "org.freedesktop.ModemManager1.Modem";
constexpr const char* kMessaging = "org.freedesktop.ModemManager1.Modem.Messaging";
constexpr const char* kSms = "org.freedesktop.ModemManager1.Sms";
constexpr uint kValidityRelative = 1; // MM_SMS_VALIDITY_TYPE_RELATIVE, in minutes

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<SmsValidity>();
        return true;
    }();
    (void)once;
}

QDBusMessage methodCall(const std::string& path, const char* interface, const char* member)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(ModemManagerClient::kService),
                                          QString::fromStdString(path), QString::fromLatin1(interface),
                                          QString::fromLatin1(member));
}

// The number at the end of an object path ("/org/.../Modem/12" -> 12), for the modems' order.
long trailingNumber(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string tail = slash == std::string::npos ? path : path.substr(slash + 1);
    if (tail.empty() || tail.size() > 9 || tail.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(tail);
}

unsigned signalOf(const QVariant& value)
{
    // SignalQuality: (ub), the percentage and whether it is recent.
    if (!value.canConvert<QDBusArgument>())
        return 0;
    const QDBusArgument arg = value.value<QDBusArgument>();
    uint quality = 0;
    bool recent = false;
    arg.beginStructure();
    arg >> quality >> recent;
    arg.endStructure();
    return quality;
}

} // namespace

ModemManagerClient::ModemManagerClient(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
    registerTypes();
}

bool ModemManagerClient::ServicePresent() const
{
    return m_bus.isConnected() && m_bus.interface() &&
           m_bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
}

ModemManagerClient::Status ModemManagerClient::call(const QDBusMessage& message, int timeoutMs,
                                                    QDBusMessage& reply) const
{
    Status status;
    if (!m_bus.isConnected()) {
        status.kind = Status::Kind::NoService;
        return status;
    }
    // Waited for in short steps, so that a stop ends the wait soon.
    QDBusPendingCall pending = m_bus.asyncCall(message, timeoutMs);
    const QDeadlineTimer deadline(timeoutMs + 1000);
    while (!pending.isFinished()) {
        if (m_cancelled && m_cancelled->load()) {
            status.kind = Status::Kind::Cancelled;
            return status;
        }
        if (deadline.hasExpired()) {
            status.kind = Status::Kind::NoAnswer;
            return status;
        }
        QThread::msleep(10);
    }
    reply = pending.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return status;
    status.errorName = reply.errorName().toStdString();
    status.message = reply.errorMessage().toStdString();
    if (status.errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        status.errorName == "org.freedesktop.DBus.Error.NameHasNoOwner")
        status.kind = Status::Kind::NoService;
    else if (status.errorName == "org.freedesktop.DBus.Error.NoReply" ||
             status.errorName == "org.freedesktop.DBus.Error.Timeout" ||
             status.errorName == "org.freedesktop.DBus.Error.TimedOut" ||
             status.errorName == "org.freedesktop.DBus.Error.Disconnected")
        status.kind = Status::Kind::NoAnswer;
    else
        status.kind = Status::Kind::Refused;
    return status;
}

ModemManagerClient::Status ModemManagerClient::getAll(const std::string& path, const char* interface,
                                                      QVariantMap& properties) const
{
    QDBusMessage message = methodCall(path, kProperties, "GetAll");
    message << QString::fromLatin1(interface);
    QDBusMessage reply;
    Status status = call(message, m_timeoutMs, reply);
    if (status.IsOk())
        properties =
            reply.arguments().isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(reply.arguments().front());
    return status;
}

ModemManagerClient::Status ModemManagerClient::Modems(std::vector<Modem>& modems) const
{
    modems.clear();
    QDBusMessage reply;
    Status status = call(methodCall(kRoot, kObjectManager, "GetManagedObjects"), m_timeoutMs, reply);
    if (!status.IsOk() || reply.arguments().isEmpty())
        return status;
    // a{oa{sa{sv}}}: each object, its interfaces and their properties.
    const QDBusArgument objects = reply.arguments().front().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        Modem modem;
        bool isModem = false;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            if (interface == QLatin1String(kMessaging))
                modem.messaging = true;
            if (interface != QLatin1String(kModem))
                continue;
            isModem = true;
            modem.equipmentIdentifier =
                properties.value(QStringLiteral("EquipmentIdentifier")).toString().toStdString();
            modem.manufacturer = properties.value(QStringLiteral("Manufacturer")).toString().toStdString();
            modem.model = properties.value(QStringLiteral("Model")).toString().toStdString();
            modem.state = properties.value(QStringLiteral("State")).toInt();
            modem.signalQuality = signalOf(properties.value(QStringLiteral("SignalQuality")));
        }
        objects.endMap();
        objects.endMapEntry();
        if (isModem) {
            modem.path = path.path().toStdString();
            modems.push_back(std::move(modem));
        }
    }
    objects.endMap();
    std::stable_sort(modems.begin(), modems.end(), [](const Modem& a, const Modem& b) {
        return trailingNumber(a.path) < trailingNumber(b.path);
    });
    return status;
}

ModemManagerClient::Status ModemManagerClient::ModemState(const std::string& modemPath, int& state) const
{
    QDBusMessage message = methodCall(modemPath, kProperties, "Get");
    message << QString::fromLatin1(kModem) << QStringLiteral("State");
    QDBusMessage reply;
    Status status = call(message, m_timeoutMs, reply);
    if (status.IsOk() && !reply.arguments().isEmpty())
        state = reply.arguments().front().value<QDBusVariant>().variant().toInt();
    return status;
}

ModemManagerClient::Status ModemManagerClient::CreateSms(const std::string& modemPath, const NewSms& sms,
                                                         std::string& smsPath) const
{
    QVariantMap properties;
    properties.insert(QStringLiteral("number"), QString::fromStdString(sms.number));
    properties.insert(QStringLiteral("text"), QString::fromUtf8(sms.text.data(), qsizetype(sms.text.size())));
    if (sms.validityMinutes > 0)
        properties.insert(
            QStringLiteral("validity"),
            QVariant::fromValue(SmsValidity{kValidityRelative, QDBusVariant(uint(sms.validityMinutes))}));
    if (sms.deliveryReport)
        properties.insert(QStringLiteral("delivery-report-request"), true);
    QDBusMessage message = methodCall(modemPath, kMessaging, "Create");
    message << properties;
    QDBusMessage reply;
    Status status = call(message, m_timeoutMs, reply);
    if (status.IsOk())
        smsPath = reply.arguments().isEmpty()
                      ? std::string()
                      : reply.arguments().front().value<QDBusObjectPath>().path().toStdString();
    return status;
}

ModemManagerClient::Status ModemManagerClient::SendSms(const std::string& smsPath, int timeoutMs) const
{
    QDBusMessage reply;
    return call(methodCall(smsPath, kSms, "Send"), timeoutMs, reply);
}

ModemManagerClient::Status ModemManagerClient::SmsProperties(const std::string& smsPath, Sms& sms) const
{
    QVariantMap properties;
    Status status = getAll(smsPath, kSms, properties);
    if (status.IsOk()) {
        sms.state = properties.value(QStringLiteral("State")).toUInt();
        sms.messageReference = properties.value(QStringLiteral("MessageReference")).toUInt();
        sms.deliveryState =
            properties.value(QStringLiteral("DeliveryState"), QVariant(uint(kDeliveryUnknown))).toUInt();
        sms.dischargeTimestamp =
            properties.value(QStringLiteral("DischargeTimestamp")).toString().toStdString();
    }
    return status;
}

ModemManagerClient::Status ModemManagerClient::DeleteSms(const std::string& modemPath,
                                                         const std::string& smsPath) const
{
    QDBusMessage message = methodCall(modemPath, kMessaging, "Delete");
    message << QVariant::fromValue(QDBusObjectPath(QString::fromStdString(smsPath)));
    QDBusMessage reply;
    return call(message, m_timeoutMs, reply);
}

} // namespace quillon
