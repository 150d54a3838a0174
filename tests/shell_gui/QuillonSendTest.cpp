/*
 * Starts the command-line sender as a child process against a listener in the test's own process,
 * then checks its exit status and the block it handed over. The listener's handler stores the
 * parsed block in received and replies with answer, so a test sets answer before calling run and
 * reads received afterwards.
 */
#include "platform/HandOverBlock.h"
#include "platform/InstanceChannel.h"

#include "TempDir.h"
#include "WidgetTest.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <optional>

using namespace quillon;
using quillon::test::TempDir;
using quillon::test::waitUntil;

namespace {

class QuillonSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        channel.SetHandOverHandler([this](uint32_t kind, const QByteArray& data) {
            received = HandOverBlock::Parse(
                kind, std::string_view(data.constData(), static_cast<size_t>(data.size())));
            // The client turns this reply into its exit status: true ends it with 0, false with 1.
            return answer;
        });
        ASSERT_TRUE(channel.Listen(name));
    }

    // Runs the client while this thread serves the listener; returns its exit status.
    int run(QStringList args, const QByteArray& input = {})
    {
        QProcess process;
        process.start(QStringLiteral(QUILLON_SEND_PROGRAM), QStringList{"--socket", name} + args);
        EXPECT_TRUE(process.waitForStarted(5000));
        process.write(input);
        // The channel closes once the pending bytes are written, so a client reading its text from
        // standard input sees the end.
        process.closeWriteChannel();
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000));
        // A crash gives -1, which differs from every status the tests expect, 0 to 3.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    TempDir dir;
    QString name = QString::fromStdString(dir.file("sock"));
    InstanceChannel channel;
    std::optional<HandOverBlock> received;
    bool answer = true;
};

} // namespace

TEST_F(QuillonSendTest, HandsTheMessageOverAndExitsWithTheAnswer)
{
    EXPECT_EQ(run({"39", "347", "1234567", QStringLiteral("Ciao, è arrivato €")}), 0);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->intpref, "39");
    EXPECT_EQ(received->oppref, "347");
    EXPECT_EQ(received->numero, "1234567");
    // The text arrives in Windows-1252, one byte per character: è is E8 and € is 80.
    EXPECT_EQ(received->text, "Ciao, \xE8 arrivato \x80");
    EXPECT_EQ(received->provider, "Marrowby");

    answer = false;
    received.reset();
    EXPECT_EQ(run({"--provider", "Altro", "44", "20", "999", "no"}), 1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->provider, "Altro");
}

TEST_F(QuillonSendTest, ReadsTheTextFromStandardInput)
{
    EXPECT_EQ(run({"39", "347", "1234567"}, QByteArray("riga uno\nriga due \xC3\xA0\n")), 0);
    ASSERT_TRUE(received.has_value());
    // The final line break is dropped, the inner one stays, and the UTF-8 pair C3 A0 becomes the
    // single byte E0.
    EXPECT_EQ(received->text, "riga uno\nriga due \xE0");

    EXPECT_EQ(run({"39", "347", "1234567", "-"}, QByteArray("dal trattino")), 0);
    EXPECT_EQ(received->text, "dal trattino");
}

TEST_F(QuillonSendTest, NoRunningCopyAndWrongUsage)
{
    // With no listener a well-formed call ends with 2. Wrong usage ends with 3: too few numbers, a
    // letter in a prefix, an unknown option.
    channel.Close();
    EXPECT_EQ(run({"39", "347", "1234567", "ciao"}), 2);
    EXPECT_EQ(run({"39", "347"}), 3);
    EXPECT_EQ(run({"39", "3a7", "1234567", "ciao"}), 3);
    EXPECT_EQ(run({"--unknown", "39", "347", "1234567", "ciao"}), 3);
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_FALSE(received.has_value());
}
