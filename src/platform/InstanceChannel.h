#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace quillon {

// The single-instance channel: the running copy listens on a local socket that only its own user can
// reach; a later start asks it to come to the front, and other processes hand messages over through it.
//
// Wire format, one request per connection: 1 byte request type, 4 bytes kind and 4 bytes data length
// (both little-endian), then the data. The listener answers with 1 byte, 1 or 0, and closes.
class InstanceChannel
{
public:
    enum class Request : uint8_t { Activate = 1, HandOver = 2 };
    enum class Answer { Accepted, Refused, NotRunning };

    static constexpr int kHeaderSize = 9;
    // Larger data is refused unread, so a peer cannot make the listener hold unbounded memory.
    static constexpr uint32_t kMaxData = 1u << 20;
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr int kMaxConnections = 8;

    using ActivateHandler = std::function<void()>;
    // True when the block was taken (answered 1).
    using HandOverHandler = std::function<bool(uint32_t kind, const QByteArray& data)>;

    InstanceChannel();
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The user's own channel: string 1076 and the user id, in a folder only this user can enter.
    static QString ServerName();

    // For a second start: true when a copy of this user listens on the name; it is asked to come to
    // the front (the answer is waited for up to the time-out).
    static bool ActivateRunning(const QString& name, int timeoutMs = kDefaultTimeoutMs);
    // Hands one block over and waits for the answer.
    static Answer SendHandOver(const QString& name, uint32_t kind, const QByteArray& data,
                               int timeoutMs = kDefaultTimeoutMs);
    static QByteArray EncodeFrame(Request request, uint32_t kind, const QByteArray& data);

    // False when another copy already listens on the name or the socket cannot be made. A socket left
    // behind by a copy that ended without closing it is replaced.
    bool Listen(const QString& name);
    void Close();
    bool IsListening() const;

    // Handlers run on the thread that called Listen, from its event loop.
    void SetActivateHandler(ActivateHandler handler);
    void SetHandOverHandler(HandOverHandler handler);
    // Connections that have not sent a whole request within this time are dropped.
    void SetFrameTimeout(int ms);

private:
    struct Connection;

    void AcceptConnections();
    void ReadFrom(std::shared_ptr<Connection> connection);
    bool Dispatch(Request request, uint32_t kind, const QByteArray& data);
    static bool PeerIsThisUser(QLocalSocket& socket);

    std::unique_ptr<QLocalServer> m_server;
    ActivateHandler m_activate;
    HandOverHandler m_handOver;
    int m_frameTimeoutMs = kDefaultTimeoutMs;
    int m_connections = 0;
};

} // namespace quillon
