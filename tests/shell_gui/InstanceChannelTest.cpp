#include "platform/InstanceChannel.h"

#include "TempDir.h"
#include "WidgetTest.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::waitUntil;

namespace {

// Runs a blocking client call on its own thread while this thread's event loop serves the listener.
template <typename Result, typename Call> Result onClientThread(Call call)
{
    auto result = std::make_shared<Result>();
    std::unique_ptr<QThread> thread(QThread::create([result, call] { *result = call(); }));
    thread->start();
    EXPECT_TRUE(waitUntil([&] { return thread->isFinished(); }, 15000));
    thread->wait();
    return *result;
}

class InstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        channel.SetActivateHandler([this] { ++activations; });
        channel.SetHandOverHandler([this](uint32_t kind, const QByteArray& data) {
            ++handOvers;
            lastKind = kind;
            lastData = data;
            return answer;
        });
    }

    // A client that sends raw bytes and waits, on this thread, for the listener's reaction.
    struct RawClient
    {
        explicit RawClient(const QString& name)
        {
            socket.connectToServer(name);
            EXPECT_TRUE(socket.waitForConnected(2000));
        }
        // The answer byte, or -1 when the listener closed without one.
        int answerOrClose(int timeoutMs = 5000)
        {
            waitUntil(
                [&] { return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState; },
                timeoutMs);
            char c = 0;
            return socket.getChar(&c) ? static_cast<unsigned char>(c) : -1;
        }
        QLocalSocket socket;
    };

    TempDir dir;
    QString name = QString::fromStdString(dir.file("SMSSingleInstance-test"));
    InstanceChannel channel;
    int activations = 0;
    int handOvers = 0;
    uint32_t lastKind = 0;
    QByteArray lastData;
    bool answer = true;
};

} // namespace

TEST_F(InstanceChannelTest, SecondStartReachesTheFirstCopy)
{
    ASSERT_TRUE(channel.Listen(name));
    EXPECT_TRUE(onClientThread<bool>([n = name] { return InstanceChannel::ActivateRunning(n); }));
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(handOvers, 0);

    // The socket is for its owner only; and a second listener on the same name is refused.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(name.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    InstanceChannel second;
    EXPECT_FALSE(second.Listen(name));
    EXPECT_TRUE(onClientThread<bool>([n = name] { return InstanceChannel::ActivateRunning(n); }));
    EXPECT_EQ(activations, 2);
}

TEST_F(InstanceChannelTest, WithoutAListenerNothingAnswers)
{
    EXPECT_FALSE(InstanceChannel::ActivateRunning(name, 1000));
    EXPECT_EQ(InstanceChannel::SendHandOver(name, 1, "x", 1000), InstanceChannel::Answer::NotRunning);

    // A socket file left behind by a copy that ended without closing it: nobody answers, and the next
    // copy takes its place.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = name.toLocal8Bit();
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(name));

    EXPECT_FALSE(InstanceChannel::ActivateRunning(name, 1000));
    ASSERT_TRUE(channel.Listen(name));
    EXPECT_TRUE(onClientThread<bool>([n = name] { return InstanceChannel::ActivateRunning(n); }));
    EXPECT_EQ(activations, 1);

    channel.Close();
    EXPECT_FALSE(InstanceChannel::ActivateRunning(name, 1000));
}

TEST_F(InstanceChannelTest, HandOverBlocksReachTheHandlerAndItsAnswerComesBack)
{
    ASSERT_TRUE(channel.Listen(name));
    QByteArray block("39\0"
                     "347\0"
                     "1234567\0"
                     "Ciao \xE8\x80\0"
                     "Marrowby\0",
                     33);
    EXPECT_EQ(onClientThread<InstanceChannel::Answer>(
                  [n = name, block] { return InstanceChannel::SendHandOver(n, 1, block); }),
              InstanceChannel::Answer::Accepted);
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(lastKind, 1u);
    EXPECT_EQ(lastData, block);

    answer = false;
    EXPECT_EQ(onClientThread<InstanceChannel::Answer>(
                  [n = name] { return InstanceChannel::SendHandOver(n, 2, QByteArray()); }),
              InstanceChannel::Answer::Refused);
    EXPECT_EQ(handOvers, 2);
    EXPECT_EQ(lastKind, 2u);
    EXPECT_TRUE(lastData.isEmpty());
    EXPECT_EQ(activations, 0);

    // The largest block allowed still goes through.
    answer = true;
    const QByteArray largest(static_cast<qsizetype>(InstanceChannel::kMaxData), 'a');
    EXPECT_EQ(onClientThread<InstanceChannel::Answer>(
                  [n = name, largest] { return InstanceChannel::SendHandOver(n, 1, largest); }),
              InstanceChannel::Answer::Accepted);
    EXPECT_EQ(lastData.size(), largest.size());
}

TEST_F(InstanceChannelTest, OversizedUnknownAndHalfSentFramesAreRefused)
{
    channel.SetFrameTimeout(300);
    ASSERT_TRUE(channel.Listen(name));

    {
        // Announces one byte more than allowed: refused from the header, the data is never waited for.
        RawClient client(name);
        QByteArray header = InstanceChannel::EncodeFrame(InstanceChannel::Request::HandOver, 1, {});
        const uint32_t tooLong = InstanceChannel::kMaxData + 1;
        for (int i = 0; i < 4; ++i)
            header[5 + i] = static_cast<char>((tooLong >> (8 * i)) & 0xFF);
        client.socket.write(header + QByteArray(4096, 'x'));
        EXPECT_EQ(client.answerOrClose(), 0);
    }
    {
        RawClient client(name);
        client.socket.write(InstanceChannel::EncodeFrame(static_cast<InstanceChannel::Request>(7), 1, "abc"));
        EXPECT_EQ(client.answerOrClose(), 0);
    }
    {
        // An activation request carries no data.
        RawClient client(name);
        client.socket.write(InstanceChannel::EncodeFrame(InstanceChannel::Request::Activate, 0, "abc"));
        EXPECT_EQ(client.answerOrClose(), 0);
    }
    {
        // Half a frame, then silence: the listener drops the connection.
        RawClient client(name);
        client.socket.write(
            InstanceChannel::EncodeFrame(InstanceChannel::Request::HandOver, 1, "abcdefgh").left(12));
        EXPECT_EQ(client.answerOrClose(), -1);
        EXPECT_NE(client.socket.state(), QLocalSocket::ConnectedState);
    }
    EXPECT_EQ(handOvers, 0);
    EXPECT_EQ(activations, 0);

    // The listener still serves well-formed requests.
    EXPECT_EQ(onClientThread<InstanceChannel::Answer>(
                  [n = name] { return InstanceChannel::SendHandOver(n, 1, "x"); }),
              InstanceChannel::Answer::Accepted);
}

TEST(InstanceChannelNameTest, IsPerUserInAFolderOnlyTheUserCanEnter)
{
    const QString name = InstanceChannel::ServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("/SMSSingleInstance-%1").arg(::getuid()))) << name.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFileInfo(name).absolutePath().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}
