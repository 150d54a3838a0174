#include "X11TestMain.h"

#include "phonebook/PhoneBook.h"
#include "platform/X11Desktop.h"
#include "settings/Credentials.h"
#include "settings/Options.h"
#include "shell/MainWindow.h"
#include "strip/QuickSendStrip.h"
#include "strip/QuickSendTextEdit.h"
#include "widgets/CommandIds.h"

#include "GatewaySim.h"
#include "TempDir.h"
#include "TestInstallation.h"
#include "WidgetTest.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quillon;
using test::waitUntil;

namespace {

// The program on a desktop of its own, with the strip switched on in its options.
class QuickSendStripDockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_X11_DESKTOP();
        desktop = X11Desktop::Connect(test::x11Display().c_str());
        ASSERT_TRUE(desktop);
        screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_TRUE(sim.start());
        test::writeInstallation(program, sim);
        test::writeAll(data.file("options.ini"), std::string(test::kQuietOptions) +
                                                     "[DEDEravu]\nShowStrip=1\nDefPos=3\nAlwaysOnTop=1\n");
        window = std::make_unique<MainWindow>(test::startIn(program, data));
        ASSERT_TRUE(window->Initialize());
        window->show();
        for (const auto& [nome, cognome, numero] :
             {std::tuple{"Franco", "Rossi", "5550001"}, std::tuple{"Anna", "Bianchi", "5550002"}}) {
            Contact c;
            c.nome = nome;
            c.cognome = cognome;
            c.oppref = "347";
            c.numero = numero;
            window->phoneBook().AddContact(c);
        }
        strip = window->strip();
        ASSERT_NE(strip, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        sim.stop();
    }

    int native(int logical) const
    {
        return static_cast<int>(std::lround(logical * QGuiApplication::primaryScreen()->devicePixelRatio()));
    }

    // What a person sees: the whole screen.
    void saveScreen(const QString& name)
    {
        const QString dir = QStringLiteral(QUILLON_SCREENS_DIR);
        QDir().mkpath(dir);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name + ".png");
    }

    std::unique_ptr<X11Desktop> desktop;
    QRect screen;
    GatewaySim sim;
    test::TempDir program;
    test::TempDir data;
    std::unique_ptr<MainWindow> window;
    QuickSendStrip* strip = nullptr;
};

} // namespace

TEST_F(QuickSendStripDockTest, TheStripDocksAtTheBottomSlidesOutWhenHiddenAndShowsItsMenu)
{
    // Docked across the whole width, its band taken from what maximised windows get.
    ASSERT_TRUE(waitUntil([&] { return strip->geometry().bottom() == screen.height() - 1; }))
        << strip->geometry().bottom();
    EXPECT_EQ(strip->geometry().width(), screen.width());
    // The desktop counts in the server's pixels, which a scaled interface multiplies.
    EXPECT_TRUE(waitUntil([&] {
        return desktop->WorkArea().bottom() == native(strip->geometry().top()) - 1;
    })) << desktop->WorkArea().bottom();
    const auto band = static_cast<uint32_t>(strip->winId());
    EXPECT_TRUE(waitUntil([&] { return desktop->HasState(band, "_NET_WM_STATE_ABOVE"); }));
    strip->recipients()->setCurrentIndex(strip->recipients()->findText(QStringLiteral("Franco Rossi")));
    strip->textEdit()->setPlainText(QStringLiteral("Arrivo alle otto, tienimi un posto"));
    QTest::qWait(200);
    saveScreen(QStringLiteral("strip_docked"));

    // The menu's "Nascondi automaticamente": hidden at the edge, out under the pointer.
    window->activateWindow();
    QCursor::setPos(screen.center());
    window->HandleCommand(CommandId::kStripAutoHide);
    ASSERT_TRUE(waitUntil([&] { return strip->geometry().top() == screen.height() - 2; }, 3000))
        << strip->geometry().top();
    EXPECT_EQ(desktop->WorkArea().bottom(), desktop->RootSize().height() - 1);
    QCursor::setPos(screen.width() / 2, screen.height() - 1);
    ASSERT_TRUE(
        waitUntil([&] { return strip->geometry().bottom() == screen.height() - 1 && !strip->IsSliding(); }));
    saveScreen(QStringLiteral("strip_slid_out"));

    QMenu* menu = strip->PrepareMenu();
    menu->popup(strip->mapToGlobal(QPoint(strip->width() - 200, 0)) - QPoint(0, menu->sizeHint().height()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::qWait(200);
    saveScreen(QStringLiteral("strip_menu"));
    menu->close();
}

// Dragged from the bottom to the top, the strip stays at the top: in the options at once, and in the
// file the next start reads.
TEST_F(QuickSendStripDockTest, TheStripDraggedToTheTopStaysThere)
{
    ASSERT_TRUE(waitUntil([&] { return strip->geometry().bottom() == screen.height() - 1; }));
    ASSERT_EQ(window->options().defPos, AppBarEdge::kBottom);
    // Taken by the part between the logo and the list, which belongs to no control.
    const QPoint grip(strip->logo()->geometry().right() + 2, strip->height() / 2);
    QTest::mousePress(strip, Qt::LeftButton, {}, grip);
    QTest::mouseMove(strip, grip + QPoint(0, -30));
    QTest::mouseMove(strip, strip->mapFromGlobal(QPoint(screen.width() / 2, screen.height() / 4)));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, strip->mapFromGlobal(QPoint(screen.width() / 2, 100)));
    EXPECT_EQ(strip->State().edge, AppBarEdge::kTop);
    ASSERT_TRUE(waitUntil([&] { return strip->geometry().top() == 0 && !strip->IsSliding(); }))
        << strip->geometry().top();
    // What the desktop shows: the band at the top of the screen, taken from maximised windows.
    const auto band = static_cast<uint32_t>(strip->winId());
    EXPECT_TRUE(waitUntil([&] { return desktop->FrameGeometry(band).top() == 0; }))
        << desktop->FrameGeometry(band).top();
    EXPECT_TRUE(waitUntil([&] {
        return desktop->WorkArea().top() == native(strip->geometry().bottom() + 1);
    })) << desktop->WorkArea().top();
    EXPECT_EQ(window->options().defPos, AppBarEdge::kTop);
    Options saved;
    saved.SetFilePath(data.file("options.ini"));
    saved.LoadAll();
    EXPECT_EQ(saved.defPos, AppBarEdge::kTop);
    QTest::qWait(200);
    saveScreen(QStringLiteral("strip_dragged_to_top"));
}
