#include "WidgetTest.h"
#include "platform/InstanceChannel.h"
#include "shell/Application.h"
#include "shell/FunctionKeyFilter.h"
#include "widgets/CommandIds.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace quillon {
namespace {

using test::ScopedEnv;

QString uniqueName()
{
    return QStringLiteral("quillon-startup-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(Startup, SecondStartBringsTheFirstCopyForwardAndEnds)
{
    test::TempDir home;
    const ScopedEnv quillonHome("QUILLON_HOME", home.path());
    const QString cwd = QDir::currentPath();

    Application::Settings settings;
    settings.instanceName = uniqueName();
    Application first(settings);
    ASSERT_TRUE(first.ClaimSingleInstance());
    EXPECT_TRUE(first.IsListening());
    QSignalSpy activated(&first, &Application::activationRequested);
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());

    // The second copy runs its whole start-up on its own thread while this one serves the first copy.
    std::atomic<int> started{-1};
    std::atomic<bool> listened{false};
    std::atomic<bool> hadWindow{false};
    std::thread second([&] {
        Application::Settings secondSettings = settings;
        secondSettings.arguments = {QStringLiteral("-m")}; // would show the profile dialog
        Application app(secondSettings);
        started = app.Start() ? 1 : 0;
        listened = app.IsListening();
        hadWindow = app.Window() != nullptr;
    });
    const bool ended = test::waitUntil([&] { return started >= 0 && activated.count() >= 1; }, 10000);
    second.join();
    QDir::setCurrent(cwd);

    ASSERT_TRUE(ended);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_FALSE(listened);
    EXPECT_FALSE(hadWindow);
    // No dialog, no window: the second copy did nothing else.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_TRUE(first.IsListening());
    // A hand-over before the main window exists is answered 0, and the channel goes on serving.
    std::atomic<int> answer{-1};
    std::thread sender([&] {
        answer = static_cast<int>(InstanceChannel::SendHandOver(settings.instanceName, 1, QByteArray("x")));
    });
    test::waitUntil([&] { return answer >= 0; }, 10000);
    sender.join();
    EXPECT_EQ(answer, static_cast<int>(InstanceChannel::Answer::Refused));
}

TEST(Startup, CommandLineAndTraySwitch)
{
    Application::Settings settings;
    settings.arguments = {QStringLiteral("--tray"), QStringLiteral("-u"), QStringLiteral("Mario")};
    const Application app(settings);
    EXPECT_EQ(app.CommandLine(), QStringLiteral("--tray -u Mario"));
    EXPECT_TRUE(app.StartHidden());

    settings.arguments = {QStringLiteral("-m")};
    EXPECT_FALSE(Application(settings).StartHidden());
}

// A focus widget that lets every key go on to its parent, as most controls do with function keys.
class KeyRecorder : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    int releases = 0;

protected:
    void keyReleaseEvent(QKeyEvent* event) override
    {
        ++releases;
        event->ignore();
    }
};

class ParentRecorder : public QWidget
{
public:
    int releases = 0;

protected:
    void keyReleaseEvent(QKeyEvent* event) override
    {
        ++releases;
        event->ignore();
    }
};

class FunctionKeyTest : public ::testing::Test
{
protected:
    FunctionKeyTest() : filter([this](int id) { posted.push_back(id); })
    {
        auto* layout = new QVBoxLayout(&window);
        auto* inner = new QWidget(&window);
        layout->addWidget(inner);
        auto* innerLayout = new QVBoxLayout(inner);
        field = new KeyRecorder(inner);
        innerLayout->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
        test::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        qApp->installEventFilter(&filter);
    }
    ~FunctionKeyTest() override { qApp->removeEventFilter(&filter); }

    // As the window system delivers it: to the window, which passes it to the focus widget.
    void key(QEvent::Type type, int key, bool autoRepeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }

    std::vector<int> posted;
    FunctionKeyFilter filter;
    ParentRecorder window;
    KeyRecorder* field = nullptr;
};

TEST_F(FunctionKeyTest, HeldF2PostsItsCommandOnceOnRelease)
{
    key(QEvent::KeyPress, Qt::Key_F2);
    // Auto-repeat comes as pairs of release and press, all marked as repeats.
    for (int i = 0; i < 5; ++i) {
        key(QEvent::KeyRelease, Qt::Key_F2, true);
        key(QEvent::KeyPress, Qt::Key_F2, true);
    }
    EXPECT_TRUE(posted.empty());
    key(QEvent::KeyRelease, Qt::Key_F2);
    EXPECT_EQ(posted, std::vector<int>{CommandId::kQueueMessage});

    // The key then goes on as usual: the focus widget and, since it passed it on, its window got it.
    EXPECT_EQ(field->releases, 6);
    EXPECT_EQ(window.releases, 6);
}

TEST_F(FunctionKeyTest, EachFunctionKeyItsCommandOtherKeysNone)
{
    const std::pair<int, int> keys[] = {
        {Qt::Key_F1, 57670}, {Qt::Key_F2, 32851}, {Qt::Key_F3, 32836},
        {Qt::Key_F4, 32797}, {Qt::Key_F5, 0},     {Qt::Key_A, 0},
    };
    for (const auto& [k, command] : keys) {
        posted.clear();
        key(QEvent::KeyPress, k);
        key(QEvent::KeyRelease, k);
        EXPECT_EQ(posted, command ? std::vector<int>{command} : std::vector<int>{}) << k;
    }

    // Two keys held together: each counts on its own release, even straight after the other.
    posted.clear();
    key(QEvent::KeyPress, Qt::Key_F2);
    key(QEvent::KeyPress, Qt::Key_F3);
    key(QEvent::KeyRelease, Qt::Key_F3);
    key(QEvent::KeyRelease, Qt::Key_F2);
    EXPECT_EQ(posted, (std::vector<int>{32836, 32851}));
}

TEST_F(FunctionKeyTest, KeySentStraightToAWidgetCountsOnce)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    EXPECT_EQ(posted, std::vector<int>{CommandId::kAddContact});
    EXPECT_EQ(window.releases, 1);
}

} // namespace
} // namespace quillon
