#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>

namespace quillon {

// The rules of a bar's place on the screen, apart from any window: which edge a point proposes, the
// docked rectangle, where an auto-hiding bar sits shown or hidden, and the steps of its slide.
class AppBarGeometry
{
public:
    // What a bar allows.
    static constexpr int kAllowLeftRight = 1;
    static constexpr int kAllowTopBottom = 2;
    static constexpr int kAllowFloat = 4;

    // The edge a point proposes. floatArea: the work area shrunk by a scroll bar's width and height (a
    // point inside it floats, when floating is allowed); ctrlHeld floats too.
    static int EdgeFromPoint(QPoint point, QSize screen, QRect floatArea, int flags, bool ctrlHeld);
    // The docked rectangle at an edge: the available area (the screen less what others reserved, or the
    // whole screen for an auto-hiding bar) cut to the bar's thickness. Floating and unknown leave
    // current as it is.
    static QRect DockRect(int edge, QRect available, const std::array<uint32_t, 4>& dockSize, QRect current);
    // Where an auto-hiding bar at an edge sits: shown, against the edge; hidden, off the screen but for
    // a band of two border widths. The bar keeps its size.
    static QRect AutoHideRect(int edge, QRect bar, QSize screen, bool shown, QSize border);
    // One step of a 400 ms slide: elapsed milliseconds since the start; the target once it has passed.
    static QRect SlideStep(QRect from, QRect to, int elapsedMs);
    static constexpr int kSlideMs = 400;
};

} // namespace quillon
