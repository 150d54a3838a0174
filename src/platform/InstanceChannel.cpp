#include "platform/InstanceChannel.h"

#include "common/QtText.h"
#include "common/StringTable.h"
#include "platform/PrivateTempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace quillon {

namespace {

constexpr int kMarkerTitle = 1076; // "SMSSingleInstance"

void putLe32(QByteArray& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t getLe32(const QByteArray& in, int offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(in[offset + i])) << (8 * i);
    return value;
}

#ifdef Q_OS_UNIX
// A folder of this user that nobody else can enter.
bool isPrivateFolder(const char* path)
{
    struct stat st
    {
    };
    return path != nullptr && path[0] == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}
#endif

int remaining(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

enum class Exchange { NoServer, NoAnswer, Answered0, Answered1 };

// One request to the listener: connects, checks who listens, sends the frame, reads the answer byte.
Exchange exchange(const QString& name, const QByteArray& frame, int timeoutMs,
                  const std::function<bool(QLocalSocket&)>& peerCheck)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(remaining(deadline)))
        return Exchange::NoServer;
    if (!peerCheck(socket))
        return Exchange::NoServer;

    socket.write(frame);
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(remaining(deadline)))
            break;
    }
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(remaining(deadline)))
            break;
    }
    if (socket.bytesAvailable() < 1)
        return Exchange::NoAnswer;
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    return answer == 1 ? Exchange::Answered1 : Exchange::Answered0;
}

} // namespace

struct InstanceChannel::Connection
{
    QPointer<QLocalSocket> socket;
    QPointer<QTimer> timer;
    QByteArray buffer;
    bool done = false;
};

InstanceChannel::InstanceChannel() = default;

InstanceChannel::~InstanceChannel()
{
    Close();
}

QString InstanceChannel::ServerName()
{
    const QString title = toQString(StringTable::text(kMarkerTitle));
#ifdef Q_OS_UNIX
    const QString name = title + QStringLiteral("-%1").arg(::getuid());
    // The socket lives in a folder only this user can enter, so no one else can connect to it, take
    // its name first or stand in for it.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QDir(QString::fromLocal8Bit(runtime)).filePath(name);
    const std::string folder = PrivateTempDir::PathUnder("/tmp");
    if (!folder.empty())
        return QString::fromLocal8Bit(folder) + name;
    return name;
#else
    return title + QLatin1Char('-') + qEnvironmentVariable("USERNAME");
#endif
}

QByteArray InstanceChannel::EncodeFrame(Request request, uint32_t kind, const QByteArray& data)
{
    QByteArray frame;
    frame.reserve(kHeaderSize + data.size());
    frame.append(static_cast<char>(request));
    putLe32(frame, kind);
    putLe32(frame, static_cast<uint32_t>(data.size()));
    frame.append(data);
    return frame;
}

bool InstanceChannel::ActivateRunning(const QString& name, int timeoutMs)
{
    // A copy that took the connection runs, even if it is too busy to answer in time: starting a
    // second one on the same data would be worse than not coming to the front.
    return exchange(name, EncodeFrame(Request::Activate, 0, {}), timeoutMs, PeerIsThisUser) !=
           Exchange::NoServer;
}

InstanceChannel::Answer InstanceChannel::SendHandOver(const QString& name, uint32_t kind,
                                                      const QByteArray& data, int timeoutMs)
{
    switch (exchange(name, EncodeFrame(Request::HandOver, kind, data), timeoutMs, PeerIsThisUser)) {
    case Exchange::NoServer:
        return Answer::NotRunning;
    case Exchange::Answered1:
        return Answer::Accepted;
    case Exchange::NoAnswer:
    case Exchange::Answered0:
        break;
    }
    return Answer::Refused;
}

bool InstanceChannel::Listen(const QString& name)
{
    Close();
    // A socket file that nobody answers on is left over from a copy that did not end cleanly.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(name);

    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMaxConnections);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(),
                     [this] { AcceptConnections(); });
    if (!m_server->listen(name)) {
        m_server.reset();
        return false;
    }
    return true;
}

void InstanceChannel::Close()
{
    if (m_server) {
        m_server->close();
        m_server.reset(); // deletes the open connections, its children
    }
    m_connections = 0;
}

bool InstanceChannel::IsListening() const
{
    return m_server && m_server->isListening();
}

void InstanceChannel::SetActivateHandler(ActivateHandler handler)
{
    m_activate = std::move(handler);
}

void InstanceChannel::SetHandOverHandler(HandOverHandler handler)
{
    m_handOver = std::move(handler);
}

void InstanceChannel::SetFrameTimeout(int ms)
{
    m_frameTimeoutMs = ms;
}

bool InstanceChannel::PeerIsThisUser(QLocalSocket& socket)
{
#if defined(Q_OS_LINUX)
    struct ucred cred
    {
    };
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
        0)
        return false;
    return cred.uid == ::getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(static_cast<int>(socket.socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == ::getuid();
#else
    // The pipe's access list already admits only this user.
    Q_UNUSED(socket);
    return true;
#endif
}

void InstanceChannel::AcceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (socket == nullptr)
            break;
        if (m_connections >= kMaxConnections || !PeerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;

        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(m_frameTimeoutMs);
        connection->timer = timer;

        QObject::connect(socket, &QLocalSocket::readyRead, socket,
                         [this, connection] { ReadFrom(connection); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QObject::destroyed, m_server.get(), [this] { --m_connections; });
        // Data may have come with the connection.
        if (socket->bytesAvailable() > 0)
            ReadFrom(connection);
    }
}

// Takes the connection by value: the handler may delete the socket, and with it the slot that holds
// the other reference.
void InstanceChannel::ReadFrom(std::shared_ptr<Connection> connection)
{
    QPointer<QLocalSocket> socket = connection->socket;
    if (!socket || connection->done)
        return;

    auto finish = [&](bool answer) {
        connection->done = true;
        if (!socket)
            return;
        if (connection->timer)
            connection->timer->stop();
        socket->write(answer ? "\1" : "\0", 1);
        socket->disconnectFromServer();
    };

    // Read no further than the frame: the header first, then exactly the announced data.
    if (connection->buffer.size() < kHeaderSize)
        connection->buffer.append(socket->read(kHeaderSize - connection->buffer.size()));
    if (connection->buffer.size() < kHeaderSize)
        return;

    const auto request = static_cast<Request>(static_cast<uint8_t>(connection->buffer[0]));
    const uint32_t kind = getLe32(connection->buffer, 1);
    const uint32_t length = getLe32(connection->buffer, 5);
    const bool known = request == Request::Activate || request == Request::HandOver;
    if (!known || length > kMaxData || (request == Request::Activate && length != 0)) {
        finish(false);
        return;
    }
    const qsizetype total = kHeaderSize + static_cast<qsizetype>(length);
    if (connection->buffer.size() < total)
        connection->buffer.append(socket->read(total - connection->buffer.size()));
    if (connection->buffer.size() < total)
        return;

    connection->done = true;
    const bool answer = Dispatch(request, kind, connection->buffer.mid(kHeaderSize));
    // The handler may have run an event loop in which the peer went away.
    finish(answer);
}

bool InstanceChannel::Dispatch(Request request, uint32_t kind, const QByteArray& data)
{
    if (request == Request::Activate) {
        if (m_activate)
            m_activate();
        return true;
    }
    return m_handOver ? m_handOver(kind, data) : false;
}

} // namespace quillon
