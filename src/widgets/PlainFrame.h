#pragma once

class QFrame;

namespace quillon {

// A one-pixel frame drawn by a style sheet. At a fractional scale (QT_SCALE_FACTOR=1.5) the style's own
// frame of a text box, list or panel loses its top and left edges under the area inside it; this one
// keeps all four at every scale and looks the same at 100 %.
void UsePlainFrame(QFrame* frame);

} // namespace quillon
