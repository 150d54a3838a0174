/*
 * Checks how bars that share one register divide the screen edges between them. A bar must
 * register before it takes a band with SetPos; the others are then told, and QueryPos gives them
 * what is left. Auto-hiding is a separate claim, held by one bar per edge until that bar leaves.
 */
#include "strip/AppBarShell.h"
#include "strip/AppBarState.h"

#include <gtest/gtest.h>

using namespace quillon;
namespace Edge = quillon::AppBarEdge;

namespace {

// A bar that counts what the register tells it.
struct CountingBar : AppBarClient
{
    int told = 0;
    void OnShellPosChanged() override { ++told; }
};

class AppBarShellTest : public testing::Test
{
protected:
    // The register outlives each test while the bars do not, so both leave it here. The tests have
    // already removed the first bar, so removing it again must do no harm.
    void TearDown() override
    {
        for (CountingBar* bar : {&first, &second})
            shell.Remove(bar);
    }

    AppBarShell& shell = AppBarShell::instance();
    CountingBar first;
    CountingBar second;
    const QRect screen{0, 0, 1280, 800};
};

} // namespace

TEST_F(AppBarShellTest, BarsAtOneEdgeStackInTheOrderTheyRegisteredAndMoveInWhenOneLeaves)
{
    ASSERT_TRUE(shell.Register(&first));
    ASSERT_TRUE(shell.Register(&second));
    EXPECT_FALSE(shell.Register(&first)) << "a bar registers once";

    shell.SetPos(&first, Edge::kBottom, QRect(0, 760, 1280, 40));
    EXPECT_EQ(second.told, 1);
    // The first bar's band covers y 760 to 799, which leaves 800 - 40 = 760 rows above it.
    EXPECT_EQ(shell.QueryPos(&second, Edge::kBottom, screen), QRect(0, 0, 1280, 760));
    EXPECT_EQ(shell.QueryPos(&second, Edge::kTop, screen), screen) << "another edge is free";
    EXPECT_EQ(shell.QueryPos(&first, Edge::kBottom, screen), screen) << "the first is nearest the edge";

    // The same band again tells nobody; leaving tells the others.
    shell.SetPos(&first, Edge::kBottom, QRect(0, 760, 1280, 40));
    EXPECT_EQ(second.told, 1);
    shell.Remove(&first);
    EXPECT_EQ(second.told, 2);
    EXPECT_EQ(shell.QueryPos(&second, Edge::kBottom, screen), screen);
}

TEST_F(AppBarShellTest, OneAutoHidingBarPerEdge)
{
    shell.Register(&first);
    shell.Register(&second);
    EXPECT_TRUE(shell.SetAutoHideBar(&first, Edge::kTop, true));
    EXPECT_FALSE(shell.SetAutoHideBar(&second, Edge::kTop, true));
    EXPECT_TRUE(shell.SetAutoHideBar(&second, Edge::kBottom, true));
    EXPECT_EQ(shell.AutoHideBar(Edge::kTop), &first);

    // Giving up the edge, or leaving, frees it.
    shell.Remove(&first);
    EXPECT_EQ(shell.AutoHideBar(Edge::kTop), nullptr);
    EXPECT_TRUE(shell.SetAutoHideBar(&second, Edge::kTop, true));
    // Floating is no screen edge, so it cannot be claimed even by a registered bar.
    EXPECT_FALSE(shell.SetAutoHideBar(&second, Edge::kFloating, true));
}
