#pragma once

#include <QDBusConnection>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The calls the route makes to ModemManager (org.freedesktop.ModemManager1, interface 1.20) over a
// connection given to it: the system bus in the program, a private bus in the tests. Texts cross as
// UTF-8; every call waits at most the client's timeout.
class ModemManagerClient
{
public:
    static constexpr const char* kService = "org.freedesktop.ModemManager1";
    // MMModemState
    static constexpr int kStateFailed = -1;
    static constexpr int kStateLocked = 2;
    static constexpr int kStateDisabled = 3;
    static constexpr int kStateDisabling = 4;
    static constexpr int kStateEnabling = 5;
    static constexpr int kStateEnabled = 6;
    static constexpr int kStateSearching = 7;
    static constexpr int kStateRegistered = 8;
    // MMSmsState
    static constexpr unsigned kSmsStored = 1;
    static constexpr unsigned kSmsSending = 4;
    static constexpr unsigned kSmsSent = 5;
    // MMSmsDeliveryState: no report yet.
    static constexpr unsigned kDeliveryUnknown = 0x100;

    // How a call ended.
    struct Status
    {
        enum class Kind {
            Ok,
            // No ModemManager on the bus (never there, or gone): nothing was done.
            NoService,
            // No answer in time, or the connection broke while waiting: the call may have been done.
            NoAnswer,
            // ModemManager answered with an error.
            Refused,
            // The caller stopped the wait.
            Cancelled,
        };
        Kind kind = Kind::Ok;
        std::string errorName;
        std::string message; // UTF-8, as ModemManager gives it
        bool IsOk() const { return kind == Kind::Ok; }
    };

    struct Modem
    {
        std::string path;
        std::string equipmentIdentifier;
        std::string manufacturer;
        std::string model;
        int state = 0;
        unsigned signalQuality = 0; // percent
        bool messaging = false;     // has org.freedesktop.ModemManager1.Modem.Messaging
    };

    struct NewSms
    {
        std::string number;      // "+39..."
        std::string text;        // UTF-8
        int validityMinutes = 0; // 0: none given
        bool deliveryReport = false;
    };

    struct Sms
    {
        unsigned state = 0;
        unsigned messageReference = 0;
        unsigned deliveryState = kDeliveryUnknown;
        std::string dischargeTimestamp; // ISO 8601; empty: none yet
    };

    explicit ModemManagerClient(QDBusConnection bus, int timeoutMs = 5000);

    // Every call returns early with Cancelled once this is set (it may be set from any thread).
    void SetCancelFlag(const std::atomic<bool>* cancelled) { m_cancelled = cancelled; }
    bool ServicePresent() const;
    // The modems ModemManager manages, in the order of their object paths' numbers.
    Status Modems(std::vector<Modem>& modems) const;
    Status ModemState(const std::string& modemPath, int& state) const;
    Status CreateSms(const std::string& modemPath, const NewSms& sms, std::string& smsPath) const;
    // Waits up to timeoutMs for the answer (ModemManager answers once the network took the message).
    Status SendSms(const std::string& smsPath, int timeoutMs) const;
    Status SmsProperties(const std::string& smsPath, Sms& sms) const;
    Status DeleteSms(const std::string& modemPath, const std::string& smsPath) const;

private:
    Status call(const QDBusMessage& message, int timeoutMs, QDBusMessage& reply) const;
    Status getAll(const std::string& path, const char* interface, QVariantMap& properties) const;

    QDBusConnection m_bus;
    int m_timeoutMs;
    const std::atomic<bool>* m_cancelled = nullptr;
};

} // namespace quillon
