#include "ModemManagerSim.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

struct SimSignalQuality
{
    uint quality = 0;
    bool recent = true;
};

struct SimPort
{
    QString name;
    uint kind = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SimPort& p)
{
    arg.beginStructure();
    arg << p.name << p.kind;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SimPort& p)
{
    arg.beginStructure();
    arg >> p.name >> p.kind;
    arg.endStructure();
    return arg;
}

struct SimValidity
{
    uint type = 0;
    QDBusVariant value;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SimSignalQuality& s)
{
    arg.beginStructure();
    arg << s.quality << s.recent;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SimSignalQuality& s)
{
    arg.beginStructure();
    arg >> s.quality >> s.recent;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const SimValidity& v)
{
    arg.beginStructure();
    arg << v.type << v.value;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SimValidity& v)
{
    arg.beginStructure();
    arg >> v.type >> v.value;
    arg.endStructure();
    return arg;
}

using SimInterfaces = QMap<QString, QVariantMap>;
using SimObjects = QMap<QDBusObjectPath, SimInterfaces>;

} // namespace

Q_DECLARE_METATYPE(SimSignalQuality)
Q_DECLARE_METATYPE(SimPort)
Q_DECLARE_METATYPE(SimValidity)
Q_DECLARE_METATYPE(SimInterfaces)
Q_DECLARE_METATYPE(SimObjects)

namespace quillon {

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/ModemManager1");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString kMessaging = QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging");
const QString kSms = QStringLiteral("org.freedesktop.ModemManager1.Sms");
constexpr unsigned kSmsSending = 4;
constexpr unsigned kSmsSent = 5;
constexpr unsigned kPduSubmit = 2;
std::atomic<int> g_number{0};

// The interface as Debian's modemmanager-dev describes it, when its files are there.
QString interfaceXml(const QString& name)
{
    QFile file(QStringLiteral("/usr/share/dbus-1/interfaces/%1.xml").arg(name));
    if (file.open(QIODevice::ReadOnly)) {
        static const QRegularExpression element(QStringLiteral("<interface[\\s\\S]*</interface>"));
        const QRegularExpressionMatch m = element.match(QString::fromUtf8(file.readAll()));
        if (m.hasMatch())
            return m.captured(0);
    }
    if (name == kObjectManager)
        return QStringLiteral("<interface name=\"%1\"><method name=\"GetManagedObjects\">"
                              "<arg name=\"objects\" type=\"a{oa{sa{sv}}}\" direction=\"out\"/></method>"
                              "<signal name=\"InterfacesAdded\"><arg name=\"object\" type=\"o\"/>"
                              "<arg name=\"interfaces\" type=\"a{sa{sv}}\"/></signal>"
                              "<signal name=\"InterfacesRemoved\"><arg name=\"object\" type=\"o\"/>"
                              "<arg name=\"interfaces\" type=\"as\"/></signal></interface>")
            .arg(name);
    return QStringLiteral("<interface name=\"%1\"/>").arg(name);
}

} // namespace

struct ModemManagerSim::Model
{
    struct Modem
    {
        ModemSpec spec;
        std::vector<std::string> messages;
    };

    mutable std::mutex mutex;
    std::map<std::string, Modem> modems;
    std::vector<Message> messages; // every one made, in order
    std::vector<std::string> deleted;
    int nextModem = 0;
    int nextSms = 0;
    unsigned nextReference = 1;
    int refuseCount = 0;
    std::string refuseName;
    std::string refuseMessage;
    int leaveAfter = 0;
    std::optional<unsigned> deliverOnSend;
    int sendCalls = 0;
    int sentCount = 0;
    bool holdSends = false;

    Message* message(const std::string& path)
    {
        for (Message& m : messages)
            if (m.path == path && std::find(deleted.begin(), deleted.end(), path) == deleted.end())
                return &m;
        return nullptr;
    }
};

class ModemManagerSim::Handler : public QDBusVirtualObject
{
public:
    explicit Handler(std::shared_ptr<Model> model) : m_model(std::move(model)) {}

    QString introspect(const QString& path) const override
    {
        std::lock_guard lock(m_model->mutex);
        return nodeXml(path);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        bool leave = false;
        std::vector<QDBusMessage> emitted;
        m_hold = false;
        const QDBusMessage reply = answer(message, emitted, leave);
        for (const QDBusMessage& s : emitted)
            connection.send(s);
        if (m_hold)
            return true; // never answered: the caller's wait runs out
        connection.send(reply);
        if (leave)
            QDBusConnection(connection).unregisterService(QLatin1String(kService));
        return true;
    }

private:
    // The caller holds the model's lock.
    QString nodeXml(const QString& path) const
    {
        const std::string p = path.toStdString();
        QString xml;
        if (path == kRoot) {
            xml += interfaceXml(kObjectManager);
            xml += QStringLiteral("<node name=\"Modem\"/><node name=\"SMS\"/>");
        } else if (m_model->modems.count(p)) {
            xml += interfaceXml(kModem) + interfaceXml(kMessaging);
        } else if (m_model->message(p)) {
            xml += interfaceXml(kSms);
        } else if (path == kRoot + QStringLiteral("/Modem")) {
            for (const auto& [modemPath, modem] : m_model->modems)
                xml += QStringLiteral("<node name=\"%1\"/>")
                           .arg(QString::fromStdString(modemPath.substr(modemPath.rfind('/') + 1)));
        } else if (path == kRoot + QStringLiteral("/SMS")) {
            for (const Message& m : m_model->messages)
                if (m_model->message(m.path))
                    xml += QStringLiteral("<node name=\"%1\"/>")
                               .arg(QString::fromStdString(m.path.substr(m.path.rfind('/') + 1)));
        }
        return xml;
    }

    bool properties(const std::string& path, const QString& interface, QVariantMap& out) const
    {
        if (auto m = m_model->modems.find(path); m != m_model->modems.end()) {
            const ModemSpec& spec = m->second.spec;
            if (interface == kModem) {
                out[QStringLiteral("EquipmentIdentifier")] = QString::fromStdString(spec.equipmentIdentifier);
                out[QStringLiteral("Manufacturer")] = QString::fromStdString(spec.manufacturer);
                out[QStringLiteral("Model")] = QString::fromStdString(spec.model);
                out[QStringLiteral("State")] = QVariant::fromValue(int(spec.state));
                out[QStringLiteral("SignalQuality")] =
                    QVariant::fromValue(SimSignalQuality{spec.signalQuality, true});
                QList<SimPort> ports;
                for (const auto& [name, kind] : spec.ports)
                    ports.push_back({QString::fromStdString(name), kind});
                out[QStringLiteral("Ports")] = QVariant::fromValue(ports);
                return true;
            }
            if (interface == kMessaging) {
                QList<QDBusObjectPath> paths;
                for (const std::string& p : m->second.messages)
                    paths.push_back(QDBusObjectPath(QString::fromStdString(p)));
                out[QStringLiteral("Messages")] = QVariant::fromValue(paths);
                out[QStringLiteral("SupportedStorages")] = QVariant::fromValue(QList<uint>{1, 2});
                out[QStringLiteral("DefaultStorage")] = QVariant::fromValue(uint(2));
                return true;
            }
            return false;
        }
        Message* sms = m_model->message(path);
        if (!sms || interface != kSms)
            return false;
        out[QStringLiteral("State")] = QVariant::fromValue(uint(sms->state));
        out[QStringLiteral("PduType")] = QVariant::fromValue(uint(kPduSubmit));
        out[QStringLiteral("Number")] = QString::fromStdString(sms->number);
        out[QStringLiteral("Text")] = QString::fromUtf8(sms->text.c_str());
        out[QStringLiteral("Validity")] = QVariant::fromValue(
            SimValidity{sms->validityType, QDBusVariant(QVariant::fromValue(uint(sms->validityMinutes)))});
        out[QStringLiteral("DeliveryReportRequest")] = sms->deliveryReportRequest;
        out[QStringLiteral("MessageReference")] = QVariant::fromValue(uint(sms->reference));
        out[QStringLiteral("DeliveryState")] = QVariant::fromValue(uint(sms->deliveryState));
        out[QStringLiteral("DischargeTimestamp")] = QString::fromStdString(sms->dischargeTime);
        out[QStringLiteral("Storage")] = QVariant::fromValue(uint(2));
        return true;
    }

    static QDBusMessage changed(const std::string& path, const QString& interface, const QVariantMap& props)
    {
        QDBusMessage s = QDBusMessage::createSignal(QString::fromStdString(path), kProperties,
                                                    QStringLiteral("PropertiesChanged"));
        s << interface << props << QStringList();
        return s;
    }

    static QDBusMessage error(const QDBusMessage& message, const char* name, const QString& text)
    {
        return message.createErrorReply(QString::fromLatin1(name), text);
    }

    QDBusMessage answer(const QDBusMessage& message, std::vector<QDBusMessage>& emitted, bool& leave)
    {
        std::lock_guard lock(m_model->mutex);
        const std::string path = message.path().toStdString();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == kIntrospectable && member == QLatin1String("Introspect")) {
            return message.createReply(QStringLiteral("<node>%1</node>").arg(nodeXml(message.path())));
        }
        if (message.interface() == kProperties &&
            (member == QLatin1String("Get") || member == QLatin1String("GetAll"))) {
            QVariantMap props;
            if (args.isEmpty() || !properties(path, args.at(0).toString(), props))
                return error(message, "org.freedesktop.DBus.Error.UnknownObject",
                             QStringLiteral("no such object"));
            if (member == QLatin1String("GetAll"))
                return message.createReply(QVariant::fromValue(props));
            const QString name = args.value(1).toString();
            if (!props.contains(name))
                return error(message, "org.freedesktop.DBus.Error.UnknownProperty", name);
            return message.createReply(QVariant::fromValue(QDBusVariant(props.value(name))));
        }
        if (message.path() == kRoot && message.interface() == kObjectManager &&
            member == QLatin1String("GetManagedObjects")) {
            SimObjects objects;
            for (const auto& [modemPath, modem] : m_model->modems) {
                SimInterfaces interfaces;
                for (const QString& interface : {kModem, kMessaging}) {
                    QVariantMap props;
                    properties(modemPath, interface, props);
                    interfaces.insert(interface, props);
                }
                objects.insert(QDBusObjectPath(QString::fromStdString(modemPath)), interfaces);
            }
            return message.createReply(QVariant::fromValue(objects));
        }
        auto modem = m_model->modems.find(path);
        if (modem != m_model->modems.end() && message.interface() == kMessaging) {
            if (member == QLatin1String("Create") && !args.isEmpty())
                return create(message, modem->first, modem->second, qdbus_cast<QVariantMap>(args.at(0)),
                              emitted);
            if (member == QLatin1String("Delete") && !args.isEmpty()) {
                const std::string target = args.at(0).value<QDBusObjectPath>().path().toStdString();
                auto& list = modem->second.messages;
                auto it = std::find(list.begin(), list.end(), target);
                if (it == list.end())
                    return error(
                        message, "org.freedesktop.ModemManager1.Error.Core.NotFound",
                        QStringLiteral("No SMS found with path '%1'").arg(QString::fromStdString(target)));
                list.erase(it);
                m_model->deleted.push_back(target);
                QDBusMessage s =
                    QDBusMessage::createSignal(message.path(), kMessaging, QStringLiteral("Deleted"));
                s << QVariant::fromValue(QDBusObjectPath(QString::fromStdString(target)));
                emitted.push_back(s);
                return message.createReply();
            }
            if (member == QLatin1String("List")) {
                QList<QDBusObjectPath> paths;
                for (const std::string& p : modem->second.messages)
                    paths.push_back(QDBusObjectPath(QString::fromStdString(p)));
                return message.createReply(QVariant::fromValue(paths));
            }
        }
        if (Message* sms = m_model->message(path);
            sms && message.interface() == kSms && member == QLatin1String("Send"))
            return send(message, *sms, emitted, leave);
        return error(message, "org.freedesktop.DBus.Error.UnknownMethod", member);
    }

    QDBusMessage create(const QDBusMessage& message, const std::string& modemPath, Model::Modem& modem,
                        const QVariantMap& props, std::vector<QDBusMessage>& emitted)
    {
        if (!props.contains(QStringLiteral("number")) || !props.contains(QStringLiteral("text")))
            return error(
                message, "org.freedesktop.ModemManager1.Error.Core.InvalidArgs",
                QStringLiteral("Cannot create SMS: mandatory parameter 'number' or 'text' is missing"));
        Message sms;
        sms.modemPath = modemPath;
        sms.path = (kRoot + QStringLiteral("/SMS/%1").arg(m_model->nextSms++)).toStdString();
        sms.number = props.value(QStringLiteral("number")).toString().toStdString();
        sms.text = props.value(QStringLiteral("text")).toString().toUtf8().toStdString();
        if (props.contains(QStringLiteral("validity"))) {
            const QVariant v = props.value(QStringLiteral("validity"));
            if (v.canConvert<QDBusArgument>()) {
                SimValidity validity;
                v.value<QDBusArgument>() >> validity;
                sms.hasValidity = true;
                sms.validityType = validity.type;
                sms.validityMinutes = validity.value.variant().toUInt();
            }
        }
        sms.deliveryReportRequest = props.value(QStringLiteral("delivery-report-request")).toBool();
        modem.messages.push_back(sms.path);
        m_model->messages.push_back(sms);
        QDBusMessage s = QDBusMessage::createSignal(QString::fromStdString(modemPath), kMessaging,
                                                    QStringLiteral("Added"));
        s << QVariant::fromValue(QDBusObjectPath(QString::fromStdString(sms.path))) << false;
        emitted.push_back(s);
        return message.createReply(QVariant::fromValue(QDBusObjectPath(QString::fromStdString(sms.path))));
    }

    QDBusMessage send(const QDBusMessage& message, Message& sms, std::vector<QDBusMessage>& emitted,
                      bool& leave)
    {
        ++m_model->sendCalls;
        if (m_model->holdSends) {
            m_hold = true;
            return {};
        }
        if (m_model->refuseCount != 0) {
            if (m_model->refuseCount > 0)
                --m_model->refuseCount;
            return message.createErrorReply(QString::fromStdString(m_model->refuseName),
                                            QString::fromStdString(m_model->refuseMessage));
        }
        auto modem = m_model->modems.find(sms.modemPath);
        if (modem == m_model->modems.end() || modem->second.spec.state < 8)
            return error(message, "org.freedesktop.ModemManager1.Error.Core.WrongState",
                         QStringLiteral("Cannot send SMS: device not registered"));
        sms.state = kSmsSending;
        emitted.push_back(
            changed(sms.path, kSms, {{QStringLiteral("State"), QVariant::fromValue(uint(kSmsSending))}}));
        sms.state = kSmsSent;
        sms.sent = true;
        sms.reference = m_model->nextReference++ & 0xFF;
        QVariantMap props{{QStringLiteral("State"), QVariant::fromValue(uint(kSmsSent))},
                          {QStringLiteral("MessageReference"), QVariant::fromValue(uint(sms.reference))}};
        if (m_model->deliverOnSend && sms.deliveryReportRequest) {
            sms.deliveryState = *m_model->deliverOnSend;
            props.insert(QStringLiteral("DeliveryState"), QVariant::fromValue(uint(sms.deliveryState)));
        }
        emitted.push_back(changed(sms.path, kSms, props));
        ++m_model->sentCount;
        leave = m_model->leaveAfter > 0 && m_model->sentCount == m_model->leaveAfter;
        return message.createReply();
    }

    std::shared_ptr<Model> m_model;
    bool m_hold = false;
};

ModemManagerSim::ModemManagerSim(const std::string& busAddress) : m_model(std::make_shared<Model>())
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fake-modem-manager";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // Qt DBus wants one; lives as long as the program
    }
    qDBusRegisterMetaType<SimSignalQuality>();
    qDBusRegisterMetaType<SimPort>();
    qDBusRegisterMetaType<QList<SimPort>>();
    qDBusRegisterMetaType<SimValidity>();
    qDBusRegisterMetaType<SimInterfaces>();
    qDBusRegisterMetaType<SimObjects>();
    m_thread = new QThread;
    m_thread->start();
    m_handler = new Handler(m_model);
    m_handler->moveToThread(m_thread);
    m_connectionName = QStringLiteral("quillon-mm-sim-%1").arg(++g_number);
    const QString address = QString::fromStdString(busAddress);
    // Registered from the serving thread: Qt gives the object helpers that must live in its thread.
    QMetaObject::invokeMethod(
        m_handler,
        [this, address] {
            QDBusConnection bus =
                address == QLatin1String("session")
                    ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)
                : address == QLatin1String("system")
                    ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_connectionName)
                    : QDBusConnection::connectToBus(address, m_connectionName);
            m_ok = bus.isConnected() &&
                   bus.registerVirtualObject(kRoot, m_handler, QDBusConnection::SubPath) &&
                   bus.registerService(QLatin1String(kService));
        },
        Qt::BlockingQueuedConnection);
}

ModemManagerSim::~ModemManagerSim()
{
    QMetaObject::invokeMethod(
        m_handler,
        [this] {
            {
                QDBusConnection bus(m_connectionName);
                bus.unregisterService(QLatin1String(kService));
                bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
            }
            QDBusConnection::disconnectFromBus(m_connectionName);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_handler;
    delete m_thread;
}

std::string ModemManagerSim::addModem(const ModemSpec& spec)
{
    std::lock_guard lock(m_model->mutex);
    const std::string path = (kRoot + QStringLiteral("/Modem/%1").arg(m_model->nextModem++)).toStdString();
    m_model->modems[path].spec = spec;
    return path;
}

void ModemManagerSim::setModemState(const std::string& modemPath, int state)
{
    std::lock_guard lock(m_model->mutex);
    if (auto m = m_model->modems.find(modemPath); m != m_model->modems.end())
        m->second.spec.state = state;
}

void ModemManagerSim::refuseSends(int count, const std::string& errorName, const std::string& message)
{
    std::lock_guard lock(m_model->mutex);
    m_model->refuseCount = count;
    m_model->refuseName = errorName;
    m_model->refuseMessage = message;
}

void ModemManagerSim::holdSends(bool hold)
{
    std::lock_guard lock(m_model->mutex);
    m_model->holdSends = hold;
}

void ModemManagerSim::leaveAfterSends(int n)
{
    std::lock_guard lock(m_model->mutex);
    m_model->leaveAfter = n;
}

void ModemManagerSim::deliverOnSend(std::optional<unsigned> state)
{
    std::lock_guard lock(m_model->mutex);
    m_model->deliverOnSend = state;
}

void ModemManagerSim::setDeliveryState(const std::string& smsPath, unsigned state,
                                       const std::string& dischargeTime)
{
    std::lock_guard lock(m_model->mutex);
    if (Message* m = m_model->message(smsPath)) {
        m->deliveryState = state;
        m->dischargeTime = dischargeTime;
    }
}

void ModemManagerSim::leaveBus()
{
    QMetaObject::invokeMethod(
        m_handler, [this] { QDBusConnection(m_connectionName).unregisterService(QLatin1String(kService)); },
        Qt::BlockingQueuedConnection);
}

std::vector<ModemManagerSim::Message> ModemManagerSim::messages() const
{
    std::lock_guard lock(m_model->mutex);
    return m_model->messages;
}

std::vector<ModemManagerSim::Message> ModemManagerSim::sent() const
{
    std::lock_guard lock(m_model->mutex);
    std::vector<Message> out;
    for (const Message& m : m_model->messages)
        if (m.sent)
            out.push_back(m);
    return out;
}

std::vector<std::string> ModemManagerSim::deleted() const
{
    std::lock_guard lock(m_model->mutex);
    return m_model->deleted;
}

int ModemManagerSim::sendCalls() const
{
    std::lock_guard lock(m_model->mutex);
    return m_model->sendCalls;
}

} // namespace quillon
