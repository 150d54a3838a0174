#include "strip/AppBarGeometry.h"

#include "strip/AppBarState.h"

#include <cstdlib>

namespace quillon {

int AppBarGeometry::EdgeFromPoint(QPoint point, QSize screen, QRect floatArea, int flags, bool ctrlHeld)
{
    const bool canFloat = (flags & kAllowFloat) != 0;
    if (ctrlHeld && canFloat)
        return AppBarEdge::kFloating;
    const bool leftRight = (flags & kAllowLeftRight) != 0;
    const bool topBottom = (flags & kAllowTopBottom) != 0;
    if (canFloat && (floatArea.contains(point) || (!leftRight && !topBottom)))
        return AppBarEdge::kFloating;
    const int64_t cx = screen.width();
    const int64_t cy = screen.height();
    const int64_t dx = point.x() - cx / 2;
    const int64_t dy = point.y() - cy / 2;
    // Nearer the left or right side (the diagonals included) when |dy|/cy <= |dx|/cx.
    if (std::llabs(dy) * cx <= std::llabs(dx) * cy && leftRight)
        return dx < 0 ? AppBarEdge::kLeft : AppBarEdge::kRight;
    if (topBottom)
        return dy < 0 ? AppBarEdge::kTop : AppBarEdge::kBottom;
    return dx < 0 ? AppBarEdge::kLeft : AppBarEdge::kRight;
}

QRect AppBarGeometry::DockRect(int edge, QRect available, const std::array<uint32_t, 4>& dockSize,
                               QRect current)
{
    // Sides as left, top, right, bottom with right and bottom exclusive, as the desktop counts them.
    int left = available.left();
    int top = available.top();
    int right = available.left() + available.width();
    int bottom = available.top() + available.height();
    switch (edge) {
    case AppBarEdge::kLeft:
        right = left + static_cast<int>(dockSize[0]);
        break;
    case AppBarEdge::kTop:
        bottom = top + static_cast<int>(dockSize[1]);
        break;
    case AppBarEdge::kRight:
        left = right - static_cast<int>(dockSize[2]);
        break;
    case AppBarEdge::kBottom:
        top = bottom - static_cast<int>(dockSize[3]);
        break;
    default:
        return current;
    }
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect AppBarGeometry::AutoHideRect(int edge, QRect bar, QSize screen, bool shown, QSize border)
{
    QRect placed = bar;
    switch (edge) {
    case AppBarEdge::kLeft:
        placed.moveLeft(shown ? 0 : -bar.width() + 2 * border.width());
        break;
    case AppBarEdge::kTop:
        placed.moveTop(shown ? 0 : -bar.height() + 2 * border.height());
        break;
    case AppBarEdge::kRight:
        placed.moveLeft(shown ? screen.width() - bar.width() : screen.width() - 2 * border.width());
        break;
    case AppBarEdge::kBottom:
        placed.moveTop(shown ? screen.height() - bar.height() : screen.height() - 2 * border.height());
        break;
    default:
        break;
    }
    return placed;
}

QRect AppBarGeometry::SlideStep(QRect from, QRect to, int elapsedMs)
{
    if (elapsedMs >= kSlideMs)
        return to;
    const auto step = [elapsedMs](int current, int target) {
        return current - (current - target) * elapsedMs / kSlideMs;
    };
    return QRect(step(from.left(), to.left()), step(from.top(), to.top()), step(from.width(), to.width()),
                 step(from.height(), to.height()));
}

} // namespace quillon
