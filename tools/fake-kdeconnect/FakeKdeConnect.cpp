#include "FakeKdeConnect.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>

namespace quillon {

namespace {

const QString kService = QStringLiteral("org.kde.kdeconnect");
const QString kRoot = QStringLiteral("/modules/kdeconnect");
const QString kDaemonInterface = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kDeviceInterface = QStringLiteral("org.kde.kdeconnect.device");
const QString kSmsInterface = QStringLiteral("org.kde.kdeconnect.device.sms");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const char* const kSmsPlugin = "kdeconnect_sms";

std::atomic<int> g_fakeNumber{0};

const char* const kHead = R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
)";

const char* const kStandard = R"(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
      <annotation name="org.qtproject.QtDBus.QtTypeName.Out0" value="QVariantMap"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
)";

QDBusMessage unknownObject(const QDBusMessage& message)
{
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                    QStringLiteral("No such object path '%1'").arg(message.path()));
}

QDBusMessage unknownMethod(const QDBusMessage& message)
{
    return message.createErrorReply(
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("No such method '%1' with signature '%2'").arg(message.member(), message.signature()));
}

std::string addressOf(const QVariant& value, bool& isStruct)
{
    isStruct = false;
    // The documented form is a struct (s) in a variant; a bare string is taken too.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::StructureType) {
            QString address;
            arg.beginStructure();
            arg >> address;
            arg.endStructure();
            isStruct = true;
            return address.toStdString();
        }
    }
    return value.toString().toStdString();
}

} // namespace

std::string FakeKdeConnect::DaemonXml()
{
    // The parts of the daemon's interface a client asks for, as the daemon of 22.12 declares them.
    return std::string(kHead) + R"(  <interface name="org.kde.kdeconnect.daemon">
    <property name="isDiscoveringDevices" type="b" access="read"/>
    <signal name="deviceAdded">
      <arg name="id" type="s" direction="out"/>
    </signal>
    <signal name="deviceRemoved">
      <arg name="id" type="s" direction="out"/>
    </signal>
    <signal name="deviceVisibilityChanged">
      <arg name="id" type="s" direction="out"/>
      <arg name="isVisible" type="b" direction="out"/>
    </signal>
    <method name="announcedName">
      <arg type="s" direction="out"/>
    </method>
    <method name="devices">
      <arg type="as" direction="out"/>
      <arg name="onlyReachable" type="b" direction="in"/>
      <arg name="onlyPaired" type="b" direction="in"/>
    </method>
    <method name="devices">
      <arg type="as" direction="out"/>
      <arg name="onlyReachable" type="b" direction="in"/>
    </method>
    <method name="devices">
      <arg type="as" direction="out"/>
    </method>
    <method name="deviceNames">
      <arg type="a{ss}" direction="out"/>
      <annotation name="org.qtproject.QtDBus.QtTypeName.Out0" value="QMap&lt;QString,QString&gt;"/>
      <arg name="onlyReachable" type="b" direction="in"/>
      <arg name="onlyPaired" type="b" direction="in"/>
    </method>
    <method name="selfId">
      <arg type="s" direction="out"/>
    </method>
  </interface>
)" + kStandard +
           "  <node name=\"devices\"/>\n</node>\n";
}

std::string FakeKdeConnect::DeviceXml(bool withSms)
{
    return std::string(kHead) + R"(  <interface name="org.kde.kdeconnect.device">
    <property name="type" type="s" access="read"/>
    <property name="name" type="s" access="read"/>
    <property name="iconName" type="s" access="read"/>
    <property name="isReachable" type="b" access="read"/>
    <property name="isTrusted" type="b" access="read"/>
    <property name="supportedPlugins" type="as" access="read"/>
    <signal name="reachableChanged">
      <arg name="reachable" type="b" direction="out"/>
    </signal>
    <signal name="trustedChanged">
      <arg name="trusted" type="b" direction="out"/>
    </signal>
    <method name="isTrusted">
      <arg type="b" direction="out"/>
    </method>
    <method name="loadedPlugins">
      <arg type="as" direction="out"/>
    </method>
    <method name="hasPlugin">
      <arg type="b" direction="out"/>
      <arg name="name" type="s" direction="in"/>
    </method>
  </interface>
)" + kStandard +
           (withSms ? "  <node name=\"sms\"/>\n" : "") + "</node>\n";
}

std::string FakeKdeConnect::SmsXml(SmsForm form)
{
    const std::string sendSms = form == SmsForm::TwoStrings ? R"(    <method name="sendSms">
      <arg name="phoneNumber" type="s" direction="in"/>
      <arg name="messageBody" type="s" direction="in"/>
    </method>
)"
                                                            : R"(    <method name="sendSms">
      <arg name="addresses" type="av" direction="in"/>
      <arg name="textMessage" type="s" direction="in"/>
      <arg name="attachmentUrls" type="av" direction="in"/>
      <arg name="subID" type="x" direction="in"/>
    </method>
)";
    return std::string(kHead) + "  <interface name=\"org.kde.kdeconnect.device.sms\">\n" + sendSms +
           R"(    <method name="requestAllConversations">
    </method>
    <method name="launchApp">
    </method>
  </interface>
)" + kStandard +
           "</node>\n";
}

class FakeKdeConnect::Handler : public QDBusVirtualObject
{
public:
    Handler(std::shared_ptr<Model> model, QString connectionName)
        : m_model(std::move(model)), m_connectionName(std::move(connectionName))
    {
    }

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        bool leave = false;
        bool hold = false;
        const QDBusMessage reply = answer(message, leave, hold);
        if (hold) {
            std::lock_guard lock(m_model->mutex);
            m_model->held.push_back(reply);
            return true;
        }
        if (leave) {
            // Ends as a daemon that quits mid-call: the caller gets no answer.
            QMetaObject::invokeMethod(
                this, [this] { Leave(m_connectionName, *m_model); }, Qt::QueuedConnection);
            return true;
        }
        connection.send(reply);
        return true;
    }

    static void Leave(const QString& connectionName, Model& model)
    {
        {
            std::lock_guard lock(model.mutex);
            if (!model.onBus)
                return;
            model.onBus = false;
        }
        {
            QDBusConnection bus(connectionName);
            bus.unregisterService(kService);
            bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }

private:
    bool smsPresent() const { return m_model->paired && m_model->reachable; }

    QDBusMessage answer(const QDBusMessage& message, bool& leave, bool& hold)
    {
        std::lock_guard lock(m_model->mutex);
        const Options& o = m_model->options;
        const QString path = message.path();
        const QString devicePath = kRoot + QStringLiteral("/devices/") + QString::fromStdString(o.deviceId);
        const QString smsPath = devicePath + QStringLiteral("/sms");
        const QList<QVariant> args = message.arguments();
        const bool introspect =
            message.interface() == kIntrospectable && message.member() == QLatin1String("Introspect");

        if (path == kRoot) {
            if (introspect)
                return message.createReply(QString::fromStdString(DaemonXml()));
            if (message.interface() == kDaemonInterface && message.member() == QLatin1String("devices")) {
                const bool onlyReachable = args.value(0).toBool();
                const bool onlyPaired = args.value(1).toBool();
                QStringList ids;
                if ((!onlyReachable || m_model->reachable) && (!onlyPaired || m_model->paired))
                    ids << QString::fromStdString(o.deviceId);
                return message.createReply(ids);
            }
            if (message.interface() == kDaemonInterface && message.member() == QLatin1String("deviceNames")) {
                QMap<QString, QString> names;
                names.insert(QString::fromStdString(o.deviceId), QString::fromStdString(o.deviceName));
                return message.createReply(QVariant::fromValue(names));
            }
            return unknownMethod(message);
        }
        if (path == kRoot + QStringLiteral("/devices")) {
            if (introspect)
                return message.createReply(QString::fromLatin1(kHead) + QStringLiteral("  <node name=\"") +
                                           QString::fromStdString(o.deviceId) +
                                           QStringLiteral("\"/>\n</node>\n"));
            return unknownMethod(message);
        }
        if (path == devicePath) {
            if (introspect)
                return message.createReply(QString::fromStdString(DeviceXml(smsPresent())));
            if (message.interface() == kProperties) {
                QVariantMap props;
                props[QStringLiteral("type")] = QStringLiteral("phone");
                props[QStringLiteral("name")] = QString::fromStdString(o.deviceName);
                props[QStringLiteral("iconName")] = QStringLiteral("smartphone");
                props[QStringLiteral("isReachable")] = m_model->reachable;
                props[QStringLiteral("isTrusted")] = m_model->paired;
                props[QStringLiteral("supportedPlugins")] =
                    QStringList{QStringLiteral("kdeconnect_ping"), QString::fromLatin1(kSmsPlugin)};
                if (args.value(0).toString() != kDeviceInterface)
                    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                    QStringLiteral("no such interface"));
                if (message.member() == QLatin1String("GetAll"))
                    return message.createReply(QVariant::fromValue(props));
                if (message.member() == QLatin1String("Get") && props.contains(args.value(1).toString()))
                    return message.createReply(
                        QVariant::fromValue(QDBusVariant(props.value(args.value(1).toString()))));
                return unknownMethod(message);
            }
            if (message.interface() == kDeviceInterface) {
                const QStringList loaded = smsPresent() ? QStringList{QStringLiteral("kdeconnect_ping"),
                                                                      QString::fromLatin1(kSmsPlugin)}
                                                        : QStringList{};
                if (message.member() == QLatin1String("loadedPlugins"))
                    return message.createReply(loaded);
                if (message.member() == QLatin1String("hasPlugin"))
                    return message.createReply(loaded.contains(args.value(0).toString()));
                if (message.member() == QLatin1String("isTrusted"))
                    return message.createReply(m_model->paired);
            }
            return unknownMethod(message);
        }
        if (path == smsPath && smsPresent()) {
            if (introspect)
                return message.createReply(QString::fromStdString(SmsXml(o.form)));
            if (message.interface() == kSmsInterface && message.member() == QLatin1String("sendSms"))
                return sendSms(message, leave, hold);
            return unknownMethod(message);
        }
        return unknownObject(message);
    }

    QDBusMessage sendSms(const QDBusMessage& message, bool& leave, bool& hold)
    {
        const QList<QVariant> args = message.arguments();
        Received r;
        r.signature = message.signature().toStdString();
        if (m_model->options.form == SmsForm::TwoStrings && message.signature() == QLatin1String("ss")) {
            r.addresses.push_back(args.at(0).toString().toStdString());
            r.text = args.at(1).toString().toStdString();
        } else if (m_model->options.form == SmsForm::AddressList &&
                   message.signature() == QLatin1String("avsavx")) {
            const QVariantList addresses = qdbus_cast<QVariantList>(args.at(0));
            r.addressStructs = !addresses.isEmpty();
            for (const QVariant& a : addresses) {
                bool isStruct = false;
                r.addresses.push_back(addressOf(a, isStruct));
                r.addressStructs = r.addressStructs && isStruct;
            }
            r.text = args.at(1).toString().toStdString();
            r.attachments = static_cast<int>(qdbus_cast<QVariantList>(args.at(2)).size());
            r.subId = args.at(3).toLongLong();
        } else {
            return unknownMethod(message);
        }
        m_model->received.push_back(std::move(r));
        if (m_model->holdSend) {
            m_model->holdSend = false;
            hold = true;
        }
        if (m_model->leaveOnSend) {
            m_model->leaveOnSend = false;
            leave = true;
        }
        return message.createReply();
    }

    std::shared_ptr<Model> m_model;
    QString m_connectionName;
};

FakeKdeConnect::FakeKdeConnect(const std::string& busAddress, Options options)
    : m_model(std::make_shared<Model>()), m_options(options)
{
    m_model->options = std::move(options);
    m_connectionName = QStringLiteral("quillon-fake-kdeconnect-%1").arg(++g_fakeNumber);
    m_thread = new QThread;
    m_thread->start();
    m_handler = new Handler(m_model, m_connectionName);
    m_handler->moveToThread(m_thread);

    const QString address = QString::fromStdString(busAddress);
    // Registered from the serving thread: Qt gives the object helpers that must live in its thread.
    QMetaObject::invokeMethod(
        m_handler,
        [this, address] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
            m_ok = bus.isConnected() &&
                   bus.registerVirtualObject(kRoot, m_handler, QDBusConnection::SubPath) &&
                   bus.registerService(kService);
            std::lock_guard lock(m_model->mutex);
            m_model->onBus = m_ok;
        },
        Qt::BlockingQueuedConnection);
}

FakeKdeConnect::~FakeKdeConnect()
{
    releaseHeld();
    leaveBus();
    QMetaObject::invokeMethod(
        m_handler, [this] { QDBusConnection::disconnectFromBus(m_connectionName); },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_handler;
    delete m_thread;
}

void FakeKdeConnect::leaveBus()
{
    QMetaObject::invokeMethod(
        m_handler, [this] { Handler::Leave(m_connectionName, *m_model); }, Qt::BlockingQueuedConnection);
}

void FakeKdeConnect::holdNextSend()
{
    std::lock_guard lock(m_model->mutex);
    m_model->holdSend = true;
}

void FakeKdeConnect::releaseHeld()
{
    QMetaObject::invokeMethod(
        m_handler,
        [this] {
            std::vector<QDBusMessage> held;
            {
                std::lock_guard lock(m_model->mutex);
                held.swap(m_model->held);
            }
            QDBusConnection bus(m_connectionName);
            for (const QDBusMessage& reply : held)
                bus.send(reply);
        },
        Qt::BlockingQueuedConnection);
}

bool FakeKdeConnect::onBus() const
{
    std::lock_guard lock(m_model->mutex);
    return m_model->onBus;
}

void FakeKdeConnect::setReachable(bool reachable)
{
    std::lock_guard lock(m_model->mutex);
    m_model->reachable = reachable;
}

void FakeKdeConnect::setPaired(bool paired)
{
    std::lock_guard lock(m_model->mutex);
    m_model->paired = paired;
}

void FakeKdeConnect::leaveOnNextSend()
{
    std::lock_guard lock(m_model->mutex);
    m_model->leaveOnSend = true;
}

std::vector<FakeKdeConnect::Received> FakeKdeConnect::received() const
{
    std::lock_guard lock(m_model->mutex);
    return m_model->received;
}

} // namespace quillon
