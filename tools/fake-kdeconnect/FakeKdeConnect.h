#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QThread;

namespace quillon {

// A stand-in for the KDE Connect daemon on a bus of its choice: it owns org.kde.kdeconnect and serves the
// daemon object and one paired phone whose SMS plugin has one of the two sendSms forms, with the
// introspection the daemon of 22.12 gives. It serves from a thread of its own, so a caller can make
// blocking calls from its own thread. A QCoreApplication must exist.
class FakeKdeConnect
{
public:
    enum class SmsForm {
        TwoStrings,  // sendSms(s phoneNumber, s messageBody)
        AddressList, // sendSms(av addresses, s textMessage, av attachmentUrls, x subID)
    };

    struct Options
    {
        std::string deviceId = "a1b2c3d4e5f60718";
        std::string deviceName = "Telefono di prova"; // UTF-8
        SmsForm form = SmsForm::AddressList;
    };

    // One sendSms the phone took.
    struct Received
    {
        std::string signature;              // the call's D-Bus signature
        std::vector<std::string> addresses; // UTF-8
        bool addressStructs = false;        // list form: every address came as a struct (s) in a variant
        std::string text;                   // UTF-8
        int attachments = 0;
        int64_t subId = 0;
    };

    FakeKdeConnect(const std::string& busAddress, Options options);
    ~FakeKdeConnect();
    FakeKdeConnect(const FakeKdeConnect&) = delete;
    FakeKdeConnect& operator=(const FakeKdeConnect&) = delete;

    // False when the name could not be taken on the bus.
    bool ok() const { return m_ok; }
    const Options& options() const { return m_options; }

    void setReachable(bool reachable);
    void setPaired(bool paired);
    // The next sendSms is recorded, then the daemon leaves the bus without answering it.
    void leaveOnNextSend();
    // The next sendSms is recorded and its answer held back until releaseHeld (or the fake's end).
    void holdNextSend();
    void releaseHeld();
    // Gives up the name and the connection, as a daemon that ends.
    void leaveBus();
    bool onBus() const;
    std::vector<Received> received() const;

    // The introspection of each object, as the fake answers it.
    static std::string DaemonXml();
    static std::string DeviceXml(bool withSms);
    static std::string SmsXml(SmsForm form);

    class Handler;

private:
    struct Model
    {
        mutable std::mutex mutex;
        Options options;
        bool reachable = true;
        bool paired = true;
        bool leaveOnSend = false;
        bool holdSend = false;
        std::vector<QDBusMessage> held;
        bool onBus = false;
        std::vector<Received> received;
    };

    std::shared_ptr<Model> m_model;
    Options m_options;
    QString m_connectionName;
    QThread* m_thread = nullptr;
    Handler* m_handler = nullptr;
    bool m_ok = false;

    friend class Handler;
};

} // namespace quillon
