/*
 * Checks the saved state of a docking bar and the arithmetic that places it, without opening a
 * window. The record test writes a state to bytes and reads whole, shortened and mislabelled
 * copies back; a field the bytes do not reach keeps its default. The geometry tests go from the
 * edge a point means to where a bar docks, hides and slides. Rectangles are given as left, top,
 * width and height.
 */
#include "strip/AppBarGeometry.h"
#include "strip/AppBarState.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon;
namespace Edge = quillon::AppBarEdge;

TEST(AppBarStateTest, ARecordOfFortyEightBytesRoundTripsAndAnOlderShorterOneFillsWhatItHolds)
{
    AppBarState state;
    state.edge = Edge::kTop;
    state.autoHide = 1;
    state.alwaysOnTop = 1;
    state.dockSize = {10, 32, 12, 40};
    state.floatRect = {-100, 20, 500, 60};
    const std::string bytes = state.Bytes();
    // Size, edge and the two flags take 16 bytes, the four thicknesses 16 and the floating
    // rectangle 16. The first field holds the total, 48 or 0x30, low byte first.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x30\0\0\0", 4));

    AppBarState copy;
    ASSERT_TRUE(copy.TakeFrom(bytes));
    EXPECT_EQ(copy.Bytes(), bytes);

    // An older record of 24 bytes: size, edge, flags and the first two thicknesses only.
    std::string older = bytes.substr(0, 24);
    older[0] = 24;
    AppBarState fresh;
    ASSERT_TRUE(fresh.TakeFrom(older));
    EXPECT_EQ(fresh.edge, Edge::kTop);
    EXPECT_EQ(fresh.dockSize[1], 32u);
    EXPECT_EQ(fresh.dockSize[2], 0u) << "not in the older record";
    EXPECT_EQ(fresh.floatRect[0], 0);

    // A size field larger than the bytes given, or than 48, takes no more than is there.
    std::string lying = bytes.substr(0, 20);
    // Twenty bytes end after the first thickness, 16 + 4, so dockSize[0] is read and dockSize[1]
    // stays 0 although the size field claims 200.
    lying[0] = static_cast<char>(200);
    AppBarState guarded;
    ASSERT_TRUE(guarded.TakeFrom(lying));
    EXPECT_EQ(guarded.dockSize[0], 10u);
    EXPECT_EQ(guarded.dockSize[1], 0u);
    // Two bytes cannot hold the 4-byte size field, so the record is refused.
    EXPECT_FALSE(AppBarState().TakeFrom(std::string("\x30\0", 2)));
}

TEST(AppBarGeometryTest, EdgeFromPoint)
{
    const QSize screen(1200, 800);
    // The floating area leaves a band of 40 pixels along each side of the screen, where a dragged
    // bar docks.
    const QRect floatArea(40, 40, 1120, 720);
    const int all =
        AppBarGeometry::kAllowLeftRight | AppBarGeometry::kAllowTopBottom | AppBarGeometry::kAllowFloat;
    const int topBottom = AppBarGeometry::kAllowTopBottom;
    // The diagonals split the screen into four triangles, so distances count in proportion to its
    // sides: (5, 400) is 5/1200 across but halfway down, hence left. With only top and bottom
    // allowed the split is at y 400: 399 docks at the top, 401 at the bottom. With no flag set the
    // answer is still an edge.
    const struct
    {
        QPoint point;
        int flags;
        bool ctrl;
        int edge;
    } cases[] = {
        {{5, 400}, all, false, Edge::kLeft},
        {{1195, 400}, all, false, Edge::kRight},
        {{600, 5}, all, false, Edge::kTop},
        {{600, 795}, all, false, Edge::kBottom},
        {{600, 400}, all, false, Edge::kFloating}, // inside the floating area
        {{5, 400}, all, true, Edge::kFloating},    // Ctrl floats
        {{0, 0}, all, false, Edge::kLeft},         // exactly on a diagonal: left or right
        {{1199, 799}, all, false, Edge::kRight},
        {{5, 300}, topBottom, false, Edge::kTop}, // only top and bottom: the upper half docks at the top
        {{1195, 401}, topBottom, false, Edge::kBottom},
        {{5, 399}, topBottom, true, Edge::kTop}, // Ctrl without floating allowed
        {{600, 400}, AppBarGeometry::kAllowFloat, false, Edge::kFloating},
        {{5, 5}, 0, false, Edge::kLeft},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppBarGeometry::EdgeFromPoint(c.point, screen, floatArea, c.flags, c.ctrl), c.edge)
            << c.point.x() << "," << c.point.y() << " flags " << c.flags;
}

TEST(AppBarGeometryTest, DockAutoHideAndSlideRectangles)
{
    const QRect available(0, 24, 1200, 776); // a panel of 24 pixels at the top
    // In the order left, top, right, bottom. A bar at the bottom starts at 24 + 776 - 40 = 760,
    // one at the right at 1200 - 60 = 1140.
    const std::array<uint32_t, 4> thickness{50, 30, 60, 40};
    const QRect current(10, 10, 300, 30);
    EXPECT_EQ(AppBarGeometry::DockRect(Edge::kTop, available, thickness, current), QRect(0, 24, 1200, 30));
    EXPECT_EQ(AppBarGeometry::DockRect(Edge::kBottom, available, thickness, current),
              QRect(0, 760, 1200, 40));
    EXPECT_EQ(AppBarGeometry::DockRect(Edge::kLeft, available, thickness, current), QRect(0, 24, 50, 776));
    EXPECT_EQ(AppBarGeometry::DockRect(Edge::kRight, available, thickness, current),
              QRect(1140, 24, 60, 776));
    EXPECT_EQ(AppBarGeometry::DockRect(Edge::kFloating, available, thickness, current), current);

    const QSize screen(1200, 800);
    const QSize border(1, 1);
    const QRect bar(0, 760, 1200, 40);
    EXPECT_EQ(AppBarGeometry::AutoHideRect(Edge::kBottom, bar, screen, true, border),
              QRect(0, 760, 1200, 40));
    // A hidden bar keeps its size and moves out until 2 pixels remain in view with this border of
    // 1: the bottom bar starts at 800 - 2 = 798, the top one at -30 + 2 = -28.
    EXPECT_EQ(AppBarGeometry::AutoHideRect(Edge::kBottom, bar, screen, false, border),
              QRect(0, 798, 1200, 40));
    EXPECT_EQ(AppBarGeometry::AutoHideRect(Edge::kTop, QRect(0, 0, 1200, 30), screen, false, border),
              QRect(0, -28, 1200, 30));
    EXPECT_EQ(AppBarGeometry::AutoHideRect(Edge::kLeft, QRect(0, 0, 50, 800), screen, false, border),
              QRect(-48, 0, 50, 800));
    EXPECT_EQ(AppBarGeometry::AutoHideRect(Edge::kRight, QRect(1150, 0, 50, 800), screen, false, border),
              QRect(1198, 0, 50, 800));

    const QRect from(0, 798, 1200, 40);
    const QRect to(0, 760, 1200, 40);
    EXPECT_EQ(AppBarGeometry::SlideStep(from, to, 0), from);
    // The slide is complete at 400, so 200 is halfway: 798 - 38 / 2 = 779. Later times stay at the
    // target.
    EXPECT_EQ(AppBarGeometry::SlideStep(from, to, 200), QRect(0, 779, 1200, 40));
    EXPECT_EQ(AppBarGeometry::SlideStep(from, to, 400), to);
    EXPECT_EQ(AppBarGeometry::SlideStep(from, to, 1000), to);
}
