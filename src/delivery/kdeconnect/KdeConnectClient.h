#pragma once

#include <QDBusConnection>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// A small client of the KDE Connect daemon (org.kde.kdeconnect on the session bus): its devices and the
// SMS plugin's sendSms. Every call asks the daemon again; nothing is cached.
//
// What the daemon of 22.12 shows (introspection, and the SMS plugin's exported names): the daemon at
// /modules/kdeconnect, interface org.kde.kdeconnect.daemon, devices(b onlyReachable, b onlyPaired) -> as,
// deviceNames(b, b) -> a{ss}; each device at /modules/kdeconnect/devices/<id>, interface
// org.kde.kdeconnect.device, properties name (s), isReachable (b), isTrusted (b; older daemons: isPaired),
// supportedPlugins (as), methods loadedPlugins() -> as and hasPlugin(s) -> b. The SMS plugin, loaded only
// while the device is paired and reachable, at <device>/sms, interface org.kde.kdeconnect.device.sms:
// sendSms(av addresses, s textMessage, av attachmentUrls, x subID), each address a variant holding the
// struct (s); older daemons had sendSms(s phoneNumber, s messageBody).
class KdeConnectClient
{
public:
    static constexpr const char* kSmsPlugin = "kdeconnect_sms";

    struct Device
    {
        std::string id;
        std::string name; // UTF-8
        bool reachable = false;
        bool paired = false;
        bool sms = false; // the SMS plugin is loaded
    };

    // The sendSms the plugin offers, read from its introspection.
    enum class SmsForm { None, TwoStrings, AddressList };

    struct SendResult
    {
        enum class Kind {
            Sent,
            // The call never reached the plugin (no daemon, no plugin object): nothing went out.
            NotDelivered,
            // The plugin refused the call: it would refuse it again.
            Refused,
            // No answer once the call was out: the phone may have the message.
            Uncertain,
            // Cancelled before the answer came.
            Cancelled,
        };
        Kind kind = Kind::NotDelivered;
        std::string error; // the D-Bus error's text
    };

    explicit KdeConnectClient(QDBusConnection bus, int timeoutMs = 5000);

    // Whether the daemon owns its name on the bus.
    bool DaemonPresent() const;
    // Every device the daemon knows, paired or not; none when the daemon does not answer.
    std::optional<std::vector<Device>> Devices() const;
    std::optional<Device> DeviceById(const std::string& id) const;
    SmsForm SmsFormOf(const std::string& deviceId) const;
    // number and text in UTF-8. cancelled, when given, is polled while the answer is awaited.
    SendResult SendSms(const std::string& deviceId, SmsForm form, const std::string& number,
                       const std::string& text, const std::atomic<bool>* cancelled = nullptr) const;

    static QString DevicePath(const std::string& id);

private:
    std::optional<Device> readDevice(const std::string& id) const;

    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace quillon
