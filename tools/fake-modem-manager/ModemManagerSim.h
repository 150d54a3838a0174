#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QThread;

namespace quillon {

// A stand-in for ModemManager (org.freedesktop.ModemManager1) on a given bus: the object manager, its
// modems (Modem and Modem.Messaging) and the messages made on them (Sms). A message is "sent" at once on
// Send, with the next message reference; a script makes sends fail, the service leave the bus, or
// delivery states come. It serves from a thread of its own, so a caller can make blocking calls.
class ModemManagerSim
{
public:
    static constexpr const char* kService = "org.freedesktop.ModemManager1";

    struct ModemSpec
    {
        std::string equipmentIdentifier = "356938035643809";
        std::string manufacturer = "Quillon";
        std::string model = "Modem di prova";
        int state = 8; // MMModemState: registered
        unsigned signalQuality = 75;
        // Its "Ports": name and MMModemPortType (3 AT, 6 QMI, 2 net, ...).
        std::vector<std::pair<std::string, unsigned>> ports{{"ttyUSB2", 3}};
    };

    // What one Create asked for, and what became of the message.
    struct Message
    {
        std::string modemPath;
        std::string path;
        std::string number;
        std::string text; // UTF-8
        bool hasValidity = false;
        unsigned validityType = 0;
        unsigned validityMinutes = 0;
        bool deliveryReportRequest = false;
        unsigned state = 1; // MMSmsState: stored
        unsigned reference = 0;
        unsigned deliveryState = 0x100; // unknown
        std::string dischargeTime;
        bool sent = false;
    };

    // busAddress: a bus address, or "session" or "system".
    explicit ModemManagerSim(const std::string& busAddress);
    ~ModemManagerSim();
    ModemManagerSim(const ModemManagerSim&) = delete;
    ModemManagerSim& operator=(const ModemManagerSim&) = delete;

    // False when the name could not be taken on the bus.
    bool ok() const { return m_ok; }

    // Returns the modem's object path.
    std::string addModem(const ModemSpec& spec);
    std::string addModem() { return addModem(ModemSpec()); }
    void setModemState(const std::string& modemPath, int state);

    // The next count Send calls (negative: every one) are answered with this D-Bus error.
    void refuseSends(int count, const std::string& errorName, const std::string& message);
    // Send calls get no answer at all (the message's fate unknown to the caller).
    void holdSends(bool hold);
    // Once the n-th message is sent, the service leaves the bus (the objects stay, the name goes).
    void leaveAfterSends(int n);
    // Each sent message gets this DeliveryState at once (a TP-Status); none: no report comes.
    void deliverOnSend(std::optional<unsigned> state);
    // dischargeTime: the DischargeTimestamp (ISO 8601) that comes with it.
    void setDeliveryState(const std::string& smsPath, unsigned state, const std::string& dischargeTime = {});
    void leaveBus();

    // Every message made, in order (the deleted ones too).
    std::vector<Message> messages() const;
    std::vector<Message> sent() const;
    // The message paths deleted, in order.
    std::vector<std::string> deleted() const;
    int sendCalls() const;

    class Handler;
    struct Model;

private:
    std::shared_ptr<Model> m_model;
    QThread* m_thread = nullptr;
    Handler* m_handler = nullptr;
    QString m_connectionName;
    bool m_ok = false;
};

} // namespace quillon
