#include "X11TestMain.h"

#include "ScriptedMessageBox.h"
#include "WidgetTest.h"
#include "platform/X11Desktop.h"
#include "strip/AppBarWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace quillon;
using quillon::test::waitUntil;
namespace Edge = quillon::AppBarEdge;

namespace {

constexpr int kThickness = 40;

// A bar of the tests: docks where it is told, and keeps the edges it was told of.
class TestBar : public AppBarWindow
{
public:
    explicit TestBar(int flags)
    {
        m_flags = flags;
        m_state.dockSize = {kThickness, kThickness, kThickness, kThickness};
        setWindowTitle(QStringLiteral("Barra di prova"));
    }
    AppBarState& state() { return m_state; }
    std::vector<std::pair<bool, int>> changes;

protected:
    void OnAppBarStateChange(bool proposed, int edge) override { changes.emplace_back(proposed, edge); }
};

class AppBarWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_X11_DESKTOP();
        desktop = X11Desktop::Connect(test::x11Display().c_str());
        ASSERT_TRUE(desktop);
        screen = QGuiApplication::primaryScreen()->geometry();
    }

    std::unique_ptr<TestBar> dockedBar(int edge, int flags = AppBarWindow::kAllowTopBottom)
    {
        auto bar = std::make_unique<TestBar>(flags);
        AppBarState state = bar->state();
        state.edge = edge;
        bar->CreateBar();
        bar->SetState(state);
        bar->show();
        return bar;
    }

    // What the window manager leaves to maximised windows.
    QRect workArea() const { return desktop->WorkArea(); }

    std::unique_ptr<X11Desktop> desktop;
    QRect screen;
};

} // namespace

TEST_F(AppBarWindowTest, ADockedBarKeepsMaximisedWindowsOutOfItsBandAtTheBottomAndAfterADragToTheTop)
{
    auto bar = dockedBar(Edge::kBottom);
    const QRect bottomBand(0, screen.height() - kThickness, screen.width(), kThickness);
    ASSERT_TRUE(waitUntil([&] { return bar->geometry() == bottomBand; })) << bar->geometry().y();
    ASSERT_TRUE(waitUntil([&] { return workArea().bottom() == bottomBand.top() - 1; }))
        << workArea().bottom();

    QWidget other;
    other.setWindowTitle(QStringLiteral("Finestra massimizzata"));
    other.showMaximized();
    // Maximised, it fills what the bar leaves.
    EXPECT_TRUE(waitUntil([&] { return other.frameGeometry().bottom() == bottomBand.top() - 1; }))
        << other.frameGeometry().bottom();
    EXPECT_EQ(other.frameGeometry().top(), 0);

    // Dragged by its empty part into the upper half, wherever horizontally: the top edge.
    const QPoint grip(5, kThickness / 2);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar.get(), grip + QPoint(0, -30));
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(QPoint(screen.width() - 3, screen.height() / 2 - 20)));
    EXPECT_EQ(bar->ProposedEdge(), Edge::kTop);
    EXPECT_EQ(bar->state().edge, Edge::kBottom) << "the edge changes only when the drag ends";
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, bar->mapFromGlobal(QPoint(screen.width() - 3, 300)));
    EXPECT_EQ(bar->state().edge, Edge::kTop);
    EXPECT_EQ(bar->ProposedEdge(), Edge::kUnknown);
    ASSERT_FALSE(bar->changes.empty());
    EXPECT_EQ(bar->changes.back(), std::make_pair(false, int(Edge::kTop)));

    ASSERT_TRUE(waitUntil([&] { return workArea().top() == kThickness; })) << workArea().top();
    EXPECT_EQ(workArea().bottom(), screen.height() - 1);
    EXPECT_TRUE(waitUntil([&] {
        return other.frameGeometry().top() == kThickness &&
               other.frameGeometry().bottom() == screen.height() - 1;
    })) << other.frameGeometry().top();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, screen.width(), kThickness));
}

TEST_F(AppBarWindowTest, AnAutoHidingBarLeavesTheScreenFreeAndSlidesOutWhenThePointerReachesTheEdge)
{
    auto bar = dockedBar(Edge::kBottom);
    ASSERT_TRUE(waitUntil([&] { return workArea().bottom() == screen.height() - kThickness - 1; }));
    QCursor::setPos(screen.center());

    AppBarState state = bar->state();
    state.autoHide = 1;
    bar->SetState(state);
    EXPECT_TRUE(bar->ReservedBand().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return workArea().bottom() == screen.height() - 1; })) << workArea().bottom();
    const int hiddenTop = screen.height() - 2;
    ASSERT_TRUE(waitUntil([&] { return bar->geometry().top() == hiddenTop && !bar->IsSliding(); }))
        << bar->geometry().top();

    // The pointer at the very edge touches the band left on screen.
    QCursor::setPos(screen.width() / 2, screen.height() - 1);
    ASSERT_TRUE(waitUntil([&] { return bar->geometry().top() == screen.height() - kThickness; }))
        << bar->geometry().top();
    EXPECT_TRUE(bar->IsShown());

    // A little off the bar (less than twice the double-click box) it stays; far off, it slides back.
    QCursor::setPos(screen.width() / 2, screen.height() - kThickness - 6);
    // The bar's check runs on a timer of this interval started long ago; Qt fires timers in the order
    // they fall due, so two ticks of one started now come after at least one check of the bar's.
    QTimer after;
    int ticks = 0;
    QObject::connect(&after, &QTimer::timeout, [&] { ++ticks; });
    after.start(AppBarWindow::kHideCheckMs);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 2; }));
    EXPECT_EQ(bar->geometry().top(), screen.height() - kThickness);
    QCursor::setPos(screen.center());
    EXPECT_TRUE(waitUntil([&] { return bar->geometry().top() == hiddenTop; }, 3000)) << bar->geometry().top();

    // Switched off twice over, the bar reserves its band again.
    state.autoHide = 0;
    bar->SetState(state);
    EXPECT_TRUE(waitUntil([&] { return workArea().bottom() == screen.height() - kThickness - 1; }));
}

TEST_F(AppBarWindowTest, AlwaysOnTopIsTheWindowManagersAboveState)
{
    auto bar = dockedBar(Edge::kTop);
    const auto window = static_cast<uint32_t>(bar->winId());
    for (const bool onTop : {true, false, true}) {
        AppBarState state = bar->state();
        state.alwaysOnTop = onTop ? 1 : 0;
        bar->SetState(state);
        EXPECT_TRUE(waitUntil([&] { return desktop->HasState(window, "_NET_WM_STATE_ABOVE") == onTop; }))
            << onTop;
    }
}

TEST_F(AppBarWindowTest, ASecondAutoHidingBarAtTheSameEdgeIsToldAndStaysAnOrdinaryDockedBar)
{
    auto first = dockedBar(Edge::kBottom);
    AppBarState state = first->state();
    state.autoHide = 1;
    first->SetState(state);

    test::ScriptedMessageBox boxes;
    boxes.expect("There is already an auto hidden window on this edge.");
    auto second = dockedBar(Edge::kTop);
    state.edge = Edge::kBottom;
    second->SetState(state);
    boxes.verify();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Barra di prova");
    EXPECT_EQ(second->state().autoHide, 0u);
    EXPECT_FALSE(second->ReservedBand().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return workArea().bottom() == screen.height() - kThickness - 1; }));
}

TEST_F(AppBarWindowTest, AFloatingBarTakesItsSavedRectangleAndReservesNothing)
{
    auto bar = dockedBar(Edge::kTop, AppBarWindow::kAllowTopBottom | AppBarWindow::kAllowFloat);
    ASSERT_TRUE(waitUntil([&] { return workArea().top() == kThickness; }));
    AppBarState state = bar->state();
    state.edge = Edge::kFloating;
    state.floatRect = {200, 300, 700, 340};
    bar->SetState(state);
    EXPECT_TRUE(waitUntil([&] { return bar->geometry() == QRect(200, 300, 500, 40); }))
        << bar->geometry().x();
    EXPECT_TRUE(waitUntil([&] { return workArea() == screen; }));

    // Docked again, then dropped in the middle of the screen: it floats, hanging from the pointer.
    state.edge = Edge::kBottom;
    bar->SetState(state);
    ASSERT_TRUE(waitUntil([&] { return bar->geometry().bottom() == screen.height() - 1; }));
    const QPoint drop(640, 200);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(bar.get(), QPoint(5, -40));
    QTest::mouseMove(bar.get(), bar->mapFromGlobal(drop));
    EXPECT_EQ(bar->ProposedEdge(), Edge::kFloating);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, bar->mapFromGlobal(drop));
    EXPECT_EQ(bar->state().edge, Edge::kFloating);
    EXPECT_EQ(bar->state().floatRect[1], drop.y());
    EXPECT_EQ((bar->state().floatRect[0] + bar->state().floatRect[2]) / 2, drop.x());
}

TEST_F(AppBarWindowTest, AnOnTopBarGoesBeneathAFullScreenWindowWhileItIsActive)
{
    auto bar = dockedBar(Edge::kBottom);
    AppBarState state = bar->state();
    state.alwaysOnTop = 1;
    bar->SetState(state);
    const auto window = static_cast<uint32_t>(bar->winId());
    ASSERT_TRUE(waitUntil([&] { return desktop->HasState(window, "_NET_WM_STATE_ABOVE"); }));

    QWidget film;
    film.setWindowTitle(QStringLiteral("Film"));
    film.showFullScreen();
    film.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return bar->FullScreenAppOpen(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return desktop->HasState(window, "_NET_WM_STATE_BELOW"); }));
    EXPECT_FALSE(desktop->HasState(window, "_NET_WM_STATE_ABOVE"));

    film.close();
    EXPECT_TRUE(waitUntil([&] { return !bar->FullScreenAppOpen(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return desktop->HasState(window, "_NET_WM_STATE_ABOVE"); }));
}
